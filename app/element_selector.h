#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"

namespace scrivla::app {

// A CSS-like selector for choosing one element of a page: compound selectors of a tag name,
// "#id", ".class", "[attribute]" and "[attribute=value]" (the value bare or in quotes), joined
// by blanks for "somewhere inside": `textarea`, `#notes`, `form .comment`, `input[name=q]`,
// `div[contenteditable="true"]`. Tag and attribute names match in any case, values exactly.
class CElementSelector {
 public:
  // nullopt, with `error` set, for a selector this form does not cover.
  static std::optional<CElementSelector> Parse(std::string_view text, std::string* error);
  // The selector of the element whose id is exactly `id`.
  static CElementSelector ById(std::string id);

  // The first match in document order, through `documents` in the order given; null when none.
  std::shared_ptr<document::IHostElement> FindFirst(
      const std::vector<std::shared_ptr<document::IHostDocument>>& documents) const;

  // Whether `element`, with its ancestors from the outermost, matches.
  bool Matches(document::IHostElement& element,
               const std::vector<document::IHostElement*>& ancestors) const;

 private:
  struct Attribute {
    std::string name;  // lower case
    std::optional<std::string> value;
  };
  struct Compound {
    std::string tag;                    // lower case; empty for any
    std::vector<Attribute> attributes;  // id and classes too
    std::vector<std::string> classes;
  };
  static bool MatchesCompound(document::IHostElement& element, const Compound& compound);

  std::vector<Compound> compounds_;  // outermost first
};

}  // namespace scrivla::app
