#include "document/spell_check_html.h"

#include <string>
#include <string_view>
#include <utility>

#include "document/host/host_variant.h"

namespace scrivla::document {
namespace {

// Compares ignoring the case of ASCII letters, as the host's names and keywords need.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

CSpellCheckHTML::~CSpellCheckHTML() {
  DropChecker();
  editable_.clear();
  fields_.clear();
}

void CSpellCheckHTML::SetChecker(checker::CSpellCheckerA* checker, bool owned) {
  if (checker == checker_) {
    checker_owned_ = checker != nullptr && owned;
    return;
  }
  DropChecker();
  if (checker != nullptr) {
    checker_ = checker;
    checker_owned_ = owned;
  }
}

void CSpellCheckHTML::DropChecker() {
  if (checker_owned_) delete checker_;
  checker_ = nullptr;
  checker_owned_ = false;
}

// Depth first, each document before the documents embedded in it, with an explicit stack of
// the embedded objects still to visit at each level.
void CSpellCheckHTML::CollectDocuments(const std::shared_ptr<IHostDocument>& top) {
  editable_.clear();
  fields_.clear();
  if (!top) return;

  struct Level {
    std::vector<std::shared_ptr<IHostObject>> objects;
    std::size_t next = 0;
  };
  std::vector<Level> stack;
  auto enter = [&](const std::shared_ptr<IHostDocument>& document) {
    // A document without a body (a frameset) goes in neither list, but its frames are found.
    if (document->get_body()) AddDocument(*document, document);
    std::optional<std::vector<std::shared_ptr<IHostObject>>> objects =
        document->EnumObjects(kEnumEmbeddings);
    if (objects && !objects->empty()) stack.push_back(Level{std::move(*objects), 0});
  };

  enter(top);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.objects.size()) {
      stack.pop_back();
      continue;
    }
    // Taken out before `enter` may grow the stack under `level`.
    const std::shared_ptr<IHostObject> object = level.objects[level.next++];
    if (!object) continue;
    if (const auto browser = object->QueryBrowser()) {
      if (const auto document = browser->get_Document()) enter(document);
    } else if (const auto element = object->QueryObjectElement()) {
      // A rich-text editing control: its edited document is checked as a whole; it is not
      // enumerated further and its design mode is not asked.
      const auto scripting = element->get_object();
      const auto control = scripting ? scripting->QueryEditControl() : nullptr;
      if (const auto edited = control ? control->get_DOM() : nullptr) editable_.push_back(edited);
    }
  }
}

void CSpellCheckHTML::AddDocument(IHostDocument& document,
                                  const std::shared_ptr<IHostDocument>& shared) {
  bool editable = false;
  const std::optional<std::u16string> design_mode = document.get_designMode();
  if (design_mode && EqualsNoCase(*design_mode, u"on")) {
    editable = true;
  } else if (const auto body = document.get_body()) {
    editable = IsContentEditable(*body);
  }
  (editable ? editable_ : fields_).push_back(shared);
}

bool CSpellCheckHTML::CheckAllDocuments() {
  for (const auto& document : editable_) {
    if (!CheckEditableDocument(*document)) return false;
  }
  for (const auto& document : fields_) {
    if (!CheckDocumentFields(*document)) return false;
  }
  return true;
}

bool CSpellCheckHTML::CheckEditableDocument(IHostDocument& document) {
  const auto body = document.get_body();
  if (!body || !IsShown(*body)) return true;
  const auto body_element = body->QueryBodyElement();
  const auto range = body_element ? body_element->createTextRange() : nullptr;
  if (!range) return true;
  return CheckTextRange(range, Positioning::kSearch);
}

bool CSpellCheckHTML::CheckDocumentFields(IHostDocument& document) {
  const auto body = document.get_body();
  if (!body) return true;
  return CheckChildren(*body);
}

