#include "ui/model/spell_validator_dlg.h"

#include <utility>

#include "platform/text.h"
#include "resources/resource_loader.h"

namespace scrivla::ui {
namespace {

std::string UrlFormOf(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return out;
}

}  // namespace

CSpellValidatorDlg::~CSpellValidatorDlg() = default;

int CSpellValidatorDlg::DoModal(platform::WindowHandle owner) {
  BeginShowing();
  const int result = platform::RunModalDialog(*this, owner);
  EndShowing(result);
  return result;
}

void CSpellValidatorDlg::SetTypedReplacement(std::u16string text) {
  replacement_text_ = platform::Utf16ToUtf8(text);
  typed_ = std::move(text);
}

void CSpellValidatorDlg::BeginShowing() {
  replacement_.clear();
  page_replacement_.clear();
  replacement_text_.clear();
  typed_.reset();
  lookup_target_.clear();
  selection_ = -1;
  current_placement_.reset();
  // The selection rule runs once, as if the user had just picked the first suggestion.
  SelectSuggestion(suggestions_.empty() ? -1 : 0);
}

void CSpellValidatorDlg::EndShowing(int result) {
  if ((result == kChange || result == kChangeAll) && IsChangeEnabled()) {
    replacement_ = replacement_text_;
    page_replacement_ = typed_ ? *typed_ : platform::Utf8ToUtf16(replacement_);
  }
  // Written at every close, so that the next showing of the run opens where this one was
  // left, and saved at once, so that the next run does too, whatever else of the process
  // holds a record of the settings.
  if (settings_ != nullptr && current_placement_) {
    settings::WindowPlacement placement = *current_placement_;
    placement.length = sizeof(settings::WindowPlacement);
    settings_->validator_wp = placement;
    settings_->SavePlacement();
  }
}

std::string CSpellValidatorDlg::GetCaption() const {
  std::string caption = "Scrivla";
  if (settings_ != nullptr) caption += " - " + settings_->Language;
  return caption;
}

std::vector<std::string> CSpellValidatorDlg::GetListItems() const {
  if (!suggestions_.empty()) return suggestions_;
  return {
      platform::AnsiToUtf8(resources::LoadString(kNoSuggestionsStringId, kNoSuggestionsFallback))};
}

void CSpellValidatorDlg::SelectSuggestion(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= suggestions_.size()) {
    selection_ = -1;
    lookup_target_.clear();
    return;
  }
  selection_ = index;
  const std::string& suggestion = suggestions_[static_cast<std::size_t>(index)];
  replacement_text_ = suggestion;
  typed_.reset();
  // The suggestion is appended as it is, without escaping: the dictionary's URL is written to
  // take the word at its end ("...?q="), and the opener gets it as one argument. Only its
  // letters beyond ASCII are written as a URL writes them (their UTF-8 bytes in %XX form):
  // the URL is a setting in the code page, which need not hold them.
  const std::string url = settings_ != nullptr ? settings_->GetOnlineDicURL() : std::string();
  lookup_target_ = url.empty() ? std::string() : url + UrlFormOf(suggestion);
}

std::optional<settings::WindowPlacement> CSpellValidatorDlg::GetPlacementToApply(int width,
                                                                                 int height) const {
  if (settings_ == nullptr || settings_->validator_wp.length == 0) return std::nullopt;
  settings::WindowPlacement placement = settings_->validator_wp;
  placement.normal_right = placement.normal_left + width;
  placement.normal_bottom = placement.normal_top + height;
  return placement;
}

}  // namespace scrivla::ui
