/*
 * Turns a page's HTML, from disk or from memory, into a tree of parsed documents, one for each
 * frame, iframe and editing control it holds. A load creates the top document through AddDocument,
 * then works through a queue: LoadEmbedded resolves the references of one document, attaches a
 * child to each element and queues that child in turn. The ancestry and depth carried by each
 * document stop cycles and runaway nesting. A frame that cannot be loaded gets a blank document
 * and a note, while a failure of the top page is returned to the caller. The helpers before that
 * map parser pointers to source offsets, read inline styles and look up attributes.
 */
#include "host/embedded/page_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace scrivla::host {

// ---------------------------------------------------------------------------------------------
// Helpers

std::u16string HtmlUtf8ToUtf16(std::string_view utf8) {
  // The text passes through DecodeUtf8, so it is normalized as well as converted: CR LF comes out
  // as LF and NUL as U+FFFD. Offsets into the result therefore need not match offsets into the
  // source.
  std::u16string out;
  // An upper bound: no UTF-8 sequence yields more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  for (char32_t c : DecodeUtf8(utf8)) AppendUtf16(out, c);
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  // Only a starting size, since a code point beyond ASCII takes more bytes than it has UTF-16
  // units.
  out.reserve(text.size());
  for (char32_t c : Utf16ToCodePoints(text)) AppendUtf8(out, c);
  return out;
}

namespace {

// Returns a view into the same characters, so the result must not outlive the string behind `s`.
std::string_view Trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Gives the offset of `piece` in `buffer`, which must be the very string gumbo parsed, since its
// pieces point into that memory. A null piece, or one that points elsewhere, gives `fallback`. A
// piece starting exactly at the end of the buffer still counts as inside.
std::uint32_t OffsetOf(const std::string& buffer, const GumboStringPiece& piece,
                       std::uint32_t fallback) {
  if (piece.data == nullptr || piece.data < buffer.data() ||
      piece.data > buffer.data() + buffer.size()) {
    return fallback;
  }
  return static_cast<std::uint32_t>(piece.data - buffer.data());
}

// Maps lower-cased property names to values, with "!important" removed. A later declaration of the
// same property replaces an earlier one, so "color:red;color:blue" gives blue.
std::map<std::string, std::string> ParseInlineStyle(std::string_view css) {
  // Comments out; then declarations split at ";" outside quotes and parentheses.
  std::string text;
  text.reserve(css.size());
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t close = css.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      if (close == std::string_view::npos) break;
      i = close + 1;
      text.push_back(' ');
      continue;
    }
    text.push_back(css[i]);
  }
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  int parens = 0;
  char quote = 0;
  // Runs one step past the end with an imaginary ";", so that the last declaration is stored
  // without needing its own.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ';';
    if (quote != 0) {
      if (c == quote) quote = 0;
      // At the end of the text an open quote is ignored, and the unfinished declaration is stored
      // all the same.
      if (i < text.size()) continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    } else if (c == '(') {
      ++parens;
      continue;
    } else if (c == ')') {
      // A stray ")" must not take the count below zero, or the next "(" would no longer protect
      // the semicolons inside it.
      if (parens > 0) --parens;
      continue;
    }
    // A ";" inside parentheses belongs to the value, as in "url(data:a;b)". Unclosed parentheses
    // do not hold back the final declaration.
    if (c != ';' || (parens > 0 && i < text.size())) continue;
    std::string_view declaration = std::string_view(text).substr(start, i - start);
    start = i + 1;
    // The first colon separates name and value; later ones, as in "url(data:a)", stay in the
    // value.
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string property = AsciiLower(Trim(declaration.substr(0, colon)));
    std::string_view value = Trim(declaration.substr(colon + 1));
    const std::string lowered = AsciiLower(value);
    // AsciiLower keeps the length, so a position found in `lowered` holds for `value` too. For
    // "red !IMPORTANT" it is 4, and the text before it trims to "red". The word counts only when
    // nothing but white space follows its 10 characters.
    const std::size_t important = lowered.rfind("!important");
    if (important != std::string::npos &&
        Trim(std::string_view(lowered).substr(important + 10)).empty()) {
      value = Trim(value.substr(0, important));
    }
    if (property.empty()) continue;
    out[property] = std::string(value);
  }
  return out;
}

