// The embedded host's page loading and text ranges. Any bytes load as a page (or are refused)
// without a crash; every text-editing context of the page (the bodies of the page and its
// frames, text areas, inputs) then takes random moves, finds and replacements, each checked
// against a plain model of the text: a list of characters, a line break being one, and the
// range's two positions. After every operation the range's positions, as the host reports
// them, and its text must be the model's. Last, the page's new source must load again and
// show the same text where the edits leave white space alone.
//
// Input: the HTML, then optionally the marker "\xFF\xFEops" and the operations (one byte
// each, with one argument byte); without the marker, the last bytes of the input serve as
// operations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "host/embedded/embedded_page.h"
#include "platform/text.h"

namespace d = scrivla::document;
using scrivla::host::CEmbeddedPage;

namespace {

constexpr std::u16string_view kChar = d::kUnitCharacter;
constexpr char32_t kLineBreak = 0x110000;  // not a code point: the model's line break
constexpr long kFar = 1L << 40;

using Chars = std::vector<char32_t>;

// The characters of a range's text: CR LF is one line break, a surrogate pair one character.
Chars Parse(std::u16string_view text) {
  Chars chars;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      chars.push_back(kLineBreak);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      chars.push_back(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      chars.push_back(u);
    }
  }
  return chars;
}

