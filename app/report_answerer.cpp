#include "app/report_answerer.h"

#include <ostream>

#include "document/host/host_element.h"
#include "document/host/host_text_range.h"
#include "platform/text.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::app {
namespace {

using document::IHostElement;
using document::IHostTextRange;

struct CField {
  std::string label;
  std::shared_ptr<IHostTextRange> range;  // a fresh range over the field's whole text
};

std::string Attribute(IHostElement& element, std::u16string_view name) {
  const auto value = element.getAttribute(name, 0);
  const std::u16string* text = value ? value->AsString() : nullptr;
  return text != nullptr ? platform::Utf16ToUtf8(*text) : std::string();
}

std::string LabelOf(IHostElement& element) {
  std::string tag = platform::Utf16ToUtf8(element.get_tagName().value_or(u"?"));
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string id = Attribute(element, u"id");
  if (!id.empty()) return tag + "#" + id;
  const std::string name = Attribute(element, u"name");
  if (!name.empty()) return tag + "[name=" + name + "]";
  return tag;
}

// The fields of one document whose text a check reads, in document order.
void CollectFields(IHostElement& parent, IHostElement& body, std::vector<CField>& fields, int depth) {
  auto children = parent.get_children();
  const long count = children ? children->get_length().value_or(0) : 0;
  for (long i = 0; i < count && depth < 512; ++i) {
    auto child = children->item(i);
    if (!child) continue;
    std::shared_ptr<IHostTextRange> range;
    if (auto input = child->QueryInputElement()) {
      const std::u16string type = input->get_type().value_or(u"");
      if (type != u"password" && type != u"hidden") range = input->createTextRange();
    } else if (auto area = child->QueryTextAreaElement()) {
      range = area->createTextRange();
    } else if (child->QueryDivElement()) {
      const auto editable = child->getAttribute(u"ContentEditable", 0);
      if (editable && editable->ToString() == u"true") {
        auto whole = body.QueryBodyElement() ? body.QueryBodyElement()->createTextRange() : nullptr;
        if (whole && whole->moveToElementText(*child)) range = whole;
      }
    }
    if (range) {
      fields.push_back({LabelOf(*child), range});
    } else {
      CollectFields(*child, body, fields, depth + 1);
    }
  }
}

// The number of characters of a range's text as ranges count them: a CR LF pair and a
// surrogate pair are one character each.
long Characters(std::u16string_view text, std::size_t until = std::u16string_view::npos) {
  long count = 0;
  for (std::size_t i = 0; i < text.size() && i < until; ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    else if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ++i;
    ++count;
  }
  return count;
}

// The line (from 1) of the field's text at which `selected` starts, or 0 when the field does
// not hold it.
int LineOf(IHostTextRange& field, IHostTextRange& selected) {
  if (field.inRange(selected) != true) return 0;
  const std::u16string text = field.get_text().value_or(u"");
  const long length = Characters(text);
  const long selected_length = Characters(selected.get_text().value_or(u""));
  // The shortest stretch from the field's start that holds the selection ends where it ends.
  long low = 0;
  long high = length;
  while (low < high) {
    const long middle = (low + high) / 2;
    auto probe = field.duplicate();
    if (!probe) return 0;
    probe->move(document::kUnitCharacter, 0);
    probe->moveEnd(document::kUnitCharacter, middle);
    if (probe->inRange(selected) == true) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  const long start = low - selected_length;
  int line = 1;
  long position = 0;
  for (std::size_t i = 0; i < text.size() && position < start; ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      ++line;
      ++i;
    } else if (text[i] == u'\n' || text[i] == u'\r') {
      ++line;
    } else if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) {
      ++i;
    }
    ++position;
  }
  return line;
}

}  // namespace

CReportAnswerer::CReportAnswerer(std::vector<CPageDocuments::CEntry> documents, std::ostream& out,
                                 std::ostream& err)
    : documents_(std::move(documents)), last_(documents_.size()), out_(out), err_(err) {}

int CReportAnswerer::ShowMessageBox(const platform::MessageBoxRequest& request) {
  const platform::MessageIcon icon = platform::IconOf(request.type);
  if (icon == platform::MessageIcon::Error || icon == platform::MessageIcon::Warning) {
    err_ << request.caption << ": " << platform::AnsiToUtf8(request.text) << "\n";
  }
  const std::vector<int> buttons = platform::ButtonsOf(request.type);
  for (int button : buttons) {
    if (button == platform::IDYES || button == platform::IDOK) return button;
  }
  return buttons.empty() ? platform::IDOK : buttons.front();
}

std::string CReportAnswerer::Where(std::u16string_view word) {
  // Each document keeps its own selection: the word asked about is selected in the document
  // whose selection is that word and moved since the last question.
  std::string fallback;
  for (std::size_t index = 0; index < documents_.size(); ++index) {
    const auto& entry = documents_[index];
    auto selection = entry.document->get_selection();
    if (!selection || selection->get_type() != u"Text") continue;
    auto selected = selection->createRange();
    if (!selected || selected->get_text() != word) continue;
    std::string where = Locate(entry, *selected);
    if (last_[index] != where) {
      last_[index] = where;
      return where;
    }
    if (fallback.empty()) fallback = where;
  }
  return fallback.empty() ? "?" : fallback;
}

std::string CReportAnswerer::Locate(const CPageDocuments::CEntry& entry, IHostTextRange& selected) {
  std::vector<CField> fields;
  if (auto body = entry.document->get_body()) {
    const auto mode = entry.document->get_designMode();
    const auto editable = body->getAttribute(u"ContentEditable", 0);
    if ((mode && platform::AnsiEqualNoCase(platform::Utf16ToAnsi(*mode), "on")) ||
        (editable && editable->ToString() == u"true")) {
      if (auto whole = body->QueryBodyElement() ? body->QueryBodyElement()->createTextRange() : nullptr) {
        fields.push_back({"body", whole});
      }
    } else {
      CollectFields(*body, *body, fields, 0);
    }
  }
  for (const CField& field : fields) {
    const int line = LineOf(*field.range, selected);
    if (line > 0) return entry.label + ": " + field.label + ": line " + std::to_string(line);
  }
  return entry.label + ": ?";
}

int CReportAnswerer::RunDialog(platform::ModalDialog& dialog, platform::WindowHandle) {
  auto* validator = dynamic_cast<ui::CSpellValidatorDlg*>(&dialog);
  if (validator == nullptr) return platform::IDCANCEL;
  // The first suggestions, as the dialog would show them at the top of its list.
  constexpr std::size_t kShown = 10;
  const std::vector<std::string>& all = validator->GetSuggestions();
  std::string suggestions;
  for (std::size_t i = 0; i < all.size() && i < kShown; ++i) {
    suggestions += (i == 0 ? "" : ", ") + platform::AnsiToUtf8(all[i]);
  }
  if (all.size() > kShown) suggestions += ", ...";
  out_ << Where(platform::AnsiToUtf16(validator->GetWord())) << ": " << platform::AnsiToUtf8(validator->GetWord()) << ": "
       << (suggestions.empty() ? "no suggestions" : suggestions) << "\n";
  ++reported_;
  return ui::CSpellValidatorDlg::kIgnore;
}

}  // namespace scrivla::app