// The element itself counts as well as its ancestors.
bool InPreformatted(const ElementData& element) {
  for (const ElementData* e = &element; e != nullptr; e = e->parent) {
    if (e->lower_tag == "pre" || e->lower_tag == "listing" || e->lower_tag == "xmp" ||
        e->lower_tag == "plaintext") {
      return true;
    }
  }
  return false;
}

// Returns the first match, still owned by the gumbo tree and valid as long as that tree, or null
// when there is none.
const GumboAttribute* ElementData::Attribute(std::string_view lower_name) const {
  const GumboVector& attributes = element().attributes;
  for (unsigned i = 0; i < attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
    if (AsciiEqualNoCase(a->name, lower_name)) return a;
  }
  return nullptr;
}

// Returns a copy. An absent attribute gives nullopt and an empty one gives "", a difference
// LoadEmbedded relies on for `data`.
std::optional<std::string> ElementData::AttributeValue(std::string_view lower_name) const {
  const GumboAttribute* a = Attribute(lower_name);
  if (a == nullptr) return std::nullopt;
  return std::string(a->value);
}

unsigned ElementData::Line() const { return element().start_pos.line; }

DocumentData::~DocumentData() {
  // Stories go before the tree they point into; gumbo's output last.
  selection.reset();
  body_story.reset();
  field_stories.clear();
  if (output != nullptr) {
    // gumbo frees the tree through the deallocator in these options, so it must match the
    // allocator the tree was parsed with.
    GumboOptions options = kGumboDefaultOptions;
    gumbo_destroy_output(&options, output);
  }
}

// ---------------------------------------------------------------------------------------------
// Loading

CPageModel::CPageModel(const EmbeddedPageOptions& options)
    : options_(options), window_handle_(platform::NewWindowHandle()) {}

namespace {

// Reduces a run of leading slashes to one, so "//a/b" is taken as "/a/b". Ancestry is compared as
// plain strings, so differing spellings of a path would hide a cycle.
std::string NormalizePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') {
    std::string_view rest(path);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return platform::PathJoin("/", rest);
  }
  return platform::PathJoin("", path);
}

std::string FolderOf(const std::string& path) {
  // PathRemoveFileSpec edits its argument in place, hence the copy.
  std::string folder = path;
  platform::PathRemoveFileSpec(folder);
  return folder;
}

// Decodes in a single pass: "%41" gives 4 * 16 + 1 = 65, "A", while "%2541" gives "%41" and no
// more. A "%" without two hex digits after it stays as it is.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// What a frame's reference names: a local file (`path`), nothing (an empty frame: no
// reference, about:blank), or something this host does not load (`refused` says what).
struct FrameTarget {
  std::string path;
  std::string refused;
  // Set together with `refused`, and `path` is filled too, so callers must test this first.
  bool device = false;  // a local path, but of a device or a kernel file
};

