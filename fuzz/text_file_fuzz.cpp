// CTextFile, the line reader and writer of the custom dictionaries and page files, against a
// plain model of the file: a string and a position. Random line reads, counted reads, seeks
// and writes over a file of random bytes must give what the model gives, across the 2048-byte
// blocks, and the file must end up holding what the model holds.
//
// Input: byte 0 is the number of operations (mod 32), then one byte per operation, then the
// file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/text_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "platform/file.h"

using scrivla::engine::CTextFile;
namespace p = scrivla::platform;

namespace {

// The model: `text` is the file, `pos` the reader's position in it.
struct Model {
  std::string text;
  std::size_t pos = 0;

  bool ReadLine(std::string& line) {
    if (pos >= text.size()) return false;
    std::size_t feed = text.find('\n', pos);
    if (feed == std::string::npos) {
      line = text.substr(pos);
      pos = text.size();
      return true;
    }
    line = text.substr(pos, feed - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = feed + 1;
    return true;
  }
  bool Read(std::size_t count, std::string& out) {
    if (pos >= text.size()) return false;
    out = text.substr(pos, count);
    pos += out.size();
    return true;
  }
  void Write(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty write does not extend the file
    if (text.size() < pos) text.resize(pos, '\0');
    text.replace(pos, std::min(bytes.size(), text.size() - pos), bytes);
    pos += bytes.size();
  }
};

// Counts that cross block boundaries often: up to about three blocks.
std::size_t Amount(unsigned arg) { return (arg * 211u) % (3 * CTextFile::kBlockSize + 7); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t op_count = std::min<std::size_t>(data[0] % 32, size - 1);
  const std::uint8_t* ops = data + 1;
  Model model;
  model.text.assign(reinterpret_cast<const char*>(data) + 1 + op_count, size - 1 - op_count);
  const std::string path = scrivla::fuzz::WriteScratchFile("text_file", model.text);

  p::File file = p::File::Open(path, p::FileAccess::ReadWrite, p::FileShare::Read,
                               p::FileDisposition::OpenExisting);
  FUZZ_CHECK(file.IsOpen());
  CTextFile text(std::move(file));
  // The writes go to the file pointer, which a read leaves at the end of the last block read;
  // the model knows where that is only right after a seek or a write.
  bool pointer_known = true;
  static const bool trace = std::getenv("SCRIVLA_FUZZ_TRACE") != nullptr;
  std::string got;
  std::string expected;
  // With no operations the whole file is read line by line.
  const std::size_t rounds = op_count == 0 ? model.text.size() + 1 : op_count;
  for (std::size_t i = 0; i < rounds; ++i) {
    const unsigned op = op_count == 0 ? 0 : ops[i] & 7u;
    const unsigned arg = op_count == 0 ? 0 : ops[i] >> 3;
    if (trace)
      std::fprintf(stderr, "op %u arg %u model pos %zu size %zu\n", op, arg, model.pos,
                   model.text.size());
    switch (op) {
      case 0:
      case 1: {
        const bool more = model.ReadLine(expected);
        FUZZ_CHECK(text.ReadLine(got) == more);
        if (trace && more && got != expected) {
          std::fprintf(stderr, "got [%s] expected [%s]\n", got.c_str(), expected.c_str());
        }
        if (more) FUZZ_CHECK(got == expected);
        pointer_known = false;
        break;
      }
      case 2: {
        const std::size_t count = Amount(arg) + 1;
        const bool more = model.Read(count, expected);
        FUZZ_CHECK(text.Read(count, got) == more);
        if (more) FUZZ_CHECK(got == expected);
        pointer_known = false;
        break;
      }
      case 3: {
        const std::size_t to = Amount(arg);
        FUZZ_CHECK(text.Seek(static_cast<std::int64_t>(to), p::SeekOrigin::Begin) == 0);
        model.pos = to;
        pointer_known = true;
        break;
      }
      case 4: {
        const std::int64_t back = static_cast<std::int64_t>(arg % 8);
        const std::int64_t to = static_cast<std::int64_t>(model.text.size()) - back;
        const std::int32_t result = text.Seek(-back, p::SeekOrigin::End);
        if (to < 0) {
          // Refused (ERROR_NEGATIVE_SEEK as an HRESULT); start again from the beginning.
          FUZZ_CHECK(result == static_cast<std::int32_t>(0x80070083u));
          FUZZ_CHECK(text.Seek(0, p::SeekOrigin::Begin) == 0);
          model.pos = 0;
        } else {
          FUZZ_CHECK(result == 0);
          model.pos = static_cast<std::size_t>(to);
        }
        pointer_known = true;
        break;
      }
      default: {
        if (!pointer_known) break;
        static constexpr std::string_view kWords[] = {"word", "a\r", "\n", "", "x\ry", "long"};
        const std::string_view word = kWords[arg % std::size(kWords)];
        if (op == 5) {
          text.Write(word);
          model.Write(word);
        } else {
          text.WriteLine(word);
          model.Write(std::string(word) + "\r\n");
        }
        break;
      }
    }
  }
  text.Close();
  FUZZ_CHECK(!text.IsOpen());
  FUZZ_CHECK(scrivla::fuzz::ReadScratchFile(path) == model.text);
  return 0;
}
