#include "platform/text.h"

#include <iconv.h>
#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/terminal.h"

namespace scrivla::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kUndefined = 0xFFFFFFFF;

struct SupportedCodePage {
  int number;
  const char* iconv_name;
};
constexpr SupportedCodePage kCodePages[] = {
    {1250, "CP1250"}, {1251, "CP1251"}, {1252, "CP1252"}, {1253, "CP1253"}, {1254, "CP1254"},
    {1255, "CP1255"}, {1256, "CP1256"}, {1257, "CP1257"}, {1258, "CP1258"}, {28591, "ISO-8859-1"},
};
constexpr std::size_t kCodePageCount = std::size(kCodePages);

int IndexOf(int code_page) {
  for (std::size_t i = 0; i < kCodePageCount; ++i) {
    if (kCodePages[i].number == code_page) return static_cast<int>(i);
  }
  return -1;
}

// One code page's mapping, built once and never changed afterwards, so readers need no lock.
struct CodePageTable {
  std::array<char32_t, 256> to_unicode{};  // kUndefined where the byte has no character
  // Up to the page's highest character, -1 where unmappable: a page ending at U+2122 needs
  // 17 KB where the whole plane would take 128 KB, all of it touched at a run's start.
  std::vector<std::int16_t> from_bmp;
  std::array<unsigned char, 256> lower{};
  std::array<unsigned char, 256> upper{};

  int FromCodePoint(char32_t cp) const { return cp < from_bmp.size() ? from_bmp[cp] : -1; }
};

// The byte's character, asked of the C library's converter one byte at a time. The
// converter reports the bytes the code page leaves undefined as invalid input. CP1255 and
// CP1258 converters may hold a base letter back to combine it with a following mark; the
// flush with a null input returns it.
char32_t DecodeByte(iconv_t converter, unsigned char byte) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char in_buffer[1] = {static_cast<char>(byte)};
  char32_t out_buffer[4] = {};
  char* in = in_buffer;
  std::size_t in_left = 1;
  char* out = reinterpret_cast<char*>(out_buffer);
  std::size_t out_left = sizeof(out_buffer);
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
    return kUndefined;
  }
  iconv(converter, nullptr, nullptr, &out, &out_left);
  std::size_t produced = (sizeof(out_buffer) - out_left) / sizeof(char32_t);
  if (produced != 1) return kUndefined;
  return out_buffer[0];
}

locale_t UnicodeLocale() {
  static locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      locale_t made = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (made != static_cast<locale_t>(nullptr)) return made;
    }
    return static_cast<locale_t>(nullptr);
  }();
  return locale;
}

// Windows-1252, the default code page, is known here, so that a process that never leaves it
// loads no converter module and no locale, which a short run would spend a tenth of a
// millisecond on: the characters of 0x80-0x9F (0 where the page defines none); every other byte is
// its Latin-1 self. The tests hold it against the C library's converter and case rules.
constexpr int kBuiltInCodePage = 1252;
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t Windows1252ToUnicode(int byte) {
  if (byte < 0x80 || byte >= 0xA0) return static_cast<char32_t>(byte);
  const char16_t cp = kWindows1252High[static_cast<std::size_t>(byte - 0x80)];
  return cp == 0 ? kUndefined : cp;
}

// The simple case partner of a character of Windows-1252 (`lower`: its lower case), by the
// Unicode rules the C library's locales follow; a character without one is returned as it is.
char32_t Windows1252CasePartner(char32_t cp, bool lower) {
  struct Pair {
    char32_t upper;
    char32_t lower;
  };
  static constexpr Pair kPairs[] = {
      {0x0160, 0x0161}, {0x0152, 0x0153}, {0x017D, 0x017E}, {0x0178, 0x00FF}};
  for (const Pair& pair : kPairs) {
    if (lower && cp == pair.upper) return pair.lower;
    if (!lower && cp == pair.lower) return pair.upper;
  }
  const bool ascii_upper = cp >= 'A' && cp <= 'Z';
  const bool ascii_lower = cp >= 'a' && cp <= 'z';
  const bool latin_upper = cp >= 0xC0 && cp <= 0xDE && cp != 0xD7;
  const bool latin_lower = cp >= 0xE0 && cp <= 0xFE && cp != 0xF7;
  if (lower && (ascii_upper || latin_upper)) return cp + 0x20;
  if (!lower && (ascii_lower || latin_lower)) return cp - 0x20;
  return cp;
}

