/*
 * Answers the dialogs and message boxes of a check without a user and writes what they held as
 * records. RunDialog takes the word from the validator dialog, asks CWordLocator where it stands,
 * writes a record in the chosen format and answers kIgnore. The locator recognises the word by the
 * selection in the documents, collects a document's fields when its first word comes up, and
 * counts lines on from the previous word. Errors and warnings go to the error stream through a set
 * of told texts that the whole process shares.
 */
#include "app/report_answerer.h"

#include <cstdio>
#include <limits>
#include <mutex>
#include <ostream>
#include <set>

#include "document/host/host_document.h"
#include "platform/text.h"
#include "ui/model/left_out_notice.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::app {
namespace {

using document::IHostElement;
using document::IHostTextRange;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Empty for a missing attribute and for a value that is not a string, just as for an empty string.
std::string Attribute(IHostElement& element, std::u16string_view name) {
  const auto value = element.getAttribute(name, 0);
  const std::u16string* text = value ? value->AsString() : nullptr;
  return text != nullptr ? platform::Utf16ToUtf8(*text) : std::string();
}

// The walker's rule: an element the browser edits ("true" or "plaintext-only").
bool IsEditable(IHostElement& element) {
  const auto editable = element.getAttribute(u"ContentEditable", 0);
  const auto text = editable ? editable->ToString() : std::nullopt;
  return text && (*text == u"true" || *text == u"plaintext-only");
}

// "tag#id", else "tag[name=name]", else "tag"; the id or name quoted when it needs it.
std::string LabelOf(IHostElement& element) {
  std::string tag = platform::Utf16ToUtf8(element.get_tagName().value_or(u"?"));
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string id = Attribute(element, u"id");
  if (!id.empty()) return tag + "#" + QuotedLabel(id);
  const std::string name = Attribute(element, u"name");
  if (!name.empty()) return tag + "[name=" + QuotedLabel(name) + "]";
  return tag;
}

// A range over the element's text: its own text for a text input or text area, its stretch of
// the body's text for any other element. Null for inputs whose text is never checked.
std::shared_ptr<IHostTextRange> RangeOf(IHostElement& element, IHostElement* body) {
  // An input is settled by its type alone: one that takes no text gives null and does not fall
  // through to the body's range.
  if (auto input = element.QueryInputElement()) {
    return document::IsTextEntryType(input->get_type()) ? input->createTextRange() : nullptr;
  }
  if (auto area = element.QueryTextAreaElement()) return area->createTextRange();
  auto body_element = body != nullptr ? body->QueryBodyElement() : nullptr;
  auto whole = body_element ? body_element->createTextRange() : nullptr;
  // Narrows the new body range to the element; when that fails the range still covers the whole
  // body, so null is given instead.
  return whole && whole->moveToElementText(element) ? whole : nullptr;
}

// Characters as ranges count them: a CR LF pair and a surrogate pair are one each.
long Characters(std::u16string_view text) {
  long count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone CR or LF counts as one, so "a\r\nb" has four units but three characters. Offsets
    // worked out from this count must agree with the steps of the ranges.
    const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
    const bool surrogates = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size();
    if (crlf || surrogates) ++i;
    ++count;
  }
  return count;
}

bool SamePlace(IHostTextRange& a, IHostTextRange& b) {
  // Two ranges that each lie within the other have the same start and the same end.
  return a.inRange(b) == true && b.inRange(a) == true;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: bytes of a multibyte UTF-8 character would be
        // negative there, pass as below 0x20 and be escaped one by one. As it is they are copied
        // unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04x",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

struct ToldBoxes {
  std::mutex mutex;
  std::set<std::string, std::less<>> texts;
};

// Built on the first call and kept until the process ends, so all answerers share one set. Callers
// take the mutex before touching the texts.
ToldBoxes& Told() {
  static ToldBoxes told;
  return told;
}

}  // namespace

void TellBox(std::ostream& err, std::string_view caption, std::string_view text) {
  {
    // The lock covers only the set; it is released before the line is written.
    ToldBoxes& told = Told();
    const std::lock_guard<std::mutex> lock(told.mutex);
    // Only the text is the key: the same text under another caption is not told again.
    if (!told.texts.emplace(text).second) return;
  }
  err << platform::AnsiToLocale(caption) << ": " << platform::AnsiToLocale(text) << "\n";
}

