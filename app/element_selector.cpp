/*
 * Parses a small set of CSS-like selectors and finds the first element that fits. Parse splits the
 * text at blanks into compounds, outermost first, where a blank means "somewhere inside".
 * FindFirst walks each body in document order and hands every element it reaches, with its chain
 * of ancestors, to Matches. Matches tests the last compound on the element itself and looks for
 * the others among the ancestors.
 */
#include "app/element_selector.h"

#include <functional>

#include "platform/text.h"

namespace scrivla::app {
namespace {

// Applied to tag and attribute names only; ids, classes and attribute values are compared with
// their case.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Bytes from 0x80 up count, which keeps UTF-8 names whole. The cast is needed where char is
// signed, since such bytes are negative there.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// A missing value, a null and one that gives no text all count as an absent attribute; an empty
// text does not.
std::optional<std::string> AttributeText(document::IHostElement& element, std::string_view name) {
  const auto value = element.getAttribute(platform::Utf8ToUtf16(name), 0);
  if (!value || value->IsNull()) return std::nullopt;
  const auto text = value->ToString();
  if (!text) return std::nullopt;
  return platform::Utf16ToUtf8(*text);
}

}  // namespace

// "div.note [lang=en]" gives two compounds: tag div with class note, then an attribute lang that
// must equal "en".
std::optional<CElementSelector> CElementSelector::Parse(std::string_view text, std::string* error) {
  CElementSelector selector;
  std::size_t at = 0;
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = "selector \"" + std::string(text) + "\": " + what;
    return std::nullopt;
  };
  // Moves `at` past the name it reads. It may return an empty string, and the callers decide
  // whether that is an error.
  auto name = [&]() {
    const std::size_t start = at;
    while (at < text.size() && IsNameCharacter(text[at])) ++at;
    return std::string(text.substr(start, at - start));
  };
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    Compound compound;
    bool any = false;
    // Leaves the tag empty, which MatchesCompound takes as any tag.
    if (text[at] == '*') {
      ++at;
      any = true;
    } else if (IsNameCharacter(text[at])) {
      compound.tag = Lower(name());
      any = true;
    }
    // A blank ends the compound only here. Inside quotes it is consumed with the value, so
    // [title="a b"] stays in one piece.
    while (at < text.size() && text[at] != ' ') {
      const char kind = text[at++];
      if (kind == '#' || kind == '.') {
        const std::string value = name();
        if (value.empty()) return fail(std::string("a name must follow \"") + kind + "\"");
        if (kind == '#') {
          // An id is kept as an ordinary attribute, so matching needs no case of its own for it.
          compound.attributes.push_back({"id", value});
        } else {
          compound.classes.push_back(value);
        }
      } else if (kind == '[') {
        Attribute attribute;
        attribute.name = Lower(name());
        if (attribute.name.empty()) return fail("an attribute name must follow \"[\"");
        // Without "=" the value stays unset and only the attribute's presence is tested; "[lang=]"
        // asks for an empty value.
        if (at < text.size() && text[at] == '=') {
          ++at;
          std::string value;
          if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            // There are no escapes: the value runs to the next quote of the same kind, and the
            // other kind may stand inside it.
            const char quote = text[at++];
            const std::size_t end = text.find(quote, at);
            if (end == std::string_view::npos)
              return fail("a quoted value without its closing quote");
            value = std::string(text.substr(at, end - at));
            at = end + 1;
          } else {
            value = name();
          }
          attribute.value = value;
        }
        if (at >= text.size() || text[at] != ']') return fail("\"]\" expected");
        ++at;
        compound.attributes.push_back(std::move(attribute));
      } else {
        return fail(std::string("\"") + kind + "\" is not part of the selectors understood here");
      }
      any = true;
    }
    if (!any) return fail("empty");
    selector.compounds_.push_back(std::move(compound));
  }
  // Text that is empty or all blanks is an error, not a selector that fits everything.
  if (selector.compounds_.empty()) return fail("empty");
  return selector;
}

// The id is not parsed: "a.b" is one id here, whereas Parse reads "#a.b" as id a with class b.
CElementSelector CElementSelector::ById(std::string id) {
  CElementSelector selector;
  Compound compound;
  compound.attributes.push_back({"id", std::move(id)});
  selector.compounds_.push_back(std::move(compound));
  return selector;
}

bool CElementSelector::MatchesCompound(document::IHostElement& element, const Compound& compound) {
  if (!compound.tag.empty()) {
    const std::string tag = Lower(platform::Utf16ToUtf8(element.get_tagName().value_or(u"")));
    if (tag != compound.tag) return false;
  }
  for (const Attribute& attribute : compound.attributes) {
    const std::optional<std::string> value = AttributeText(element, attribute.name);
    if (!value) return false;
    if (attribute.value && *value != *attribute.value) return false;
  }
  if (!compound.classes.empty()) {
    // Blanks at both ends and in place of tabs and line ends allow a search for whole names: "
    // note " is found in " big note " but not in " footnote ".
    const std::string classes = " " + AttributeText(element, "class").value_or("") + " ";
    std::string spaced;
    for (char c : classes) spaced += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    for (const std::string& name : compound.classes) {
      if (spaced.find(" " + name + " ") == std::string::npos) return false;
    }
  }
  return true;
}

// `ancestors` runs from the outermost to the parent. An empty selector matches nothing.
bool CElementSelector::Matches(document::IHostElement& element,
                               const std::vector<document::IHostElement*>& ancestors) const {
  if (compounds_.empty() || !MatchesCompound(element, compounds_.back())) return false;
  // The other compounds, from the inside out, each on some ancestor further out.
  std::size_t ancestor = ancestors.size();
  // `ancestor` is not reset between compounds, so each has to match further out than the one
  // before. Taking the nearest match is enough, as it leaves the most ancestors for the rest. The
  // loop condition counts the unsigned index down to 0 without wrapping.
  for (std::size_t i = compounds_.size() - 1; i-- > 0;) {
    bool found = false;
    while (ancestor > 0) {
      --ancestor;
      if (MatchesCompound(*ancestors[ancestor], compounds_[i])) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Documents are searched in the order given, and those without a body are skipped. The body counts
// as outermost, so a compound for html finds no ancestor.
std::shared_ptr<document::IHostElement> CElementSelector::FindFirst(
    const std::vector<std::shared_ptr<document::IHostDocument>>& documents) const {
  for (const auto& document : documents) {
    auto body = document ? document->get_body() : nullptr;
    if (!body) continue;
    // Depth first with an explicit stack of (element, next child index).
    std::vector<document::IHostElement*> ancestors;
    std::vector<std::pair<std::shared_ptr<document::IHostElement>, long>> stack;
    if (Matches(*body, ancestors)) return body;
    stack.push_back({body, 0});
    while (!stack.empty()) {
      // These refer into the stack, and the push_back below may move its entries; neither is used
      // after it.
      auto& [element, next] = stack.back();
      auto children = element->get_children();
      const long count = children ? children->get_length().value_or(0) : 0;
      if (next >= count) {
        stack.pop_back();
        continue;
      }
      auto child = children->item(next++);
      if (!child) continue;
      ancestors.clear();
      // The stack now holds exactly the path from the body to the child's parent, in the order
      // Matches expects.
      for (const auto& entry : stack) ancestors.push_back(entry.first.get());
      if (Matches(*child, ancestors)) return child;
      stack.push_back({child, 0});
    }
  }
  return nullptr;
}

}  // namespace scrivla::app