FrameTarget ResolveReference(std::string_view reference, const std::string& base_folder) {
  FrameTarget target;
  std::string_view ref = Trim(reference);
  if (ref.empty()) return target;
  std::size_t colon = 0;
  bool scheme = false;
  // A scheme is a letter, then letters, digits, "+", "-" or ".", up to a colon. A drive path such
  // as "C:\a.htm" therefore reads as scheme "c" and is refused.
  if ((ref[0] >= 'a' && ref[0] <= 'z') || (ref[0] >= 'A' && ref[0] <= 'Z')) {
    std::size_t i = 1;
    // The cast matters: isalnum is undefined for negative values, which a plain char may hold for
    // bytes above 127.
    while (i < ref.size() && (std::isalnum(static_cast<unsigned char>(ref[i])) || ref[i] == '+' ||
                              ref[i] == '-' || ref[i] == '.')) {
      ++i;
    }
    if (i < ref.size() && ref[i] == ':') {
      scheme = true;
      colon = i;
    }
  }
  std::string_view path = ref;
  if (scheme) {
    const std::string name = AsciiLower(ref.substr(0, colon));
    if (name == "about") return target;
    if (name != "file") {
      target.refused = std::string(ref);
      return target;
    }
    path = ref.substr(colon + 1);
    if (path.substr(0, 2) == "//") {
      path.remove_prefix(2);
      const std::size_t slash = path.find('/');
      // Without a slash the whole rest is the host and the path stays empty, which ends as an
      // empty frame.
      const std::string host = AsciiLower(path.substr(0, slash));
      if (!host.empty() && host != "localhost") {
        target.refused = std::string(ref);
        return target;
      }
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
  } else if (ref.substr(0, 2) == "//" || ref.substr(0, 2) == "\\\\") {
    target.refused = std::string(ref);  // another host
    return target;
  }
  // The query and fragment are cut before decoding, so that an escaped "%23" remains a "#" in the
  // file name. A bare "#top" leaves nothing and names an empty frame.
  const std::size_t cut = path.find_first_of("?#");
  std::string decoded = PercentDecode(path.substr(0, cut));
  if (decoded.empty()) return target;
  // Done after decoding, so an escaped backslash also becomes a separator.
  for (char& c : decoded) {
    if (c == '\\') c = '/';
  }
  target.path = decoded.front() == '/' || base_folder.empty()
                    ? NormalizePath(decoded)
                    : platform::PathJoin(base_folder, decoded);
  // Devices and the kernel's files are no pages, and some never end (/dev/zero).
  for (const char* system : {"/dev", "/proc", "/sys"}) {
    // Tested on the joined path, so relative references are covered too. The name must end or be
    // followed by "/": "/dev/zero" matches, "/development" does not.
    const std::string_view p(target.path);
    const std::size_t n = std::strlen(system);
    if (p.substr(0, n) == system && (p.size() == n || p[n] == '/')) {
      target.device = true;
      target.refused = std::string(ref);
    }
  }
  return target;
}

}  // namespace

void CPageModel::Note(const DocumentData& document, unsigned line, std::string text) {
  notes_.push_back({document.label, line, std::move(text)});
}

// Appends the document to `documents_` and builds it. The fields are filled before Build receives
// the document.
DocumentData* CPageModel::AddDocument(CPageSource source, std::string label,
                                      std::string base_folder, std::vector<std::string> ancestry,
                                      int depth) {
  auto document = std::make_unique<DocumentData>();
  document->page = this;
  document->label = std::move(label);
  document->base_folder = std::move(base_folder);
  document->ancestry = std::move(ancestry);
  document->depth = depth;
  document->source = std::move(source);
  // Taken before the move empties `document`. It stays valid as the list grows, because only the
  // owning pointers move, not the document.
  DocumentData* raw = document.get();
  documents_.push_back(std::move(document));
  Build(*raw);
  return raw;
}

// Stands in wherever a frame has nothing to show, so that its element still gets a document. It
// starts with no ancestry and at depth 0.
DocumentData* CPageModel::NewBlankDocument(const std::string& label,
                                           const std::string& base_folder) {
  DocumentData* document =
      AddDocument(CPageSource::FromMemory(std::string()), label, base_folder, {}, 0);
  document->in_memory = true;
  return document;
}

bool CPageModel::LoadFile(std::string_view path_view, std::string& error) {
  const std::string path = NormalizePath(std::string(path_view));
  std::string bytes;
  platform::Status status = platform::ERROR_SUCCESS;
  if (!platform::ReadWholeFile(path, bytes, &status)) {
    error = path + ": cannot read the page: " + platform::FileFailureText(path, status);
    return false;
  }
  CPageSource source;
  if (!CPageSource::FromFile(path, std::move(bytes), source, error)) return false;
  // The page's own path opens the ancestry, so a frame that points back to the page is cut off.
  DocumentData* top_document = AddDocument(std::move(source), path, FolderOf(path), {path}, 0);
  std::deque<DocumentData*> queue{top_document};
  // Breadth first: LoadEmbedded appends the children it creates. The loop ends because the depth
  // limit bounds each chain of loaded documents.
  while (!queue.empty()) {
    DocumentData* next = queue.front();
    queue.pop_front();
    LoadEmbedded(*next, queue);
  }
  return true;
}

