#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/spell_checker_a.h"
#include "checker/spell_result.h"
#include "platform/modal.h"

namespace scrivla::engine {
class CSpellEngineASpell;
}
namespace scrivla::settings {
class CSpellOptions;
}
namespace scrivla::ui {
class CSpellValidatorDlg;
}

namespace scrivla::checker {

// The session of one scripted call: it chooses and loads the settings store, opens the
// engine, creates the validator dialog, and serves the document code through CSpellCheckerA.
//
// Ownership: the session holds the settings record, the engine and the validator dialog
// object, each with an owned flag. An owned object is deleted exactly once: when it is
// replaced, when the session drops it, or when the session ends. An owned object handed to a
// setter belongs to the session from the call on, also when the setter refuses it (it is then
// deleted at once). The engine and the validator are only ever set while a settings record is,
// and both always use the session's record. The session ends by dropping the engine, the
// validator and the settings record, in that order (the record's store may write the dialog's
// placement when it goes).
//
// An owned engine that the session drops is recycled rather than deleted (see
// CSpellEngineASpell::Recycle): the process keeps one, and the next session's Initialize takes
// it, so that many checks in one process read the dictionary once.
//
// Suggestions: the session's engine asks the session for a reported word's suggestions, and
// the session computes them once per word for the check (they are the same for every
// occurrence while the dictionaries stay as they are): Add, Change All, the options sheet's
// OK, a new record and a new engine forget them, and so does any change of the speller's state
// (CSpellEngineASpell::SpellerState). They go with a recycled engine to the next session,
// which uses them while the speller is in the same state. At most kCachedWords words are
// kept; then the session starts over, so that a text of only different words costs no more
// memory.
//
// States: empty (constructed) -> ready (Initialize succeeded) -> destroyed. A session whose
// Initialize failed holds nothing and is only destroyed. Used on one thread.
class CSpellChecker final : public CSpellCheckerA {
 public:
  CSpellChecker() = default;
  ~CSpellChecker() override;

  static constexpr std::size_t kCachedWords = 1024;

  // Chooses the settings store and loads it, then SetOptions, SetEngine (a new Aspell engine)
  // and SetValidator (a new dialog object), all owned; `parent` becomes the owner of the
  // session's windows. False when the engine cannot be opened (the engine has told the user)
  // or a piece cannot be set; the session then holds nothing. Shows nothing itself.
  bool Initialize(platform::WindowHandle parent);

  void SetText(const std::string& text) override;
  int ProcessNextLine() override;
  CSpellResult GetNextMisspelling() override;
  // Gives the validator the result's word and suggestions, then RunValidator.
  int ValidateWord(CSpellResult result, std::string& replacement) override;
  // The user's text of the last Change or Change All for a kind-1 result, of the Change All
  // that made a kind-2 result's replacement; else the replacement read as UTF-8.
  std::u16string PageTextOf(const CSpellResult& result,
                            const std::string& replacement) const override;

  // Shows the validator for the word it holds and carries out the decision:
  //   Cancel       -> replacement emptied, kCancel
  //   Add          -> the word goes into the default custom dictionary and the engine, kGoOn
  //   Change All   -> the engine changes the word everywhere from now on; replacement := the
  //                   dialog's replacement, kGoOn
  //   Change       -> replacement := the dialog's replacement, kGoOn
  //   Ignore All   -> the engine ignores the word from now on, kGoOn
  //   Options...   -> the options sheet; after OK kRestart, after Cancel the same word again;
  //                   after OK with settings the engine cannot open (it has told the user
  //                   why), kCancel: nothing more could be checked
  //   Ignore, a dialog that cannot be run (-1), anything else -> kGoOn
  int RunValidator(const CSpellResult& result, std::string& replacement);
  // Runs the options sheet on the session's record over `parent` (else the session's parent
  // window, else the active window). After OK the record is saved and the engine reopened with
  // it, and the result is true; false after Cancel (the record is unchanged), when the sheet
  // cannot be run, and when there is no settings record.
  bool RunOptionsSheet(platform::WindowHandle parent);

  // Replaces the settings record. With an engine, the engine is opened on the new record
  // first; when that fails it is opened on the old one again, the old record stays, and the
  // result is false. The validator is pointed at the record that stays. Null drops the engine,
  // the validator and the record, in that order, and gives true.
  bool SetOptions(settings::CSpellOptions* settings, bool owned);
  // Replaces the engine (the current one is dropped first). False, keeping no engine, without a
  // settings record, with a null engine, or when the engine cannot be opened on the record.
  bool SetEngine(engine::CSpellEngineASpell* engine, bool owned);
  // Replaces the validator dialog object (the current one is dropped first) and points it at
  // the settings record. False, keeping none, without a record or with a null dialog.
  bool SetValidator(ui::CSpellValidatorDlg* validator, bool owned);

  settings::CSpellOptions* GetOptions() const { return settings_; }
  engine::CSpellEngineASpell* GetEngine() const { return engine_; }
  ui::CSpellValidatorDlg* GetValidator() const { return validator_; }
  platform::WindowHandle GetParentWindow() const { return parent_; }

 private:
  // The engine's suggestions for `word`, from the check's memory when it has them.
  std::optional<std::vector<std::string>> SuggestionsOf(std::string_view word);
  void DropEngine();
  void DropValidator();
  void DropSettings();

  engine::CSpellEngineASpell* engine_ = nullptr;
  bool engine_owned_ = false;
  ui::CSpellValidatorDlg* validator_ = nullptr;
  bool validator_owned_ = false;
  settings::CSpellOptions* settings_ = nullptr;
  bool settings_owned_ = false;
  platform::WindowHandle parent_ = platform::kNoWindow;
  // The user's own text of the last answer and of each Change All (by the word, lowered, and
  // the replacement the engine keeps), for PageTextOf.
  std::string last_replacement_;
  std::u16string last_page_text_;
  std::map<std::pair<std::string, std::string>, std::u16string> change_all_page_texts_;
  // The suggestions of the words reported in this check, by the word as it stands in the text,
  // and the engine's speller state they were computed in.
  std::unordered_map<std::string, std::vector<std::string>> suggestions_;
  std::uint64_t suggestions_state_ = 0;
};

}  // namespace scrivla::checker