// The reverse of `to_unicode` for the Basic Multilingual Plane; of two bytes with one
// character, the first.
void IndexCodePoints(CodePageTable& table) {
  std::size_t size = 0;
  for (char32_t cp : table.to_unicode) {
    if (cp != kUndefined && cp < 0x10000) size = std::max<std::size_t>(size, cp + 1);
  }
  table.from_bmp.assign(size, -1);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t cp = table.to_unicode[byte];
    if (cp != kUndefined && cp < 0x10000 && table.from_bmp[cp] < 0) {
      table.from_bmp[cp] = static_cast<std::int16_t>(byte);
    }
  }
}

std::unique_ptr<CodePageTable> BuildTable(int index) {
  auto table = std::make_unique<CodePageTable>();
  if (kCodePages[index].number == kBuiltInCodePage) {
    for (int byte = 0; byte < 256; ++byte) table->to_unicode[byte] = Windows1252ToUnicode(byte);
    IndexCodePoints(*table);
    for (int byte = 0; byte < 256; ++byte) {
      table->lower[byte] = table->upper[byte] = static_cast<unsigned char>(byte);
      const char32_t cp = table->to_unicode[byte];
      if (cp == kUndefined) continue;
      const int lower_byte = table->FromCodePoint(Windows1252CasePartner(cp, true));
      const int upper_byte = table->FromCodePoint(Windows1252CasePartner(cp, false));
      if (lower_byte >= 0) table->lower[byte] = static_cast<unsigned char>(lower_byte);
      if (upper_byte >= 0) table->upper[byte] = static_cast<unsigned char>(upper_byte);
    }
    return table;
  }
  // "UTF-32LE" rather than "UTF-32" so no byte-order mark is written.
  iconv_t converter = iconv_open("UTF-32LE", kCodePages[index].iconv_name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): (iconv_t)-1 is iconv_open's failure
  const bool opened = converter != reinterpret_cast<iconv_t>(-1);
  for (int byte = 0; byte < 256; ++byte) {
    char32_t cp;
    if (opened) {
      cp = DecodeByte(converter, static_cast<unsigned char>(byte));
    } else {
      // Without the converter module only the Latin-1 identity is certain.
      cp = kCodePages[index].number == 28591 || byte < 0x80 ? static_cast<char32_t>(byte)
                                                            : kUndefined;
    }
    table->to_unicode[byte] = cp;
  }
  if (opened) iconv_close(converter);
  IndexCodePoints(*table);

  locale_t locale = UnicodeLocale();
  for (int byte = 0; byte < 256; ++byte) {
    table->lower[byte] = table->upper[byte] = static_cast<unsigned char>(byte);
    char32_t cp = table->to_unicode[byte];
    if (cp == kUndefined) continue;
    wint_t lowered, raised;
    if (locale != static_cast<locale_t>(nullptr)) {
      lowered = towlower_l(static_cast<wint_t>(cp), locale);
      raised = towupper_l(static_cast<wint_t>(cp), locale);
    } else {
      lowered = cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
      raised = cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
    }
    // A case partner outside the code page (Latin-1 "ÿ" has one in 1252 but not in 28591)
    // leaves the byte as it is.
    int lower_byte = table->FromCodePoint(static_cast<char32_t>(lowered));
    int upper_byte = table->FromCodePoint(static_cast<char32_t>(raised));
    if (lower_byte >= 0) table->lower[byte] = static_cast<unsigned char>(lower_byte);
    if (upper_byte >= 0) table->upper[byte] = static_cast<unsigned char>(upper_byte);
  }
  return table;
}

