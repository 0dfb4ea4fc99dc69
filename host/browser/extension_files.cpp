#include "host/browser/extension_files.h"

#include <array>
#include <cstdint>
#include <vector>

#include "resources/resource_loader.h"

namespace scrivla::host {

namespace {

constexpr std::string_view kOpen = "<script type=\"text/javascript\">";
constexpr std::string_view kClose = "</script>";

void Append32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

std::uint32_t Crc32(std::string_view data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Chunk(std::string& png, std::string_view type, const std::string& data) {
  Append32(png, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  png += body;
  Append32(png, Crc32(body));
}

// A zlib stream of stored (uncompressed) blocks: small icons need no compression.
std::string Stored(const std::string& raw) {
  std::string z = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Append32(z, (b << 16) | a);
  return z;
}

}  // namespace

bool ScriptOfPage(std::string_view page, std::string& program) {
  const std::size_t start = page.find(kOpen);
  if (start == std::string_view::npos) return false;
  const std::size_t end = page.find(kClose, start);
  if (end == std::string_view::npos || page.find(kOpen, start + 1) != std::string_view::npos) {
    return false;
  }
  program.assign(page.substr(start + kOpen.size(), end - start - kOpen.size()));
  return true;
}

std::string ExtensionPagesScript(std::string* error) {
  struct Page {
    const char* name;
    std::optional<std::string_view> text;
  };
  const std::string_view lookup = resources::LoadLookupTemplate();
  const Page pages[] = {
      {"SPELLCHECK.HTM", resources::LoadHtml("SPELLCHECK.HTM")},
      {"SPELLOPTION.HTM", resources::LoadHtml("SPELLOPTION.HTM")},
      {"LOOKUPMEANING.HTM", resources::LoadHtml("LOOKUPMEANING.HTM")},
      {"216", lookup.empty() ? std::nullopt : std::optional<std::string_view>(lookup)},
  };
  std::string out =
      "// Generated from the module's script pages: do not edit.\n"
      "var ScrivlaPages = {};\n";
  for (const Page& page : pages) {
    std::string program;
    if (!page.text || !ScriptOfPage(*page.text, program)) {
      if (error != nullptr) *error = std::string("the page ") + page.name + " has no single script";
      return {};
    }
    out += "ScrivlaPages[\"";
    out += page.name;
    out += "\"] = function (external, ActiveXObject, alert, document) {\n";
    out += program;
    out += "\n};\n";
  }
  return out;
}

std::string ExtensionIconPng(int id, int scale) {
  const resources::ImageResource* icon = resources::LoadIcon(id);
  if (icon == nullptr || scale < 1) return {};
  const std::uint32_t w = icon->width * scale;
  const std::uint32_t h = icon->height * scale;
  std::string raw;
  raw.reserve((std::size_t{w} * 4 + 1) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t argb = icon->pixels[(y / scale) * icon->width + x / scale];
      raw += static_cast<char>(argb >> 16);
      raw += static_cast<char>(argb >> 8);
      raw += static_cast<char>(argb);
      raw += static_cast<char>(argb >> 24);
    }
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Append32(header, w);
  Append32(header, h);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, plain
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Stored(raw));
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace scrivla::host
