#include "checker/spell_checker.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <utility>

#include "engine/spell_engine_aspell.h"
#include "platform/text.h"
#include "settings/settings_store_choice.h"
#include "settings/spell_options.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::checker {

using Dlg = ui::CSpellValidatorDlg;

namespace {

// A word as the Change All texts are keyed: composed, lowered (the page may hold it
// decomposed, and in another case).
std::string KeyOf(const std::string& word) {
  return platform::Utf8ToLower(platform::Utf8ToNfc(word));
}

// The engine of the last session that ended, recycled, with the suggestions that session
// computed: the next session takes both. Guarded, as a process may run sessions on more than
// one thread.
struct Parked {
  std::unique_ptr<engine::CSpellEngineASpell> engine;
  std::unordered_map<std::string, std::vector<std::string>> suggestions;
  std::uint64_t suggestions_state = 0;
};

struct ParkedSlot {
  std::mutex mutex;
  Parked parked;
};

ParkedSlot& Slot() {
  static ParkedSlot slot;
  return slot;
}

Parked TakeParked() {
  ParkedSlot& slot = Slot();
  const std::lock_guard<std::mutex> lock(slot.mutex);
  return std::exchange(slot.parked, Parked());
}

void Park(Parked parked) {
  parked.engine->Recycle();
  ParkedSlot& slot = Slot();
  Parked older;
  const std::lock_guard<std::mutex> lock(slot.mutex);
  older = std::exchange(slot.parked, std::move(parked));  // deleted after the lock is left
}

}  // namespace

CSpellChecker::~CSpellChecker() {
  DropEngine();
  DropValidator();
  DropSettings();
}

bool CSpellChecker::Initialize(platform::WindowHandle parent) {
  std::unique_ptr<settings::CSpellOptions> store = settings::CreateSettingsStore();
  store->Load();
  if (!SetOptions(store.release(), true)) return false;
  Parked parked = TakeParked();
  if (!parked.engine) parked.engine = std::make_unique<engine::CSpellEngineASpell>();
  if (!SetEngine(parked.engine.release(), true)) {
    SetOptions(nullptr, false);
    return false;
  }
  if (!SetValidator(new Dlg(), true)) {
    SetOptions(nullptr, false);
    return false;
  }
  // Still good while the speller is in the same state (SuggestionsOf checks it).
  suggestions_ = std::move(parked.suggestions);
  suggestions_state_ = parked.suggestions_state;
  parent_ = parent;
  return true;
}

void CSpellChecker::SetText(const std::string& text) {
  if (engine_ != nullptr) engine_->SetText(text);
}

int CSpellChecker::ProcessNextLine() {
  return engine_ != nullptr ? engine_->ProcessNextLine() : -1;
}

CSpellResult CSpellChecker::GetNextMisspelling() {
  return engine_ != nullptr ? engine_->GetNextMisspelling() : CSpellResult();
}

int CSpellChecker::ValidateWord(CSpellResult result, std::string& replacement) {
  if (validator_ != nullptr) {
    validator_->SetWord(result.GetWord());
    validator_->SetSuggestions(result.GetSuggestions());
  }
  return RunValidator(result, replacement);
}

std::u16string CSpellChecker::PageTextOf(const CSpellResult& result,
                                         const std::string& replacement) const {
  if (result.GetKind() == CSpellResult::kAutoChange) {
    auto found = change_all_page_texts_.find({KeyOf(result.GetWord()), replacement});
    if (found != change_all_page_texts_.end()) return found->second;
  } else if (!replacement.empty() && replacement == last_replacement_) {
    return last_page_text_;
  }
  return CSpellCheckerA::PageTextOf(result, replacement);
}

int CSpellChecker::RunValidator(const CSpellResult& result, std::string& replacement) {
  const platform::WindowHandle owner =
      parent_ != platform::kNoWindow ? parent_ : platform::ActiveWindow();
  // Options followed by Cancel in the sheet shows the same word again; a loop rather than a
  // nested call, so a user who keeps doing so does not deepen the stack.
  for (;;) {
    // Without a dialog the user cannot be asked: as a dialog that cannot be run.
    const int code = validator_ != nullptr ? validator_->DoModal(owner) : -1;
    switch (code) {
      case Dlg::kCancel: replacement.clear(); return kCancel;
      case Dlg::kAdd:
        if (engine_ != nullptr) engine_->AddWord(result.GetWord());
        suggestions_.clear();
        return kGoOn;
      case Dlg::kChangeAll:
        // The dialog offers Change All only with a replacement; an empty one would silently
        // turn every later occurrence into one left as it is.
        suggestions_.clear();
        if (engine_ != nullptr && !validator_->GetReplacement().empty()) {
          engine_->ChangeAll(result.GetWord(), validator_->GetReplacement());
          change_all_page_texts_[{KeyOf(result.GetWord()), validator_->GetReplacement()}] =
              validator_->GetPageReplacement();
        }
        replacement = validator_->GetReplacement();
        last_replacement_ = replacement;
        last_page_text_ = validator_->GetPageReplacement();
        return kGoOn;
      case Dlg::kChange:
        replacement = validator_->GetReplacement();
        last_replacement_ = replacement;
        last_page_text_ = validator_->GetPageReplacement();
        return kGoOn;
      case Dlg::kIgnoreAll:
        if (engine_ != nullptr) engine_->IgnoreAll(result.GetWord());
        return kGoOn;
      case Dlg::kOptions:
        if (RunOptionsSheet(owner)) {
          // Reopening told the user what failed; going on would check nothing and then call
          // the check complete.
          if (engine_ != nullptr && !engine_->IsOpen()) {
            replacement.clear();
            return kCancel;
          }
          return kRestart;
        }
        continue;
      default:  // Ignore, a dialog that could not be run, an unknown code
        return kGoOn;
    }
  }
}

