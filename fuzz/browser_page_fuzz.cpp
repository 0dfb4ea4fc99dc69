// The browser host's decoding of what the extension answers: the snapshot of a document (the
// element records, their parents, kinds, attributes and frames), the text of a story with its
// bounds, the deltas of a replacement, selections. A scripted extension answers each request
// the host sends with the next response of the input; the host's objects are then walked and
// their text ranges moved, searched and edited through the host interface. Nothing may crash,
// hang or throw, and every range's positions stay within its text.
//
// Input: the results of the round trips in order, separated by lines "%%". A result that starts
// with "!" is an error response with that text; one that is not JSON goes out as it is (a
// malformed message).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "fuzz/fuzz_check.h"
#include "host/browser/bridge_connection.h"
#include "host/browser/bridge_schema.h"
#include "host/browser/browser_page.h"

namespace d = scrivla::document;
namespace h = scrivla::host;

namespace {

constexpr std::u16string_view kChar = d::kUnitCharacter;
constexpr long kFar = 1L << 40;

// Answers every request that waits for an answer with the next scripted result.
class ScriptedExtension final : public h::IBridgeTransport {
 public:
  explicit ScriptedExtension(std::string_view script) {
    static constexpr std::string_view kSeparator = "\n%%\n";
    while (!script.empty()) {
      const std::size_t end = script.find(kSeparator);
      results_.emplace_back(script.substr(0, end));
      script.remove_prefix(end == std::string_view::npos ? script.size() : end + kSeparator.size());
    }
  }

  bool SendText(std::string_view text) override {
    ++sent_;
    std::string error;
    const std::optional<h::Json> message = h::ParseMessage(text, &error);
    FUZZ_CHECK(message.has_value());  // the host sends only what parses
    if (!message->contains("op") || !message->contains("id")) return true;
    const std::string op = (*message)["op"].get<std::string>();
    if (h::CBridgeSchema::Get().IsPosted(op)) return true;
    const std::int64_t id = (*message)["id"].get<std::int64_t>();
    if (results_.empty()) return true;  // nothing more to say: the connection ends
    const std::string result = std::move(results_.front());
    results_.pop_front();
    if (!result.empty() && result[0] == '!') {
      pending_.push_back(h::SerializeMessage(h::MakeErrorResponse(id, result.substr(1))));
      return true;
    }
    std::string parse_error;
    std::optional<h::Json> body = h::ParseMessage(result, &parse_error);
    if (!body) {
      pending_.push_back(result);  // malformed on purpose
    } else {
      pending_.push_back(h::SerializeMessage(h::MakeOkResponse(id, std::move(*body))));
    }
    return true;
  }

  std::optional<std::string> ReceiveText() override {
    if (pending_.empty()) return std::nullopt;
    std::string text = std::move(pending_.front());
    pending_.pop_front();
    return text;
  }

  std::size_t sent() const { return sent_; }

 private:
  std::deque<std::string> results_;
  std::deque<std::string> pending_;
  std::size_t sent_ = 0;
};

std::shared_ptr<d::IHostTextRange> WholeRange(d::IHostElement& owner) {
  if (auto body = owner.QueryBodyElement()) return body->createTextRange();
  if (auto area = owner.QueryTextAreaElement()) return area->createTextRange();
  if (auto input = owner.QueryInputElement()) return input->createTextRange();
  return nullptr;
}

// The range's start, told by a copy moved back to the start of the text, lies within the text,
// whose length a collapsed copy's end tells.
void CheckSane(d::IHostTextRange& range, d::IHostElement& owner) {
  auto whole = WholeRange(owner);
  if (!whole) return;
  if (!whole->move(kChar, 0)) return;
  const std::optional<long> length = whole->moveEnd(kChar, kFar);
  auto copy = range.duplicate();
  if (!length || !copy) return;
  const std::optional<long> back = copy->move(kChar, -kFar);
  if (back) FUZZ_CHECK(-*back >= 0 && -*back <= *length);
  range.get_text();
}

void Exercise(d::IHostElement& owner, std::string_view ops) {
  std::shared_ptr<d::IHostTextRange> range = WholeRange(owner);
  if (!range) return;
  range->get_text();
  for (std::size_t i = 0; i + 1 < ops.size() && i < 24; i += 2) {
    const unsigned op = static_cast<unsigned char>(ops[i]) % 8;
    const long count = static_cast<long>(static_cast<signed char>(ops[i + 1]));
    switch (op) {
      case 0: range->move(kChar, count); break;
      case 1: range->moveEnd(kChar, count); break;
      case 2: range->findText(u"e", count, d::kFindMatchCase); break;
      case 3: range->findText(u"teh", 0, d::kFindWholeWord); break;
      case 4: range->put_text(count & 1 ? u"the" : u""); break;
      case 5: range->select(); break;
      case 6: range->parentElement(); break;
      default: range->scrollIntoView(count & 1); break;
    }
    CheckSane(*range, owner);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto extension = std::make_shared<ScriptedExtension>(input);
  auto connection = std::make_shared<h::CBridgeConnection>(extension);
  auto page = std::make_shared<h::CBrowserPage>(connection, 1);

  auto browser = page->TopLevelBrowser();
  if (!browser) return 0;
  std::shared_ptr<d::IHostDocument> document = browser->get_Document();
  if (!document) return 0;
  document->get_designMode();
  if (auto selection = document->get_selection()) {
    selection->get_type();
    if (auto range = selection->createRange()) range->get_text();
  }
  document->EnumObjects(d::kEnumEmbeddings);

  // The elements, without recursion and with a bound; each field and the body is exercised.
  std::shared_ptr<d::IHostElement> body = document->get_body();
  if (!body) return 0;
  std::vector<std::shared_ptr<d::IHostElement>> stack = {body};
  int visited = 0;
  const std::string_view ops = input.substr(input.size() - std::min<std::size_t>(input.size(), 24));
  while (!stack.empty() && visited < 200) {
    std::shared_ptr<d::IHostElement> e = stack.back();
    stack.pop_back();
    ++visited;
    e->get_tagName();
    e->getAttribute(u"ContentEditable", 0);
    e->getAttribute(u"id", 0);
    if (auto style = e->get_style()) style->get_display();
    e->get_parentTextEdit();
    if (e->QueryBodyElement() || e->QueryTextAreaElement() || e->QueryInputElement()) {
      Exercise(*e, ops);
    }
    auto children = e->get_children();
    const long n = children ? children->get_length().value_or(0) : 0;
    for (long k = n - 1; k >= 0 && k >= n - 64; --k) {
      if (auto child = children->item(k)) stack.push_back(child);
    }
  }
  return 0;
}
