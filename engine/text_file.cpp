/*
 * Reading runs through one buffer: ReadLine and Read call Fill until it holds what they need, take
 * bytes from consumed_ onward and empty the buffer once it is used up. A read that brings nothing
 * sets end_of_file_, but bytes still buffered go out before the caller gets false. AppendWhole and
 * a successful Seek drop the buffer, because they move the file pointer away from where the
 * buffered bytes end.
 */
#include "engine/text_file.h"

#include <cstring>
#include <utility>

namespace scrivla::engine {

CTextFile::CTextFile(platform::File file) : handle_(std::move(file)) {}

bool CTextFile::Fill() {
  if (!handle_.IsOpen()) {
    end_of_file_ = true;
    return false;
  }
  // Drop what was handed out before the buffer grows, so it never holds more than the
  // unread rest and one block.
  if (consumed_ > 0) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  const std::size_t old_size = buffer_.size();
  buffer_.resize(old_size + kBlockSize);
  std::size_t read = 0;
  // A failed read counts as zero bytes, so ReadLine and Read treat it like the end of the file.
  if (!handle_.Read(buffer_.data() + old_size, kBlockSize, read)) read = 0;
  buffer_.resize(old_size + read);
  if (read == 0) {
    end_of_file_ = true;
    return false;
  }
  return true;
}

bool CTextFile::ReadLine(std::string& line) {
  line.clear();
  // Only the newly filled part is searched for the line feed.
  std::size_t searched = consumed_;
  const char* feed = nullptr;
  for (;;) {
    feed = static_cast<const char*>(
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a search of bytes, no string
        std::memchr(buffer_.data() + searched, '\n', buffer_.size() - searched));
    if (feed != nullptr) break;
    // Kept as a distance from consumed_, since Fill moves the unread bytes to the front: with 2048
    // bytes buffered and consumed_ at 2000, 48 are already searched and the next search starts at
    // 48.
    const std::size_t unread_searched = buffer_.size() - consumed_;
    if (!Fill()) break;
    searched = consumed_ + unread_searched;  // Fill may have compacted the buffer
  }
  // The flag alone does not end the reading: in "ab\r\ncd" the "cd" is still buffered when Fill
  // finds nothing more, and it goes out as the last line.
  if (end_of_file_ && Buffered() == 0) return false;

  const char* start = buffer_.data() + consumed_;
  if (feed != nullptr) {
    const char* end = feed;
    if (end > start && end[-1] == '\r') --end;
    line.assign(start, static_cast<std::size_t>(end - start));
    consumed_ = static_cast<std::size_t>(feed - buffer_.data()) + 1;
  } else {
    line.assign(start, Buffered());
    consumed_ = buffer_.size();
  }
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return true;
}

bool CTextFile::Read(std::size_t count, std::string& out) {
  out.clear();
  // For a count of 3000, two full blocks bring 4096 bytes and 1096 stay buffered for the next
  // call.
  while (Buffered() < count && Fill()) {
  }
  if (end_of_file_ && Buffered() == 0) return false;
  const std::size_t taken = Buffered() <= count ? Buffered() : count;
  out.assign(buffer_.data() + consumed_, taken);
  consumed_ += taken;
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return true;
}

void CTextFile::Write(std::string_view bytes) {
  if (handle_.IsOpen()) handle_.Write(bytes);
}

void CTextFile::WriteLine(std::string_view line) {
  if (!handle_.IsOpen()) return;
  std::string bytes;
  bytes.reserve(line.size() + 2);
  bytes.append(line);
  bytes.append("\r\n");
  handle_.Write(bytes);
}

bool CTextFile::AppendWhole(std::string_view bytes, platform::Status* status) {
  // This status stands when the file is closed; otherwise the result of Seek replaces it.
  platform::Status failed = platform::ERROR_INVALID_HANDLE;
  std::int64_t end = 0;
  if (handle_.IsOpen()) failed = handle_.Seek(0, platform::SeekOrigin::End, &end);
  if (failed == platform::ERROR_SUCCESS) {
    buffer_.clear();
    consumed_ = 0;
    handle_.Write(bytes, &failed);
    // What part of the bytes got in goes again: the file ends where it ended.
    if (failed != platform::ERROR_SUCCESS) handle_.SetLength(end);
  }
  if (status != nullptr) *status = failed;
  return failed == platform::ERROR_SUCCESS;
}

std::int32_t CTextFile::Seek(std::int64_t distance, platform::SeekOrigin origin) {
  if (!handle_.IsOpen()) return HResultFromStatus(platform::ERROR_INVALID_HANDLE);
  const platform::Status status = handle_.Seek(distance, origin);
  if (status == platform::ERROR_SUCCESS) {
    buffer_.clear();
    consumed_ = 0;
    end_of_file_ = false;
  }
  return HResultFromStatus(status);
}

void CTextFile::Close() {
  buffer_.clear();
  consumed_ = 0;
  handle_.Close();
}

}  // namespace scrivla::engine