const CodePageTable& TableAt(int index) {
  static std::once_flag once[kCodePageCount];
  static std::unique_ptr<CodePageTable> tables[kCodePageCount];
  std::call_once(once[index], [index] { tables[index] = BuildTable(index); });
  return *tables[index];
}

int InitialIndex() {
  const char* chosen = std::getenv("SCRIVLA_CODEPAGE");
  if (chosen != nullptr && *chosen != '\0') {
    char* end = nullptr;
    long number = std::strtol(chosen, &end, 10);
    if (end != nullptr && *end == '\0') {
      int index = IndexOf(static_cast<int>(number));
      if (index >= 0) return index;
    }
  }
  return IndexOf(1252);
}

// -1 until first use; then the index into kCodePages.
std::atomic<int> current_index{-1};

int CurrentIndex() {
  int index = current_index.load(std::memory_order_acquire);
  if (index >= 0) return index;
  int initial = InitialIndex();
  int expected = -1;
  // A SetCodePage racing with the first use wins.
  current_index.compare_exchange_strong(expected, initial, std::memory_order_acq_rel);
  return current_index.load(std::memory_order_acquire);
}

const CodePageTable& Current() { return TableAt(CurrentIndex()); }

// Decodes one UTF-8 sequence at `text[i]`. On a valid sequence returns its code point and
// advances `i` past it; otherwise returns kUndefined and advances by one byte, so every byte
// of a bad sequence is reported on its own.
char32_t NextUtf8(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length;
  char32_t cp;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kUndefined;
  }
  if (text.size() - i < length) {
    ++i;
    return kUndefined;
  }
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kUndefined;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kUndefined;
  }
  i += length;
  return cp;
}

// Decodes one UTF-16 code point; a lone surrogate gives kUndefined (one unit consumed).
char32_t NextUtf16(std::u16string_view text, std::size_t& i) {
  char16_t unit = text[i++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit <= 0xDBFF && i < text.size()) {
    char16_t trail = text[i];
    if (trail >= 0xDC00 && trail <= 0xDFFF) {
      ++i;
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (trail - 0xDC00);
    }
  }
  return kUndefined;
}

char ToAnsi(const CodePageTable& table, char32_t cp) {
  int byte = cp == kUndefined ? -1 : table.FromCodePoint(cp);
  return byte < 0 ? '?' : static_cast<char>(byte);
}

char32_t FromAnsi(const CodePageTable& table, char c) {
  char32_t cp = table.to_unicode[static_cast<unsigned char>(c)];
  return cp == kUndefined ? kReplacement : cp;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

int CodePage() { return kCodePages[CurrentIndex()].number; }

bool SetCodePage(int code_page) {
  int index = IndexOf(code_page);
  if (index < 0) return false;
  current_index.store(index, std::memory_order_release);
  return true;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  const CodePageTable& table = Current();
  // Never more bytes than units: a pair gives one byte.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size();) {
    char16_t unit = text[i];
    if (unit < 0x80) {  // the ASCII half is the same in every supported code page
      out[length++] = static_cast<char>(unit);
      ++i;
      continue;
    }
    out[length++] = ToAnsi(table, NextUtf16(text, i));
  }
  out.resize(length);
  return out;
}

std::u16string AnsiToUtf16(std::string_view text) {
  const CodePageTable& table = Current();
  std::u16string out;
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every character of these code pages lies in the Basic Multilingual Plane.
    out[i] = static_cast<char16_t>(FromAnsi(table, text[i]));
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = NextUtf8(text, i);
    AppendUtf16(out, cp == kUndefined ? kReplacement : cp);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = NextUtf16(text, i);
    AppendUtf8(out, cp == kUndefined ? kReplacement : cp);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  const CodePageTable& table = Current();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(ToAnsi(table, NextUtf8(text, i)));
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  const CodePageTable& table = Current();
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, FromAnsi(table, c));
  return out;
}

