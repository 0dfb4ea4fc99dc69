#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/host/host_object.h"
#include "document/host/host_variant.h"

namespace scrivla::document {

// An element of a document. Kinds that the walk tells apart answer their own interface
// (QueryBodyElement, QueryDivElement, QueryTextAreaElement, QueryInputElement,
// QueryObjectElement); every element answers QueryElement.
class IHostElement : public IHostObject {
 public:
  // The tag name, in upper case for HTML elements ("TEXTAREA"); compare without regard to case.
  virtual std::optional<std::u16string> get_tagName() = 0;
  // The direct child elements, in document order (text and comments are not elements).
  // A snapshot taken now.
  virtual std::shared_ptr<IHostElementCollection> get_children() = 0;
  // The attribute `name`, matched without regard to case, asked with `flags` 0. The answer is a
  // null variant when the element has no such attribute, except for the two names that are
  // properties of every element:
  //   "Disabled"         a 16-bit boolean: kHostTrue when the element carries the attribute
  //                      disabled (with any value, even "false"), else kHostFalse;
  //   "ContentEditable"  a string: "true", "false" or "plaintext-only" when the attribute
  //                      holds one of these (or "" for "true"), compared without regard to
  //                      case; "inherit" when it is absent or holds anything else.
  // Any other present attribute answers its value as a string ("" for an attribute without a
  // value). nullopt when the host cannot answer.
  virtual std::optional<CHostVariant> getAttribute(std::u16string_view name, long flags) = 0;
  // The element's own inline style (its style attribute). Null when it cannot be had.
  virtual std::shared_ptr<IHostStyle> get_style() = 0;
  // The element that owns this element's text-editing context: for an element in the page
  // body (also one inside an editable division), the body. Null for the body itself, for an
  // element outside the body, or when it cannot be had.
  virtual std::shared_ptr<IHostElement> get_parentTextEdit() = 0;
  // The document the element belongs to.
  virtual std::shared_ptr<IHostDocument> get_document() = 0;
  // Fires the event `event` ("onclick") at the element as the browser does for a user's click,
  // so that the page's own handler runs. True when the event was dispatched.
  virtual bool fireEvent(std::u16string_view event) = 0;
};

// The direct children of an element, as a snapshot.
class IHostElementCollection : public IHostObject {
 public:
  virtual std::optional<long> get_length() = 0;
  // The child at `index` (0-based); null outside 0 .. length - 1.
  virtual std::shared_ptr<IHostElement> item(long index) = 0;
};

// An element's own inline style: the declarations of its style attribute only, not what
// style sheets or ancestors decide.
class IHostStyle : public IHostObject {
 public:
  // The value of the property as written (trimmed, "!important" dropped, keyword values in
  // lower case); "" when the inline style does not set it. The last declaration wins.
  virtual std::optional<std::u16string> get_display() = 0;
  virtual std::optional<std::u16string> get_visibility() = 0;
};

class IHostBodyElement : public IHostElement {
 public:
  // A text range over the whole text of the body.
  virtual std::shared_ptr<IHostTextRange> createTextRange() = 0;
};

class IHostDivElement : public IHostElement {};

class IHostTextAreaElement : public IHostElement {
 public:
  // A text range over the text area's text.
  virtual std::shared_ptr<IHostTextRange> createTextRange() = 0;
};

class IHostInputElement : public IHostElement {
 public:
  // The input's type in lower case ("text" when the attribute is absent or unknown, as the
  // browser reports it).
  virtual std::optional<std::u16string> get_type() = 0;
  // A text range over the input's value.
  virtual std::shared_ptr<IHostTextRange> createTextRange() = 0;
};

// Whether an input of `type` (as get_type reports it; nullopt when it cannot be read) is a
// field a person types text into: "text", "search", "url", "tel", "email", and a type that is
// missing, unknown or unreadable, which browsers treat as text. Never a button of any kind
// ("button", "submit", "reset", "image"), a choice ("checkbox", "radio"), a picker ("file",
// "color", "range", the date and time kinds), a number, nor "password" or "hidden": their text
// is no prose (a button's label, a value the page set), and a correction written there
// would change what the page does or sends.
inline bool IsTextEntryType(const std::optional<std::u16string>& type) {
  if (!type) return true;
  std::u16string lower = *type;
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  for (const char16_t* other :
       {u"button", u"submit", u"reset", u"image", u"checkbox", u"radio", u"file", u"color",
        u"range", u"date", u"time", u"datetime-local", u"datetime", u"month", u"week", u"number",
        u"password", u"hidden"}) {
    if (lower == other) return false;
  }
  return true;
}

class IHostObjectElement : public IHostElement {
 public:
  // The scripting object of the embedded object (the rich-text editing control answers
  // QueryEditControl); null when the object has none.
  virtual std::shared_ptr<IHostObject> get_object() = 0;
};

}  // namespace scrivla::document