bool CSpellChecker::RunOptionsSheet(platform::WindowHandle parent) {
  if (settings_ == nullptr) return false;
  ui::CSpellOptionsDlg sheet(*settings_);
  platform::WindowHandle owner = parent;
  if (owner == platform::kNoWindow) owner = parent_;
  if (owner == platform::kNoWindow) owner = platform::ActiveWindow();
  if (sheet.DoModal(owner) != platform::IDOK) return false;
  // Saved at once, whether or not the check is later cancelled.
  settings_->Save();
  suggestions_.clear();
  if (engine_ != nullptr) engine_->Open();
  return true;
}

bool CSpellChecker::SetOptions(settings::CSpellOptions* settings, bool owned) {
  if (settings == nullptr) {
    DropEngine();
    DropValidator();
    DropSettings();
    return true;
  }
  if (settings == settings_) {
    settings_owned_ = owned;
    return true;
  }
  // The engine and the dialog must never be left on a record that is about to go.
  if (engine_ != nullptr && !engine_->Init(settings)) {
    if (settings_ != nullptr) engine_->Init(settings_);
    if (validator_ != nullptr) validator_->SetSettings(settings_);
    if (owned) delete settings;
    return false;
  }
  if (validator_ != nullptr) validator_->SetSettings(settings);
  DropSettings();
  suggestions_.clear();
  settings_ = settings;
  settings_owned_ = owned;
  return true;
}

bool CSpellChecker::SetEngine(engine::CSpellEngineASpell* engine, bool owned) {
  if (settings_ == nullptr) {
    if (owned) delete engine;
    return false;
  }
  if (engine == engine_) {
    engine_ = nullptr;  // taken over below; not deleted
  } else {
    DropEngine();
  }
  if (engine == nullptr) return false;
  if (!engine->Init(settings_)) {
    if (owned) delete engine;
    return false;
  }
  engine_ = engine;
  engine_owned_ = owned;
  suggestions_.clear();
  engine_->SetSuggestionSource([this](std::string_view word) { return SuggestionsOf(word); });
  return true;
}

std::optional<std::vector<std::string>> CSpellChecker::SuggestionsOf(std::string_view word) {
  if (engine_->SpellerState() != suggestions_state_) {
    suggestions_.clear();
    suggestions_state_ = engine_->SpellerState();
  }
  const std::string key(word);
  if (auto found = suggestions_.find(key); found != suggestions_.end()) return found->second;
  std::optional<std::vector<std::string>> computed = engine_->Suggest(word);
  if (!computed) return computed;
  if (suggestions_.size() >= kCachedWords) suggestions_.clear();
  suggestions_.emplace(key, *computed);
  return computed;
}

bool CSpellChecker::SetValidator(ui::CSpellValidatorDlg* validator, bool owned) {
  if (settings_ == nullptr) {
    if (owned) delete validator;
    return false;
  }
  if (validator == validator_) {
    validator_ = nullptr;
  } else {
    DropValidator();
  }
  if (validator == nullptr) return false;
  validator->SetSettings(settings_);
  validator_ = validator;
  validator_owned_ = owned;
  return true;
}

void CSpellChecker::DropEngine() {
  if (engine_ != nullptr) engine_->SetSuggestionSource(nullptr);
  if (engine_owned_ && engine_ != nullptr) {
    Park({std::unique_ptr<engine::CSpellEngineASpell>(engine_), std::move(suggestions_),
          suggestions_state_});
  }
  engine_ = nullptr;
  suggestions_.clear();
  engine_owned_ = false;
}

void CSpellChecker::DropValidator() {
  if (validator_owned_) delete validator_;
  validator_ = nullptr;
  validator_owned_ = false;
}

void CSpellChecker::DropSettings() {
  if (settings_owned_) delete settings_;
  settings_ = nullptr;
  settings_owned_ = false;
}

}  // namespace scrivla::checker
