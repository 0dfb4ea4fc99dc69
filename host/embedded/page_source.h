#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/embedded/html_text.h"

namespace scrivla::host {

// One change to a source: the bytes [begin, end) of the parse buffer are replaced by `text`
// (characters already escaped for where they go). Splices of one source never overlap.
struct Splice {
  std::uint32_t begin;
  std::uint32_t end;
  std::u32string text;
};

// The HTML source of one document: the bytes as read and the UTF-8 buffer the parser reads.
//
// A file is read in its own encoding: UTF-8 (with or without a byte-order mark, and the
// default), UTF-16 with a byte-order mark, or windows-1252 when a <meta> in the first 1024
// bytes declares it (or one of its aliases: iso-8859-1, latin1, us-ascii). The parse buffer
// is the file's text in UTF-8; for a UTF-8 file it is the file's bytes themselves, invalid
// sequences included. Writing back (Apply) re-creates the file byte for byte except inside the
// splices; new characters are written in the file's encoding, and a character the encoding
// cannot hold as a numeric character reference.
class CPageSource {
 public:
  enum class Charset { Utf8, Utf16LE, Utf16BE, Windows1252 };

  // Reads `bytes` (the contents of `path`). False, with a message naming the path and the
  // line, when the bytes are not an HTML page this host can read: binary data (a NUL byte in
  // an 8-bit file), no markup at all, or a declared encoding it does not know.
  static bool FromFile(std::string path, std::string bytes, CPageSource& out, std::string& error);
  // A source held in memory (a srcdoc, a test page): UTF-8, never written to a file itself.
  static CPageSource FromMemory(std::string utf8);

  const std::string& path() const { return path_; }
  const std::string& file_bytes() const { return file_bytes_; }
  const std::string& parse() const { return parse_; }
  Charset charset() const { return charset_; }
  // The line break the file uses (CR LF when its first line break is one, else LF).
  const std::u32string& newline() const { return newline_; }
  // The 1-based line of a parse-buffer offset.
  unsigned LineOf(std::uint32_t offset) const;

  // The file's bytes with the splices (sorted, not overlapping) applied.
  std::string Apply(const std::vector<Splice>& splices) const;

 private:
  std::string path_;
  std::string file_bytes_;
  std::string parse_;
  Charset charset_ = Charset::Utf8;
  std::size_t bom_length_ = 0;
  std::u32string newline_ = U"\n";
};

// Maps splices of a document held in an attribute value (a srcdoc, an editing control's
// document) to splices of the source that holds the attribute. `units` are the attribute's
// decoded characters with their spans in the holding source, in order; the inner document's
// parse buffer is their UTF-8. Each inner splice is widened to whole units where it cuts one
// (a reference that expands to two code points), and its text is escaped for `context`.
std::vector<Splice> MapToHoldingSource(const std::vector<Splice>& inner,
                                       const std::vector<DecodedChar>& units,
                                       std::uint32_t value_begin, EscapeContext context);

}  // namespace scrivla::host