std::u16string Render(const Chars& chars, std::size_t from, std::size_t to) {
  std::u16string text;
  for (std::size_t i = from; i < to; ++i) {
    const char32_t c = chars[i];
    if (c == kLineBreak) {
      text += u"\r\n";
    } else if (c >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
  }
  return text;
}

std::shared_ptr<d::IHostTextRange> WholeRange(d::IHostElement& owner) {
  if (auto body = owner.QueryBodyElement()) return body->createTextRange();
  if (auto area = owner.QueryTextAreaElement()) return area->createTextRange();
  if (auto input = owner.QueryInputElement()) return input->createTextRange();
  return nullptr;
}

// The range's positions as the host has them: a copy moved back from the start tells the
// start, a copy whose end moves to the end of the text tells the end.
std::pair<long, long> Positions(d::IHostTextRange& range, long length) {
  const long start = -range.duplicate()->move(kChar, -kFar).value_or(1);
  const long end = length - range.duplicate()->moveEnd(kChar, kFar).value_or(-1);
  return {start, end};
}

// Walks the documents of the page (frames through their browser objects) and their elements,
// without recursion and with a bound, collecting the contexts and every element.
void Collect(CEmbeddedPage& page, std::vector<std::shared_ptr<d::IHostElement>>& contexts,
             std::vector<std::shared_ptr<d::IHostElement>>& elements) {
  std::vector<std::shared_ptr<d::IHostDocument>> documents = {page.TopDocument()};
  for (std::size_t i = 0; i < documents.size() && i < 8; ++i) {
    if (!documents[i]) continue;
    if (auto objects = documents[i]->EnumObjects(d::kEnumEmbeddings)) {
      for (const auto& object : *objects) {
        if (auto browser = object->QueryBrowser()) documents.push_back(browser->get_Document());
        if (auto element = object->QueryObjectElement()) {
          if (auto scripting = element->get_object()) {
            if (auto control = scripting->QueryEditControl())
              documents.push_back(control->get_DOM());
          }
        }
      }
    }
    std::shared_ptr<d::IHostElement> body = documents[i]->get_body();
    if (!body) continue;
    if (body->QueryBodyElement()) contexts.push_back(body);
    std::vector<std::shared_ptr<d::IHostElement>> stack = {body};
    while (!stack.empty() && elements.size() < 400) {
      std::shared_ptr<d::IHostElement> e = stack.back();
      stack.pop_back();
      elements.push_back(e);
      e->get_tagName();
      e->getAttribute(u"id", 0);
      e->getAttribute(u"ContentEditable", 0);
      e->getAttribute(u"Disabled", 0);
      if (auto style = e->get_style()) style->get_display();
      if (e->QueryTextAreaElement() || e->QueryInputElement()) contexts.push_back(e);
      auto children = e->get_children();
      const long n = children ? children->get_length().value_or(0) : 0;
      for (long k = n - 1; k >= 0; --k) {
        if (auto child = children->item(k)) stack.push_back(child);
      }
    }
  }
}

constexpr std::u16string_view kReplacements[] = {u"X",          u"",    u"\u00e9a", u"\u65e5",
                                                 u"\U0001F600", u"a&b", u"<i>",     u"Q"};

bool HasLineBreak(const Chars& chars, std::size_t from, std::size_t to) {
  return std::find(chars.begin() + from, chars.begin() + to, kLineBreak) != chars.begin() + to;
}

// Runs the operations on one context. Returns false when a replacement may have changed white
// space next to other white space (the new source then need not show the same text, since the
// reader collapses white space anew).
bool Exercise(d::IHostDocument& document, d::IHostElement& owner,
              const std::vector<std::shared_ptr<d::IHostElement>>& elements, std::string_view ops) {
  std::shared_ptr<d::IHostTextRange> range = WholeRange(owner);
  if (!range) return true;
  std::optional<std::u16string> initial = range->get_text();
  FUZZ_CHECK(initial.has_value());
  Chars model = Parse(*initial);
  long start = 0;
  long end = static_cast<long>(model.size());
  bool comparable = true;
  // Whether the range was moved onto an element without text and stayed there: text put there
  // may come with the line breaks of the element's place (after a block, say), which the host
  // shows at once, so the model takes the host's text afterwards instead of predicting it.
  bool onto_empty_element = false;

  const auto verify = [&] {
    const long length = static_cast<long>(model.size());
    const auto [host_start, host_end] = Positions(*range, length);
    FUZZ_CHECK(host_start == start && host_end == end);
    FUZZ_CHECK(range->get_text() == Render(model, start, end));
  };
  verify();

  for (std::size_t i = 0; i + 1 < ops.size(); i += 2) {
    const unsigned op = static_cast<unsigned char>(ops[i]) % 9;
    const unsigned arg = static_cast<unsigned char>(ops[i + 1]);
    const long length = static_cast<long>(model.size());
    static const bool trace = std::getenv("SCRIVLA_FUZZ_TRACE") != nullptr;
    if (trace)
      std::fprintf(stderr, "op %u arg %u at %ld..%ld of %ld\n", op, arg, start, end, length);
    const long before_start = start;
    const long before_end = end;
    const long count =
        (arg & 0x80) ? static_cast<long>(arg & 0x7F) - 64 : static_cast<long>(arg % 16);
    switch (op) {
      case 0: {  // move: collapse to the start, then move
        const long to = std::clamp(start + count, 0L, length);
        FUZZ_CHECK(range->move(kChar, count) == to - start);
        start = end = to;
        break;
      }
      case 1: {  // moveEnd
        const long to = std::clamp(end + count, 0L, length);
        FUZZ_CHECK(range->moveEnd(kChar, count) == to - end);
        end = to;
        start = std::min(start, end);
        break;
      }
      case 2: {  // findText of a piece of the text, case matching, forward to the end
        if (model.empty()) break;
        const std::size_t at = arg % model.size();
        std::size_t len = 1 + (arg >> 6);
        len = std::min(len, model.size() - at);
        if (HasLineBreak(model, at, at + len)) break;
        const Chars needle(model.begin() + at, model.begin() + at + len);
        const auto found =
            std::search(model.begin() + start, model.end(), needle.begin(), needle.end());
        const bool hit = range->findText(Render(needle, 0, needle.size()), 0, d::kFindMatchCase);
        FUZZ_CHECK(hit == (found != model.end()));
        if (hit) {
          start = static_cast<long>(found - model.begin());
          end = start + static_cast<long>(len);
        }
        break;
      }
      case 3: {  // put_text over a range without line breaks
        if (HasLineBreak(model, start, end)) break;
        const std::u16string_view text = kReplacements[arg % std::size(kReplacements)];
        const Chars replacement = Parse(text);
        const Chars covered(model.begin() + start, model.begin() + end);
        if (range->put_text(text)) {
          for (char32_t c : covered) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == 0xA0)
              comparable = false;
          }
          if (replacement.empty()) comparable = false;
          // New text between two runs of white space separates them: read again, the second
          // run shows as a space of its own, which the live text (whose positions must stay)
          // cannot show. So an insertion next to white space or a line break is not compared.
          const auto is_space = [](char32_t c) {
            return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == 0xA0 ||
                   c == kLineBreak;
          };
          if (covered.empty() &&
              (start == 0 || end == length || is_space(model[start - 1]) || is_space(model[end]))) {
            comparable = false;
          }
          if (covered.empty() && onto_empty_element) {
            model = Parse(WholeRange(owner)->get_text().value_or(u""));
            std::tie(start, end) = Positions(*range, static_cast<long>(model.size()));
            FUZZ_CHECK(start == end && start <= static_cast<long>(model.size()));
            comparable = false;
          } else {
            model.erase(model.begin() + start, model.begin() + end);
            model.insert(model.begin() + start, replacement.begin(), replacement.end());
            start = end = start + static_cast<long>(replacement.size());
          }
        }
        // Changed or not, the whole text is the model's.
        FUZZ_CHECK(WholeRange(owner)->get_text() == Render(model, 0, model.size()));
        break;
      }
      case 4: {  // a copy covers the same text and each lies in the other
        auto copy = range->duplicate();
        FUZZ_CHECK(copy->get_text() == range->get_text());
        FUZZ_CHECK(copy->inRange(*range) == true && range->inRange(*copy) == true);
        auto whole = WholeRange(owner);
        FUZZ_CHECK(whole->inRange(*range) == true);
        break;
      }
      case 5: {  // select: the document's selection is the range
        FUZZ_CHECK(range->select());
        auto selection = document.get_selection();
        FUZZ_CHECK(selection != nullptr);
        FUZZ_CHECK(selection->get_type() == (start < end ? u"Text" : u"None"));
        auto selected = selection->createRange();
        FUZZ_CHECK(selected != nullptr);
        FUZZ_CHECK(selected->get_text() == range->get_text());
        break;
      }
      case 6: {  // moveToElementText onto some element: the model follows the host
        if (elements.empty() || !owner.QueryBodyElement()) break;
        auto& element = elements[arg % elements.size()];
        if (element->get_document().get() != &document) break;
        if (range->moveToElementText(*element)) {
          std::tie(start, end) = Positions(*range, length);
          FUZZ_CHECK(0 <= start && start <= end && end <= length);
          onto_empty_element = start == end;
        }
        break;
      }
      case 7: {  // findText backward and with whole words: no model, but the range stays sane
        const long flags = static_cast<long>(arg & 6);
        const std::u16string needle =
            model.empty() ? u"a" : Render(model, arg % model.size(), arg % model.size() + 1);
        if (range->findText(needle, -(count < 0 ? -count : count) - 1, flags)) {
          std::tie(start, end) = Positions(*range, length);
          FUZZ_CHECK(0 <= start && start <= end && end <= length);
        }
        break;
      }
      default: {
        range->scrollIntoView(arg & 1);
        auto parent = range->parentElement();
        FUZZ_CHECK(parent != nullptr);
        break;
      }
    }
    // A range that moved elsewhere is no longer on the element it was moved onto.
    if (op != 6 && (start != before_start || end != before_end)) onto_empty_element = false;
    verify();
  }
  return comparable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static constexpr std::string_view kMarker = "\xFF\xFEops";
  const std::size_t marker = input.rfind(kMarker);
  std::string_view html = input;
  std::string_view ops = input.substr(input.size() - std::min<std::size_t>(input.size(), 48));
  if (marker != std::string_view::npos) {
    html = input.substr(0, marker);
    ops = input.substr(marker + kMarker.size());
  }

  scrivla::host::EmbeddedPageOptions options;
  options.open_windows_with_shell = false;
  options.max_frame_depth = 4;
  std::shared_ptr<CEmbeddedPage> page =
      CEmbeddedPage::LoadHtml(std::string(html), scrivla::fuzz::ScratchFolder(), options);
  if (!page) return 0;

  std::vector<std::shared_ptr<d::IHostElement>> contexts;
  std::vector<std::shared_ptr<d::IHostElement>> elements;
  Collect(*page, contexts, elements);
  bool comparable = true;
  std::shared_ptr<d::IHostDocument> top = page->TopDocument();
  std::optional<std::u16string> top_text;
  for (std::size_t i = 0; i < contexts.size() && i < 6; ++i) {
    auto document = contexts[i]->get_document();
    FUZZ_CHECK(document != nullptr);
    comparable = Exercise(*document, *contexts[i], elements, ops) && comparable;
  }
  if (!top) return 0;
  std::shared_ptr<d::IHostElement> body = top->get_body();
  if (!body || !body->QueryBodyElement()) return 0;
  top_text = WholeRange(*body)->get_text();

  // The new source loads again, and shows the same body text unless an edit touched white
  // space (which the reader collapses anew).
  const std::optional<std::string> source = page->CurrentSource(*top);
  FUZZ_CHECK(source.has_value());
  std::shared_ptr<CEmbeddedPage> again =
      CEmbeddedPage::LoadHtml(*source, scrivla::fuzz::ScratchFolder(), options);
  FUZZ_CHECK(again != nullptr);
  if (comparable) {
    auto again_body = again->TopDocument()->get_body();
    FUZZ_CHECK(again_body && again_body->QueryBodyElement());
    const std::optional<std::u16string> again_text = WholeRange(*again_body)->get_text();
    if (again_text != top_text && std::getenv("SCRIVLA_FUZZ_TRACE") != nullptr) {
      std::fprintf(stderr, "source:\n%s\nlive text:\n%s\nreloaded text:\n%s\n", source->c_str(),
                   scrivla::platform::Utf16ToUtf8(top_text.value_or(u"")).c_str(),
                   scrivla::platform::Utf16ToUtf8(again_text.value_or(u"")).c_str());
    }
    FUZZ_CHECK(again_text == top_text);
  }
  return 0;
}
