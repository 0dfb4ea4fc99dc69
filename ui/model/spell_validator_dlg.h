#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modal.h"
#include "settings/spell_options.h"

namespace scrivla::ui {

// The Not in Dictionary dialog, as data: what the session gives it before each showing, what
// a front end shows and changes while it is up, and what the session reads back afterwards.
// One object serves a whole check run; it is shown once per unknown word by DoModal, which
// runs it through the modal seam (platform::RunModalDialog) with the kind "validator". Every
// front end (Qt, the terminal, the scripted answerer of tests) finds it by that kind, reads
// the getters, changes it only through the front-end operations below, and returns the id of
// the button that ended it.
//
// The dialog borrows the settings record (the session's, which outlives every showing): it
// reads the language for the caption, the online dictionary for the lookup link and the
// saved placement, and writes the placement back, and saves it, at every close. Used on one thread.
class CSpellValidatorDlg : public platform::ModalDialog {
 public:
  // The results: the id of the button that ended the dialog.
  static constexpr int kIgnore = 248;
  static constexpr int kIgnoreAll = 247;
  static constexpr int kChange = 225;  // the default button
  static constexpr int kChangeAll = 224;
  static constexpr int kAdd = 220;
  static constexpr int kOptions = 269;
  static constexpr int kCancel = platform::IDCANCEL;  // also Escape and the close box
  // What a front end builds the dialog from: the template and its controls.
  static constexpr int kTemplateId = 103;
  static constexpr int kWordEditId = 261;
  static constexpr int kReplacementEditId = 272;
  static constexpr int kSuggestionListId = 279;
  static constexpr int kLookupLinkId = 259;
  static constexpr int kIconId = 201;
  // The string shown as the single, disabled item of an empty suggestion list.
  static constexpr int kNoSuggestionsStringId = 144;
  static constexpr std::string_view kNoSuggestionsFallback = "<No Suggestions>";

  CSpellValidatorDlg() = default;
  CSpellValidatorDlg(const CSpellValidatorDlg&) = delete;
  CSpellValidatorDlg& operator=(const CSpellValidatorDlg&) = delete;
  ~CSpellValidatorDlg() override;

  std::string_view Kind() const override { return "validator"; }

  // --- The session's side ---

  // The settings record the dialog reads and writes; borrowed, may be null (then the caption
  // has no language, there is no lookup link and no placement is kept).
  void SetSettings(settings::CSpellOptions* settings) { settings_ = settings; }
  settings::CSpellOptions* GetSettings() const { return settings_; }
  // Before each showing: the unknown word and the engine's suggestions, in the engine's order.
  // The word, the suggestions and the replacement are UTF-8 (the caption, from the settings,
  // is in the code page).
  void SetWord(std::string word) { word_ = std::move(word); }
  void SetSuggestions(std::vector<std::string> suggestions) {
    suggestions_ = std::move(suggestions);
  }
  // Shows the dialog modally over `owner`: prepares the showing (the replacement is emptied,
  // the first suggestion, if any, is selected and stands in the replacement edit), runs it
  // through the modal seam, and closes it (the replacement is taken from the edit for Change
  // and Change All; the placement goes into the settings record, which saves it). Returns the id of
  // the button that ended it, or -1 when it could not be run.
  int DoModal(platform::WindowHandle owner);
  // The replacement the dialog hands back: the replacement edit's text when Change or Change
  // All ended the last showing (and IsChangeEnabled held), empty after any other result.
  const std::string& GetReplacement() const { return replacement_; }
  // The same replacement as the page is to get it: the user's own text when it was typed
  // (SetTypedReplacement); otherwise the replacement read as UTF-8. Empty when GetReplacement
  // is.
  const std::u16string& GetPageReplacement() const { return page_replacement_; }

  // --- The front end's side, while the dialog is shown ---

  const std::string& GetWord() const { return word_; }
  const std::vector<std::string>& GetSuggestions() const { return suggestions_; }
  // "Scrivla - " and the current language ("Scrivla - Deutsch").
  std::string GetCaption() const;
  // The suggestion list's items as shown: the suggestions, or, when there are none, the single
  // item "<No Suggestions>" (string 144) in a disabled list.
  std::vector<std::string> GetListItems() const;
  bool IsListEnabled() const { return !suggestions_.empty(); }
  // The selected suggestion's index, or -1 when none is selected.
  int GetSelection() const { return selection_; }
  // The user selected the suggestion `index` (-1, or an index outside the suggestions, for
  // none). A selection puts the suggestion into the replacement edit, replacing what was typed
  // there, and shows the lookup link aimed at the online dictionary's URL followed directly by
  // the suggestion, unescaped; no selection hides the link.
  void SelectSuggestion(int index);
  // The replacement edit's text. Typing replaces it; Change and Change All are enabled exactly
  // while it is not empty. The selection is left as it is.
  const std::string& GetReplacementText() const { return replacement_text_; }
  void SetReplacementText(std::string text) {
    replacement_text_ = std::move(text);
    typed_.reset();
  }
  // What the user typed into the edit, whole: its UTF-8 form becomes the replacement text the
  // engine sees, and the text itself is what the page gets on Change or Change All.
  void SetTypedReplacement(std::u16string text);
  // A replacement holding a NUL is no text for a page: Change and Change All stay disabled,
  // and a showing ended with either hands back no replacement.
  bool IsChangeEnabled() const {
    return !replacement_text_.empty() && replacement_text_.find('\0') == std::string::npos;
  }
  bool IsLookupLinkShown() const { return selection_ >= 0; }
  // The link's target while it is shown. Empty while it is hidden, and when no online
  // dictionary with a URL is chosen: then the link opens nothing.
  const std::string& GetLookupTarget() const { return lookup_target_; }

  // Where to put the window of a dialog of `width` x `height`: nullopt to centre it over its
  // owner within the work area (no placement is known); otherwise the saved placement with its
  // top-left corner kept and its normal rectangle sized to the dialog (the dialog's size is
  // never taken from the saved placement).
  std::optional<settings::WindowPlacement> GetPlacementToApply(int width, int height) const;
  // The window's placement as the front end last saw it; the close writes it into the settings
  // record and has the store save it. A front end with a window reports it at least when the dialog
  // closes; one without (the terminal, the scripted answerer) reports nothing, and the record keeps
  // its placement.
  void SetCurrentPlacement(const settings::WindowPlacement& placement) {
    current_placement_ = placement;
  }

 private:
  void BeginShowing();
  void EndShowing(int result);

  settings::CSpellOptions* settings_ = nullptr;
  std::string word_;
  std::string replacement_;
  std::u16string page_replacement_;
  std::vector<std::string> suggestions_;
  // The state of one showing.
  std::string replacement_text_;
  // The text typed last, while replacement_text_ is its code-page form.
  std::optional<std::u16string> typed_;
  int selection_ = -1;
  std::string lookup_target_;
  std::optional<settings::WindowPlacement> current_placement_;
};

}  // namespace scrivla::ui
