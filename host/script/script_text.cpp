/*
 * Converts text between the engine's byte strings and the host's UTF-16 and UTF-8. The engine side
 * holds each UTF-16 unit as its own sequence, surrogate halves included, so lengths and indexes in
 * scripts count UTF-16 units. The UTF-8 functions go through the UTF-16 ones.
 */
#include "host/script/script_text.h"

#include "platform/text.h"

namespace scrivla::host::script {

namespace {

// The engine's bytes as UTF-16: each sequence of one to three bytes is one unit, a four-byte
// sequence a surrogate pair; a byte that starts no sequence reads as U+FFFD.
std::u16string FromEngineBytes(const char* data, std::size_t size) {
  std::u16string text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  // Checks the bound before the byte, so a sequence cut off at the end falls through to U+FFFD.
  auto continuation = [&](std::size_t at) { return at < size && (bytes[at] & 0xC0) == 0x80; };
  while (i < size) {
    const unsigned char b = bytes[i];
    if (b < 0x80) {
      text += static_cast<char16_t>(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && continuation(i + 1)) {
      text += static_cast<char16_t>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
      // Surrogate halves pass through unchecked, and two in a row form a pair again.
      text += static_cast<char16_t>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                    (bytes[i + 2] & 0x3F));
      i += 3;
    } else if ((b & 0xF8) == 0xF0 && continuation(i + 1) && continuation(i + 2) &&
               continuation(i + 3)) {
      const char32_t point = ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) |
                             ((bytes[i + 2] & 0x3F) << 6) | (bytes[i + 3] & 0x3F);
      if (point >= 0x10000 && point <= 0x10FFFF) {
        // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
        // 0x200 give DE00.
        text += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
      } else {
        text += u'\uFFFD';
      }
      i += 4;
    } else {
      text += u'\uFFFD';
      // Only one byte is skipped, so a valid character right after it is still read.
      i += 1;
    }
  }
  return text;
}

}  // namespace

void PushText(duk_context* ctx, std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t unit : text) {
    if (unit < 0x80) {
      bytes += static_cast<char>(unit);
    } else if (unit < 0x800) {
      bytes += static_cast<char>(0xC0 | (unit >> 6));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      // A surrogate half lands here too: D83D becomes ED A0 BD.
      bytes += static_cast<char>(0xE0 | (unit >> 12));
      bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  // The length is passed along, so a zero character inside the text does not end it.
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

std::u16string TextAt(duk_context* ctx, duk_idx_t index) {
  duk_size_t size = 0;
  if (duk_is_string(ctx, index)) {
    const char* data = duk_get_lstring(ctx, index, &size);
    return FromEngineBytes(data, size);
  }
  // The conversion replaces the value in its slot, so it works on a copy. The safe form turns an
  // error thrown by a script's toString into text instead of unwinding.
  duk_dup(ctx, index);
  const char* data = duk_safe_to_lstring(ctx, -1, &size);
  // Copied before the pop, which may free the engine's string.
  std::u16string text = FromEngineBytes(data, size);
  duk_pop(ctx);
  return text;
}

std::string Utf8At(duk_context* ctx, duk_idx_t index) {
  return platform::Utf16ToUtf8(TextAt(ctx, index));
}

void PushUtf8(duk_context* ctx, std::string_view text) {
  PushText(ctx, platform::Utf8ToUtf16(text));
}

void PushError(duk_context* ctx, const std::string& message, std::optional<com::HRESULT> code) {
  // The message goes through "%s" so that percent signs in it are not read as a format.
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", message.c_str());
  if (code) {
    duk_push_int(ctx, *code);
    duk_put_prop_string(ctx, -2, "number");
  }
}

}  // namespace scrivla::host::script