// A text told before this call is written again the next time it comes up.
void ForgetToldBoxes() {
  ToldBoxes& told = Told();
  const std::lock_guard<std::mutex> lock(told.mutex);
  told.texts.clear();
}

std::string QuotedLabel(std::string_view label) {
  // Quotes a label that would blur the ": " and ", " between the parts of a record: a: b becomes
  // "a: b", while page.html and C:x stay bare. The test for an empty label must come first, since
  // front and back need a character.
  bool quote = label.empty() || label.front() == ' ' || label.back() == ' ' ||
               label.find(": ") != std::string_view::npos ||
               label.find(", ") != std::string_view::npos;
  for (const char c : label) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == '\x7f') quote = true;
  }
  if (!quote) return std::string(label);
  std::string out = "\"";
  for (const char c : label) {
    if (c == '"' || c == '\\') out += '\\';
    // Control characters become two hex digits, a line feed \x0a, so that a label cannot break its
    // record over two lines.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// What the locator knows of one document.
struct CWordLocator::CState {
  struct Field {
    std::string label;
    std::shared_ptr<IHostTextRange> range;  // over the field's whole text; follows the edits
  };
  bool collected = false;
  // The fields in document order; the node of a node check first. The body, whose text holds
  // every editable division's, is asked last and on its own.
  std::vector<Field> fields;
  std::optional<Field> body;
  std::size_t cursor = 0;  // the field of the last word
  // The selection at the last question, to tell the document whose selection moved.
  std::shared_ptr<IHostTextRange> last_selection;
  // Where the last word of the field `at_field` began (kNone: none yet; fields.size(): the body).
  std::size_t at_field = kNone;
  // The offset counts characters from the field's start, line and column count from 1. The three
  // describe one spot and must change together, or the next count starts from a wrong place.
  long at_offset = 0;
  long at_line = 1;
  long at_column = 1;
};

CWordLocator::CWordLocator(std::vector<CPageDocuments::Entry> documents,
                           std::shared_ptr<document::IHostElement> node, host::CEmbeddedPage* page)
    : documents_(std::move(documents)), node_(std::move(node)), page_(page) {
  for (const auto& entry : documents_) {
    auto state = std::make_unique<CState>();
    // A selection made before the check (the page's own) is not a question.
    auto selection = entry.document ? entry.document->get_selection() : nullptr;
    if (selection && selection->get_type() == u"Text") {
      if (auto range = selection->createRange()) state->last_selection = range;
    }
    // Pushed for an entry without a document too, so that states_[i] always belongs to
    // documents_[i].
    states_.push_back(std::move(state));
  }
}

CWordLocator::~CWordLocator() = default;

// Works in three steps: the document by its selection, the field by which range holds that
// selection, then the offset, line and column inside the field. Gives nullopt only when no
// document has the word selected; a word outside every field still gets a place, with "?" as its
// field.
std::optional<WordPlace> CWordLocator::Locate(std::u16string_view word, bool with_line) {
  // Each document keeps its own selection: the word asked about is selected in the document
  // whose selection moved since the last question; failing that, one whose selection is it.
  std::size_t index = kNone;
  std::shared_ptr<IHostTextRange> selected;
  std::size_t fallback = kNone;
  std::shared_ptr<IHostTextRange> fallback_range;
  for (std::size_t i = 0; i < documents_.size() && index == kNone; ++i) {
    auto selection = documents_[i].document ? documents_[i].document->get_selection() : nullptr;
    if (!selection || selection->get_type() != u"Text") continue;
    auto range = selection->createRange();
    if (!range || range->get_text() != word) continue;
    const auto& last = states_[i]->last_selection;
    // With the same word selected in two documents, the one whose range differs from its
    // remembered one wins and ends the loop. The first unmoved match is kept in case none has
    // moved, as when the same word is asked about twice.
    if (!last || !SamePlace(*last, *range)) {
      index = i;
      selected = std::move(range);
    } else if (fallback == kNone) {
      fallback = i;
      fallback_range = std::move(range);
    }
  }
  if (index == kNone) {
    if (fallback == kNone) return std::nullopt;
    index = fallback;
    selected = std::move(fallback_range);
  }
  const CPageDocuments::Entry& entry = documents_[index];
  CState& state = *states_[index];
  // Only the chosen document's memory is renewed. Another document whose selection has moved keeps
  // its old one and still counts as moved at the next question.
  state.last_selection = selected->duplicate();

  if (!state.collected) {
    // Set before the work, so a document without a body is not tried again for each word. Elements
    // added to the page later do not become fields.
    state.collected = true;
    auto body = entry.document->get_body();
    // The node goes in first and cursor starts at 0, so its range is asked before the same
    // element's from the walk below.
    if (node_ && node_->get_document() == entry.document) {
      if (auto range = RangeOf(*node_, body.get()))
        state.fields.push_back({LabelOf(*node_), range});
    }
    const auto mode = entry.document->get_designMode();
    const bool editable_document =
        body && ((mode && platform::AnsiEqualNoCase(platform::Utf16ToAnsi(*mode), "on")) ||
                 IsEditable(*body));
    // A document that is editable as a whole is not walked: its words are reported under "body".
    if (body && !editable_document) {
      // Depth first in document order, with a stack of its own: a page nested thousands of
      // levels deep costs heap, not call stack. Editable regions (any element the browser
      // edits, as the walker takes them) are fields as a whole.
      struct Level {
        std::shared_ptr<document::IHostElementCollection> children;
        long length = 0;
        long next = 0;
      };
      std::vector<Level> stack;
      auto enter = [&stack](IHostElement& element) {
        auto children = element.get_children();
        const long length = children ? children->get_length().value_or(0) : 0;
        if (length > 0) stack.push_back({std::move(children), length, 0});
      };
      enter(*body);
      while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.length) {
          stack.pop_back();
          continue;
        }
        // The index moves on before enter is called, because its push_back may move the levels and
        // leave this reference dangling. The child is held by its own pointer.
        auto child = level.children->item(level.next++);
        if (!child) continue;
        // A field is never entered: an editable element inside an editable division belongs to the
        // outer one. An input whose text is not checked counts as a field here as well, but
        // RangeOf gives null and it is left out.
        const bool field =
            child->QueryInputElement() || child->QueryTextAreaElement() || IsEditable(*child);
        if (!field) {
          enter(*child);
        } else if (auto range = RangeOf(*child, body.get())) {
          state.fields.push_back({LabelOf(*child), range});
        }
      }
    }
    if (body && body->QueryBodyElement()) {
      if (auto whole = body->QueryBodyElement()->createTextRange())
        state.body = CState::Field{"body", whole};
    }
  }

  // From the field of the last word on, round to it; the body when no field holds the word.
  std::size_t field = kNone;
  const std::size_t count = state.fields.size();
  for (std::size_t step = 0; step < count && field == kNone; ++step) {
    // With four fields and the last word in field 2, the order is 2, 3, 0, 1. Without fields the
    // loop does not run, so there is no division by zero.
    const std::size_t i = (state.cursor + step) % count;
    if (state.fields[i].range->inRange(*selected) == true) field = i;
  }
  const CState::Field* found = nullptr;
  if (field != kNone) {
    state.cursor = field;
    found = &state.fields[field];
  } else if (state.body && state.body->range->inRange(*selected) == true) {
    // One past the last field stands for the body in at_field, so its running position is not
    // mistaken for a field's. The cursor stays where it was.
    field = count;
    found = &*state.body;
  } else {
    // No field holds the word, so line and column are mere placeholders; the place in the file can
    // still be found from the selection.
    WordPlace place{entry.label, "?", 1, 1, 0, {}, {}, {}};
    if (page_ != nullptr) place.source = page_->SourcePlaceOf(*selected);
    return place;
  }
  IHostTextRange& text = *found->range;

  // The word's offset: the shortest stretch from the field's start that holds the selection
  // ends where it ends.
  long low = 0;
  long high = 0;
  if (auto probe = text.duplicate()) {
    // A move by zero characters collapses the copy to the field's start. The end is then pushed as
    // far as it will go, and the distance it reports is the field's length.
    probe->move(document::kUnitCharacter, 0);
    high =
        probe->moveEnd(document::kUnitCharacter, std::numeric_limits<long>::max() / 2).value_or(0);
  }
  while (low < high) {
    const long middle = low + (high - low) / 2;
    auto probe = text.duplicate();
    if (!probe) break;
    probe->move(document::kUnitCharacter, 0);
    probe->moveEnd(document::kUnitCharacter, middle);
    if (probe->inRange(*selected) == true) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  // Kept from going below zero, as low can be smaller than the word when the search stopped early.
  const long offset = std::max(0L, low - Characters(word));

  // The line and column, counted on from the last word of the same field when it lay before.
  if (state.at_field != field || state.at_offset > offset) {
    // Another field, or a word before the last one, starts the count afresh from the field's
    // start. An equal offset keeps the position as it is, and the count below is skipped.
    state.at_field = field;
    state.at_offset = 0;
    state.at_line = 1;
    state.at_column = 1;
  }
  if (offset > state.at_offset) {
    auto span = text.duplicate();
    std::u16string between;
    if (span) {
      span->move(document::kUnitCharacter, state.at_offset);
      // Reads only the text between the last word and this one, so words met in order do not cost
      // a reading of the whole field each time.
      span->moveEnd(document::kUnitCharacter, offset - state.at_offset);
      between = span->get_text().value_or(u"");
    }
    for (std::size_t i = 0; i < between.size(); ++i) {
      const char16_t c = between[i];
      if (c == u'\r' || c == u'\n') {
        if (c == u'\r' && i + 1 < between.size() && between[i + 1] == u'\n') ++i;
        ++state.at_line;
        state.at_column = 1;
        continue;
      }
      // A surrogate pair takes one column, in step with Characters.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < between.size()) ++i;
      ++state.at_column;
    }
    state.at_offset = offset;
  }
  WordPlace place{entry.label, found->label, state.at_line, state.at_column, offset, {}, {}, {}};
  if (page_ != nullptr) place.source = page_->SourcePlaceOf(*selected);
  if (with_line) {
    auto read = [&text](long from, long length) {
      auto span = text.duplicate();
      if (!span || length <= 0) return std::u16string();
      span->move(document::kUnitCharacter, from);
      span->moveEnd(document::kUnitCharacter, length);
      return span->get_text().value_or(u"");
    };
    // There are column - 1 characters before the word on its line, so this never reaches into the
    // line above: at column 5 at most the four characters from offset - 4 are read.
    place.before = platform::Utf16ToUtf8(read(offset - std::min(state.at_column - 1, kLineContext),
                                              std::min(state.at_column - 1, kLineContext)));
    std::u16string after = read(offset + Characters(word), kLineContext);
    // Cuts at the first line break. Without one find_first_of gives npos, the largest value, and
    // min keeps the whole text.
    after.resize(std::min(after.size(), after.find_first_of(u"\r\n")));
    place.after = platform::Utf16ToUtf8(after);
  }
  return place;
}