std::string AnsiToLocale(std::string_view text) { return Utf8ToLocale(AnsiToUtf8(text)); }

char AnsiToLower(char c) {
  return static_cast<char>(Current().lower[static_cast<unsigned char>(c)]);
}

char AnsiToUpper(char c) {
  return static_cast<char>(Current().upper[static_cast<unsigned char>(c)]);
}

std::string AnsiToLower(std::string_view text) {
  const CodePageTable& table = Current();
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table.lower[static_cast<unsigned char>(c)]);
  return out;
}

int AnsiCompareNoCase(std::string_view a, std::string_view b) {
  const CodePageTable& table = Current();
  std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    int left = table.lower[static_cast<unsigned char>(a[i])];
    int right = table.lower[static_cast<unsigned char>(b[i])];
    if (left != right) return left - right;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const char32_t cp = NextUtf8(text, i);
  return cp == kUndefined ? kReplacement : cp;
}

std::size_t CodePointCount(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++count) NextUtf8(utf8, i);
  return count;
}

std::size_t CodePointCount(std::u16string_view utf16) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf16.size(); ++count) NextUtf16(utf16, i);
  return count;
}

CharKind KindOf(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_TITLECASE_LETTER: return CharKind::kCapital;
    case U_LOWERCASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: return CharKind::kLetter;
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK: return CharKind::kMark;
    case U_DECIMAL_DIGIT_NUMBER: return CharKind::kDigit;
    default: return CharKind::kOther;
  }
}