// Depth first in document order, with an explicit stack of the child collections being
// walked, so that the depth of the page costs no call stack.
bool CSpellCheckHTML::CheckChildren(IHostElement& parent) {
  struct Level {
    std::shared_ptr<IHostElementCollection> children;
    long length = 0;
    long next = 0;
  };
  std::vector<Level> stack;
  auto enter = [&stack](IHostElement& element) {
    auto children = element.get_children();
    if (!children) return;
    const std::optional<long> length = children->get_length();
    if (length && *length > 0) stack.push_back(Level{std::move(children), *length, 0});
  };

  enter(parent);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.length) {
      stack.pop_back();
      continue;
    }
    const auto item = level.children->item(level.next++);
    const auto child = item ? item->QueryElement() : nullptr;
    if (!child) continue;
    if (!IsShown(*child) || IsIgnored(*child) || IsDisabled(*child)) continue;

    // An editable element whose parent is not editable (the walk enters none that is) is one
    // region of its body's text, whatever its tag; what lies inside is part of it.
    if (IsContentEditable(*child)) {
      const auto owner = child->get_parentTextEdit();
      const auto body = owner ? owner->QueryBodyElement() : nullptr;
      const auto range = body ? body->createTextRange() : nullptr;
      if (!range || !range->moveToElementText(*child)) continue;
      if (!CheckTextRange(range, Positioning::kSearch)) return false;
      continue;
    }
    if (const auto text_area = child->QueryTextAreaElement()) {
      if (const auto range = text_area->createTextRange()) {
        if (!CheckTextRange(range, Positioning::kOffset)) return false;
      }
      continue;
    }
    if (const auto input = child->QueryInputElement()) {
      // Only inputs a person types text into; a type that cannot be read counts as text.
      if (!IsTextEntryType(input->get_type())) continue;
      if (const auto range = input->createTextRange()) {
        if (!CheckTextRange(range, Positioning::kOffset)) return false;
      }
      continue;
    }
    enter(*child);
  }
  return true;
}

bool CSpellCheckHTML::IsShown(IHostElement& element) {
  const auto style = element.get_style();
  if (!style) return true;
  const std::optional<std::u16string> display = style->get_display();
  if (display && *display == u"none") return false;
  const std::optional<std::u16string> visibility = style->get_visibility();
  if (visibility && *visibility == u"hidden") return false;
  return true;
}

bool CSpellCheckHTML::IsIgnored(IHostElement& element) {
  // Any value, even false or empty: only a null (absent) attribute does not count.
  const std::optional<CHostVariant> value = element.getAttribute(u"Scrivla_ignored", 0);
  return value && !value->IsNull();
}

bool CSpellCheckHTML::IsDisabled(IHostElement& element) {
  const std::optional<CHostVariant> value = element.getAttribute(u"Disabled", 0);
  return value && value->Bool16() == kHostTrue;
}

bool CSpellCheckHTML::IsContentEditable(IHostElement& element) {
  const std::optional<CHostVariant> value = element.getAttribute(u"ContentEditable", 0);
  if (!value) return false;
  const std::optional<std::u16string> text = value->ToString();
  return text && (*text == u"true" || *text == u"plaintext-only");
}

bool CSpellCheckHTML::CheckTextRange(const std::shared_ptr<IHostTextRange>& range,
                                     Positioning positioning) {
  if (checker_ == nullptr) return true;
  return CTextRangeChecker(*checker_).Check(range, positioning);
}

com::HRESULT CSpellCheckHTML::FindSelection(std::shared_ptr<IHostTextRange>* range,
                                            bool fields_only) {
  if (range == nullptr) return com::E_POINTER;
  range->reset();
  auto text_selection = [](IHostDocument& document) -> std::shared_ptr<IHostSelection> {
    auto selection = document.get_selection();
    if (!selection) return nullptr;
    const std::optional<std::u16string> type = selection->get_type();
    return type && *type == u"Text" ? selection : nullptr;
  };

  for (const auto& document : editable_) {
    const auto selection = text_selection(*document);
    if (!selection) continue;
    if (auto made = selection->createRange()) {
      *range = std::move(made);
      return com::S_OK;
    }
  }
  for (const auto& document : fields_) {
    const auto selection = text_selection(*document);
    if (!selection) continue;
    // The first field document with a text selection ends the search.
    auto made = selection->createRange();
    if (!made) return com::S_FALSE;
    if (fields_only) {
      const auto element = made->parentElement();
      const std::u16string tag =
          element ? element->get_tagName().value_or(std::u16string()) : std::u16string();
      const bool in_field = EqualsNoCase(tag, u"textarea") || EqualsNoCase(tag, u"input") ||
                            IsContentEditable(*element);
      if (!in_field) return com::S_FALSE;
    }
    *range = std::move(made);
    return com::S_OK;
  }
  return com::S_FALSE;
}

void CSpellCheckHTML::ClearSelections() {
  for (const auto* list : {&editable_, &fields_}) {
    for (const auto& document : *list) {
      if (const auto selection = document->get_selection()) selection->empty();
    }
  }
}

void CSpellCheckHTML::NoteLeftOut(LeftOutPart part) {
  for (const LeftOutPart& known : left_out_) {
    if (known == part) return;
  }
  left_out_.push_back(std::move(part));
}

void CSpellCheckHTML::CollectLeftOut(IHostObject* page) {
  auto take = [this](IHostObject& object) {
    for (LeftOutPart& part : object.TakeLeftOut()) NoteLeftOut(std::move(part));
  };
  if (page != nullptr) take(*page);
  for (const auto* list : {&editable_, &fields_}) {
    for (const auto& document : *list) take(*document);
  }
}

}  // namespace scrivla::document
