#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace scrivla::engine {

// A buffered line reader and writer over one open file, for one pass: custom dictionaries,
// the lookup page files and the dictionary editor use it. Reads come in blocks of at most
// 2048 bytes; writes go straight to the file, past the buffer, at the file pointer (which a
// read has moved to the end of the last block read).
//
// Lines end in CR LF when written. When read, a line ends at a line feed and loses the CR
// before it, if there is one: a line that ends in a bare line feed keeps every character. A
// last line without a line feed is the rest of the file (a lone CR there stays in the line).
class CTextFile {
 public:
  static constexpr std::size_t kBlockSize = 2048;

  // Takes ownership of the file.
  explicit CTextFile(platform::File file);
  CTextFile(const CTextFile&) = delete;
  CTextFile& operator=(const CTextFile&) = delete;

  // The next line without its line end; false when nothing is left.
  bool ReadLine(std::string& line);
  // The next `count` characters (fewer at the end); false when nothing is left.
  bool Read(std::size_t count, std::string& out);
  // The bytes as they are.
  void Write(std::string_view bytes);
  // The line followed by CR LF.
  void WriteLine(std::string_view line);
  // Appends the bytes at the end of the file, whole or not at all: when a write fails (a full
  // disk) the file is cut back to the length it had, and the status says why.
  bool AppendWhole(std::string_view bytes, platform::Status* status = nullptr);
  // Moves the file pointer (and drops what was buffered from the old position). 0 on success,
  // else the system error as an HRESULT (0x8007xxxx); a move before the start fails and leaves
  // the pointer where it was.
  std::int32_t Seek(std::int64_t distance, platform::SeekOrigin origin);
  // Empties the buffer and closes the file.
  void Close();

  bool IsOpen() const { return handle_.IsOpen(); }

 private:
  // Appends the next block; false (and end of file set) when nothing came.
  bool Fill();
  std::size_t Buffered() const { return buffer_.size() - consumed_; }

  platform::File handle_;
  bool end_of_file_ = false;
  // Bytes read and not yet handed out are buffer_[consumed_, size).
  std::string buffer_;
  std::size_t consumed_ = 0;
};

// HRESULT_FROM_WIN32.
constexpr std::int32_t HResultFromStatus(platform::Status status) {
  return status <= 0 ? static_cast<std::int32_t>(status)
                     : static_cast<std::int32_t>((static_cast<std::uint32_t>(status) & 0xFFFFu) |
                                                 0x80070000u);
}

}  // namespace scrivla::engine