bool IsWordCharacter(char32_t c) {
  if (KindOf(c) != CharKind::kOther) return true;
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

char32_t FoldCase(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

namespace {

const UNormalizer2* Composer() {
  static const UNormalizer2* nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* made = unorm2_getNFCInstance(&status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return nfc;
}

// Composes one piece of UTF-16 and appends it in UTF-8; a piece the library cannot compose is
// appended as it is.
void AppendComposed(std::string& out, const std::u16string& piece) {
  const UNormalizer2* nfc = Composer();
  std::u16string composed(piece.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length =
      nfc == nullptr
          ? -1
          : unorm2_normalize(nfc, piece.data(), static_cast<int32_t>(piece.size()), composed.data(),
                             static_cast<int32_t>(composed.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    composed.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = unorm2_normalize(nfc, piece.data(), static_cast<int32_t>(piece.size()),
                              composed.data(), length, &status);
  }
  if (length < 0 || U_FAILURE(status)) {
    out += Utf16ToUtf8(piece);
    return;
  }
  composed.resize(static_cast<std::size_t>(length));
  out += Utf16ToUtf8(composed);
}

// Below U+0300 (the first combining mark) every character starts a piece and is composed
// already: the common case costs no call into the library.
constexpr char32_t kFirstComposing = 0x300;

bool StartsPiece(char32_t c) {
  if (c < kFirstComposing) return true;
  const UNormalizer2* nfc = Composer();
  return nfc == nullptr || unorm2_hasBoundaryBefore(nfc, static_cast<UChar32>(c));
}

// A piece of this one character is its own composed form.
bool ComposedAlone(char32_t c) {
  return c < kFirstComposing ||
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NFC_QUICK_CHECK) == UNORM_YES;
}

}  // namespace

namespace {

// The bytes of the UTF-8 sequence that `lead` begins (the composed text is valid UTF-8).
std::size_t SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// A regular stretch gets a new anchor after this many code points, so that a lookup walks
// at most this far.
constexpr std::uint32_t kStretch = 256;

}  // namespace

CComposedText::CComposedText(std::u16string_view source) : source_(source) {
  text_.reserve(source.size());
  std::u16string piece;
  std::uint32_t code_points = 0;
  std::uint32_t regular_run = 0;  // code points of the regular stretch begun last; 0: none
  std::size_t unit = 0;
  auto anchor = [&](std::size_t at_unit, bool regular) {
    anchors_.push_back({static_cast<std::uint32_t>(text_.size()), code_points,
                        static_cast<std::uint32_t>(at_unit), regular});
  };
  // One code point ahead: a piece ends before a character that starts one.
  std::size_t next_unit = 0;
  char32_t next = 0;
  auto read = [&] {
    unit = next_unit;
    if (next_unit >= source.size()) return false;
    const char32_t cp = NextUtf16(source, next_unit);
    next = cp == kUndefined ? kReplacement : cp;
    return true;
  };
  bool more = read();
  while (more) {
    const std::size_t piece_unit = unit;
    const char32_t first = next;
    more = read();
    if (!more || StartsPiece(next)) {
      if (ComposedAlone(first)) {
        // Regular: one code point, its own composed form, byte for byte.
        if (regular_run == 0 || regular_run >= kStretch) {
          anchor(piece_unit, true);
          regular_run = 0;
        }
        ++regular_run;
        AppendUtf8(text_, first);
        ++code_points;
        continue;
      }
    }
    // A piece of its own: the code points up to the next that starts a piece, composed.
    anchor(piece_unit, false);
    regular_run = 0;
    piece.clear();
    AppendUtf16(piece, first);
    std::uint32_t count = 1;
    while (more && !StartsPiece(next)) {
      AppendUtf16(piece, next);
      ++count;
      more = read();
    }
    AppendComposed(text_, piece);
    code_points += count;
  }
  source_size_ = code_points;
  anchor(source.size(), false);  // the end of both texts
}

std::size_t CComposedText::SourceStart(std::size_t offset) const {
  if (anchors_.empty()) return 0;
  // The last anchor at or before the byte.
  auto after = std::upper_bound(anchors_.begin(), anchors_.end(), offset,
                                [](std::size_t at, const Anchor& a) { return at < a.byte; });
  const Anchor& at = after == anchors_.begin() ? anchors_.front() : *std::prev(after);
  if (!at.regular) return at.source;  // inside, or at the start of, a piece of its own
  std::size_t source = at.source;
  for (std::size_t i = at.byte;; ++source) {
    const std::size_t end = i + SequenceLength(static_cast<unsigned char>(text_[i]));
    if (end > offset) return source;
    i = end;
  }
}

std::size_t CComposedText::SourceEnd(std::size_t offset) const {
  if (anchors_.empty() || offset == 0) return 0;
  // The anchor of the stretch that holds the byte before `offset`.
  auto at = std::lower_bound(anchors_.begin(), anchors_.end(), offset,
                             [](const Anchor& a, std::size_t value) { return a.byte < value; });
  if (at == anchors_.begin()) return 0;
  const Anchor& holder = *std::prev(at);
  if (!holder.regular) return at == anchors_.end() ? source_size_ : at->source;
  return SourceStart(offset - 1) + 1;
}

std::string CComposedText::SourceText(std::size_t from, std::size_t to) const {
  std::string out;
  if (anchors_.empty() || from >= to) return out;
  // The last anchor at or before the code point, and on from its unit.
  auto after = std::upper_bound(anchors_.begin(), anchors_.end(), from,
                                [](std::size_t at, const Anchor& a) { return at < a.source; });
  const Anchor& at = after == anchors_.begin() ? anchors_.front() : *std::prev(after);
  std::size_t unit = at.unit;
  for (std::size_t source = at.source; source < to && unit < source_.size(); ++source) {
    const char32_t cp = NextUtf16(source_, unit);
    if (source >= from) AppendUtf8(out, cp == kUndefined ? kReplacement : cp);
  }
  return out;
}

std::string Utf8ToNfc(std::string_view text) { return CComposedText(Utf8ToUtf16(text)).utf8(); }

std::string Utf8ToLower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    AppendUtf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(DecodeUtf8(text, i)))));
  }
  return out;
}

}  // namespace scrivla::platform