void CPageModel::LoadMemory(std::string html, std::string_view base_folder) {
  NewMemoryDocument(std::move(html), "(page in memory)", std::string(base_folder));
}

// The ancestry starts empty, since the text has no path of its own; `base_folder` is what relative
// frame references are joined to.
DocumentData* CPageModel::NewMemoryDocument(std::string html, const std::string& label,
                                            const std::string& base_folder) {
  DocumentData* document =
      AddDocument(CPageSource::FromMemory(std::move(html)), label, base_folder, {}, 0);
  document->in_memory = true;
  std::deque<DocumentData*> queue{document};
  while (!queue.empty()) {
    DocumentData* next = queue.front();
    queue.pop_front();
    LoadEmbedded(*next, queue);
  }
  return document;
}

// Returns a document on every path: a failure is noted against the parent at the element's line
// and answered with a blank one, so one bad frame does not stop the page.
DocumentData* CPageModel::LoadFrameFile(DocumentData& parent, const ElementData& element,
                                        const std::string& reference) {
  const unsigned line = element.Line();
  const FrameTarget target = ResolveReference(reference, parent.base_folder);
  const std::string what =
      element.lower_tag == "object" ? "the editing control's document" : "the " + element.lower_tag;
  if (target.device) {
    Note(parent, line,
         what + " \"" + target.refused +
             "\" names a device or system file, not a page; it is left empty");
    return NewBlankDocument(parent.label, parent.base_folder);
  }
  if (!target.refused.empty()) {
    Note(parent, line, what + " \"" + target.refused + "\" is not a local file; it is left empty");
    return NewBlankDocument(parent.label, parent.base_folder);
  }
  if (target.path.empty()) return NewBlankDocument(parent.label, parent.base_folder);
  // Only the chain of containing files is searched. The same file may appear in two sibling
  // frames, but a.htm holding b.htm holding a.htm stops at the second a.htm.
  if (std::find(parent.ancestry.begin(), parent.ancestry.end(), target.path) !=
      parent.ancestry.end()) {
    Note(
        parent, line,
        what + " \"" + reference + "\" would load " + target.path + ", which contains it; cut off");
    return NewBlankDocument(parent.label, parent.base_folder);
  }
  // The top page has depth 0, so a limit of 2 admits two levels of frames and cuts off the third.
  if (parent.depth + 1 > options_.max_frame_depth) {
    Note(parent, line,
         what + " \"" + reference + "\" is nested deeper than " +
             std::to_string(options_.max_frame_depth) + " frames; cut off");
    return NewBlankDocument(parent.label, parent.base_folder);
  }
  std::string bytes;
  platform::Status status = platform::ERROR_SUCCESS;
  if (!platform::ReadWholeFile(target.path, bytes, &status)) {
    Note(parent, line,
         what + " \"" + reference + "\": cannot read " + target.path + ": " +
             platform::FormatSystemMessage(status) + "; it is left empty");
    return NewBlankDocument(parent.label, parent.base_folder);
  }
  CPageSource source;
  std::string error;
  if (!CPageSource::FromFile(target.path, std::move(bytes), source, error)) {
    Note(parent, line, what + " \"" + reference + "\": " + error + "; it is left empty");
    return NewBlankDocument(parent.label, parent.base_folder);
  }
  std::vector<std::string> ancestry = parent.ancestry;
  ancestry.push_back(target.path);
  // The child gets its own file's folder as base, so references inside it are relative to it and
  // not to the parent.
  return AddDocument(std::move(source), target.path, FolderOf(target.path), std::move(ancestry),
                     parent.depth + 1);
}