// The locator notes the selections it finds at this moment as old ones, so the answerer has to be
// made before the check selects its first word.
CReportAnswerer::CReportAnswerer(std::vector<CPageDocuments::Entry> documents,
                                 std::shared_ptr<document::IHostElement> node, Format format,
                                 std::ostream& out, std::ostream& err, host::CEmbeddedPage* page)
    : locator_(std::move(documents), std::move(node), page),
      format_(format),
      out_(out),
      err_(err) {}

// Agrees to whatever is asked: the first Yes or OK among the buttons, else the first button, and
// IDOK when there is none. Boxes that are neither errors nor warnings are answered without a
// trace.
int CReportAnswerer::ShowMessageBox(const platform::MessageBoxRequest& request) {
  const platform::MessageIcon icon = platform::IconOf(request.type);
  if (icon == platform::MessageIcon::Error || icon == platform::MessageIcon::Warning) {
    TellBox(err_, request.caption, request.text);
  }
  const std::vector<int> buttons = platform::ButtonsOf(request.type);
  for (int button : buttons) {
    if (button == platform::IDYES || button == platform::IDOK) return button;
  }
  return buttons.empty() ? platform::IDOK : buttons.front();
}

// The dialog's actual class decides: a notice of parts left out gives one record for each part,
// the validator one for its word, and any other dialog is cancelled. Only words count in
// reported_.
int CReportAnswerer::RunDialog(platform::ModalDialog& dialog, platform::WindowHandle) {
  if (auto* notice = dynamic_cast<ui::CLeftOutNotice*>(&dialog)) {
    for (const ui::CLeftOutNotice::Part& part : notice->Parts()) {
      std::string record;
      if (format_ == Format::kJson) {
        // One object to a line. The key "left_out" tells these from the records of words, which
        // begin with "document".
        record = "{\"left_out\":";
        AppendJsonString(record, part.kind);
        record += ",\"frame\":";
        AppendJsonString(record, part.frame);
        record += ",\"label\":";
        AppendJsonString(record, part.label);
        record += "}\n";
      } else {
        record = "left out: " + QuotedLabel(part.kind) + ": " + QuotedLabel(part.frame) + ": " +
                 QuotedLabel(part.label) + "\n";
      }
      out_ << record;
    }
    return platform::IDOK;
  }
  auto* validator = dynamic_cast<ui::CSpellValidatorDlg*>(&dialog);
  if (validator == nullptr) return platform::IDCANCEL;
  const std::string& word = validator->GetWord();
  // The word is still reported when it cannot be located, with "?" for document and field.
  const WordPlace place = locator_.Locate(platform::Utf8ToUtf16(word))
                              .value_or(WordPlace{"?", "?", 1, 1, 0, {}, {}, {}});
  const std::vector<std::string>& all = validator->GetSuggestions();
  std::string record;
  if (format_ == Format::kJson) {
    record = "{\"document\":";
    AppendJsonString(record, place.document);
    record += ",\"field\":";
    AppendJsonString(record, place.field);
    record += ",\"line\":" + std::to_string(place.line) +
              ",\"column\":" + std::to_string(place.column) +
              ",\"offset\":" + std::to_string(place.offset) + ",\"word\":";
    AppendJsonString(record, word);
    record += ",\"suggestions\":[";
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (i > 0) record += ',';
      AppendJsonString(record, all[i]);
    }
    record += "]";
    // The file keys appear only when the page could trace the word to a source file, so a reader
    // of the records must allow for their absence.
    if (place.source) {
      record += ",\"file\":";
      AppendJsonString(record, place.source->file);
      record += ",\"file_line\":" + std::to_string(place.source->line) +
                ",\"file_column\":" + std::to_string(place.source->column);
    }
    record += "}\n";
  } else {
    // The first suggestions, as the dialog would show them at the top of its list.
    constexpr std::size_t kShown = 10;
    std::string suggestions;
    for (std::size_t i = 0; i < all.size() && i < kShown; ++i) {
      suggestions += (i == 0 ? "" : ", ") + all[i];
    }
    // Twelve suggestions show as ten and ", ..."; exactly ten have nothing after them. The JSON
    // record above carries the full list.
    if (all.size() > kShown) suggestions += ", ...";
    if (suggestions.empty()) suggestions = "no suggestions";
    if (format_ == Format::kMatcher) {
      // Without a source place, the document's label stands in for the file, and line and column
      // are then those within the field.
      record = place.source ? place.source->file + ":" + std::to_string(place.source->line) + ":" +
                                  std::to_string(place.source->column)
                            : place.document + ":" + std::to_string(place.line) + ":" +
                                  std::to_string(place.column);
      record += ": " + word + ": " + suggestions + "\n";
    } else {
      // The field is not quoted here, because LabelOf has already quoted the id or name inside it.
      record = QuotedLabel(place.document) + ": " + place.field + ": line " +
               std::to_string(place.line) + ": " + word + ": " + suggestions + "\n";
    }
  }
  out_ << record;
  ++reported_;
  return ui::CSpellValidatorDlg::kIgnore;
}

}  // namespace scrivla::app