// Builds a document from HTML stored in an attribute of the parent, and keeps what is needed to
// map its characters back to the parent's source.
DocumentData* CPageModel::LoadHeld(DocumentData& parent, const ElementData& element,
                                   const GumboAttribute& attribute, const std::string& what) {
  if (parent.depth + 1 > options_.max_frame_depth) {
    Note(parent, element.Line(),
         what + " is nested deeper than " + std::to_string(options_.max_frame_depth) +
             " frames; cut off");
    return NewBlankDocument(parent.label, parent.base_folder);
  }
  if (!AttributeHasValue(attribute)) return NewBlankDocument(parent.label, parent.base_folder);
  const std::string& buffer = parent.source.parse();
  std::uint32_t begin = OffsetOf(buffer, attribute.original_value, attribute.value_start.offset);
  // gumbo's original_value includes the quotes, so this span still covers them.
  std::uint32_t end = begin + static_cast<std::uint32_t>(attribute.original_value.length);
  EscapeContext context = EscapeContext::Unquoted;
  if (end > begin && (buffer[begin] == '"' || buffer[begin] == '\'')) {
    context = buffer[begin] == '"' ? EscapeContext::DoubleQuoted : EscapeContext::SingleQuoted;
    const char quote = buffer[begin];
    ++begin;
    // The test of `end > begin` keeps the span from turning negative when the value is a lone
    // quote.
    if (end > begin && buffer[end - 1] == quote) --end;
  }
  // Passing `begin` makes the spans absolute offsets in the parent's parse buffer. With the
  // opening quote at 40, a leading "&lt;" becomes one "<" with span [41, 45).
  std::vector<DecodedChar> units =
      DecodeHtml(std::string_view(buffer).substr(begin, end - begin), begin, DecodeMode::Attribute);
  std::string html;
  // One code point is written for each unit, so the order of `units` is the order of characters in
  // `html`.
  for (const DecodedChar& u : units) AppendUtf8(html, u.cp);
  // The held document has no file, so it takes the parent's label, folder and ancestry. A frame
  // inside it that names the parent's file is still recognized as a cycle.
  DocumentData* held = AddDocument(CPageSource::FromMemory(std::move(html)), parent.label,
                                   parent.base_folder, parent.ancestry, parent.depth + 1);
  held->holder = &parent;
  held->holder_units = std::move(units);
  held->holder_value_begin = begin;
  held->holder_context = context;
  return held;
}

// Gives each embedded element its child document and queues that child, whose own embedded
// elements are handled when its turn comes.
void CPageModel::LoadEmbedded(DocumentData& document, std::deque<DocumentData*>& queue) {
  for (ElementData* element : document.embedded) {
    DocumentData* child = nullptr;
    if (element->kind == ElementKind::Frame || element->kind == ElementKind::IFrame) {
      const GumboAttribute* srcdoc =
          element->kind == ElementKind::IFrame ? element->Attribute("srcdoc") : nullptr;
      // On an iframe, srcdoc wins over src whenever it is present, even if empty. On a frame it is
      // not looked at.
      if (srcdoc != nullptr) {
        child = LoadHeld(document, *element, *srcdoc, "the srcdoc");
      } else {
        child = LoadFrameFile(document, *element, element->AttributeValue("src").value_or(""));
      }
    } else if (element->kind == ElementKind::Object) {
      const std::optional<std::string> type = element->AttributeValue("type");
      // Objects of another type, or with none, are passed over and get no document.
      if (!type || !AsciiEqualNoCase(Trim(*type), "application/x-scrivla-editor")) continue;
      element->edit_control = true;
      // A `data` attribute decides even when it is empty or cannot be loaded; the parameters are
      // then not consulted.
      if (const std::optional<std::string> data = element->AttributeValue("data")) {
        child = LoadFrameFile(document, *element, *data);
      } else {
        const GumboAttribute* value = nullptr;
        for (ElementData* c : element->children) {
          if (c->lower_tag != "param") continue;
          const std::optional<std::string> name = c->AttributeValue("name");
          if (name && AsciiEqualNoCase(*name, "documenthtml")) {
            value = c->Attribute("value");
            // The first matching param that has a value attribute wins; one without it does not
            // end the search.
            if (value != nullptr) break;
          }
        }
        child = value != nullptr
                    ? LoadHeld(document, *element, *value, "the editing control's document")
                    : NewBlankDocument(document.label, document.base_folder);
      }
      // Both loaders and NewBlankDocument return a document in every case, so `child` is not null
      // here.
      child->design_mode = true;
    }
    // Reached with null only for an element kind that none of the branches handles.
    if (child == nullptr) continue;
    element->frame_document = child;
    queue.push_back(child);
  }
}

}  // namespace scrivla::host
