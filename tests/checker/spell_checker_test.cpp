#include "checker/spell_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/spell_engine_aspell.h"
#include "platform/modal.h"
#include "settings/settings_store_choice.h"
#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/checker/session_fixture.h"

namespace scrivla::checker {
namespace {

using testing::Dlg;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::MachineHive;
using testing::SessionFixture;

constexpr platform::WindowHandle kParent = 0x4242;

// One finding as the check loop meets it.
struct Found {
  int kind;
  std::string word;
  std::string replacement;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << "{" << found.kind << " " << found.word << " -> " << found.replacement << "}";
}

// Every finding of `text`, through the session.
std::vector<Found> Scan(CSpellCheckerA& session, const std::string& text) {
  session.SetText(text);
  std::vector<Found> found;
  while (session.ProcessNextLine() >= 0) {
    for (CSpellResult r = session.GetNextMisspelling(); r.GetKind() != CSpellResult::kLineDone;
         r = session.GetNextMisspelling()) {
      found.push_back({r.GetKind(), r.GetWord(), r.GetReplacement()});
    }
  }
  return found;
}

// The first finding of `text`, which the test then hands to ValidateWord.
CSpellResult First(CSpellCheckerA& session, const std::string& text) {
  session.SetText(text);
  session.ProcessNextLine();
  return session.GetNextMisspelling();
}

// A fresh store as the next call would load it: what was saved.
std::unique_ptr<settings::CSpellOptions> Reloaded() {
  std::unique_ptr<settings::CSpellOptions> store = settings::CreateSettingsStore();
  store->Load();
  return store;
}

class SpellCheckerTest : public SessionFixture {};

TEST_F(SpellCheckerTest, InitializeLoadsTheStoreOpensTheEngineAndMakesTheDialog) {
  Start(kParent);
  ASSERT_NE(session_.GetOptions(), nullptr);
  EXPECT_NE(dynamic_cast<settings::CSpellOptionsRegistry*>(session_.GetOptions()), nullptr);
  EXPECT_EQ(session_.GetOptions()->Language, "English (US)");  // loaded, not just made
  ASSERT_NE(session_.GetEngine(), nullptr);
  EXPECT_TRUE(session_.GetEngine()->IsOpen());
  ASSERT_NE(session_.GetValidator(), nullptr);
  EXPECT_EQ(session_.GetValidator()->GetSettings(), session_.GetOptions());
  EXPECT_EQ(session_.GetParentWindow(), kParent);
  EXPECT_THAT(answerer_->Boxes(), IsEmpty());
}

TEST_F(SpellCheckerTest, InitializeUsesTheIniStoreWhenTheMachineSaysSo) {
  const std::string default_ini =
      env_.WriteFile("default.ini",
                     "[Spell_Check_Options]\r\nLanguage=English (US)\r\nIgnoreUpperCase=1\r\n"
                     "[Languages]\r\nEnglish (US)=en_US.multi\r\n");
  env_.WriteFile(
      "registry/machine.reg",
      MachineHive("\"useINI\"=dword:00000001\r\n\"defaultINI\"=\"" + default_ini + "\"\r\n"));
  Start(kParent);
  EXPECT_NE(dynamic_cast<settings::CSpellOptionsINI*>(session_.GetOptions()), nullptr);
  EXPECT_EQ(session_.GetOptions()->IgnoreUpperCase, 1);  // read from the INI file
  EXPECT_THAT(Scan(session_, "TEH teh"), ElementsAre(Found{1, "teh", ""}));
}

TEST_F(SpellCheckerTest, InitializeFailsAndHoldsNothingWhenTheEngineCannotOpen) {
  env_.WriteFile("registry/user.reg",
                 "Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                 "\"Language\"=\"Mixed\"\r\n");
  answerer_->AnswerBox(platform::IDOK);  // the engine tells the user
  EXPECT_FALSE(session_.Initialize(kParent));
  EXPECT_EQ(session_.GetOptions(), nullptr);
  EXPECT_EQ(session_.GetEngine(), nullptr);
  EXPECT_EQ(session_.GetValidator(), nullptr);
  ASSERT_EQ(answerer_->Boxes().size(), 1u);
  EXPECT_EQ(answerer_->Boxes()[0].caption, "Scrivla");
  EXPECT_EQ(answerer_->Boxes()[0].icon(), platform::MessageIcon::Error);
}

// The decision table: what each button returns, what it puts into the replacement, and what
// becomes of the word's later occurrences. Each row has a word of its own, so that one row's
// lists and dictionary do not touch another's.
TEST_F(SpellCheckerTest, EachButtonBecomesItsDecision) {
  Start();
  struct Row {
    const char* what;
    const char* word;
    int button;
    const char* typed;        // what the user types into the replacement edit
    int code;                 // what ValidateWord returns
    const char* replacement;  // what it hands back
    int later_kind;           // the kind of a later occurrence; 0 for none
  };
  const Row rows[] = {
      {"Ignore", "teh", Dlg::kIgnore, "zzz", CSpellCheckerA::kGoOn, "", 1},
      {"Ignore All", "wrold", Dlg::kIgnoreAll, "zzz", CSpellCheckerA::kGoOn, "", 0},
      {"Change", "recieve", Dlg::kChange, "receive", CSpellCheckerA::kGoOn, "receive", 1},
      {"Change All", "becuase", Dlg::kChangeAll, "because", CSpellCheckerA::kGoOn, "because", 2},
      {"Add", "freind", Dlg::kAdd, "zzz", CSpellCheckerA::kGoOn, "", 0},
      {"Cancel", "untill", Dlg::kCancel, "until", CSpellCheckerA::kCancel, "", 1},
      {"cannot be run", "seperate", -1, "separate", CSpellCheckerA::kGoOn, "", 1},
      {"an unknown code", "occured", 12345, "occurred", CSpellCheckerA::kGoOn, "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const CSpellResult result = First(session_, std::string(row.word) + " and " + row.word);
    ASSERT_EQ(result.GetKind(), CSpellResult::kMisspelled);
    ASSERT_EQ(result.GetWord(), row.word);
    User(row.button, std::string(row.typed));
    std::string replacement = "stale";  // Cancel must empty it; others leave it to the caller
    if (row.button != Dlg::kCancel) replacement.clear();
    EXPECT_EQ(session_.ValidateWord(result, replacement), row.code);
    EXPECT_EQ(replacement, row.replacement);
    // The rest of the same line, then a new text.
    for (const std::string& text : {std::string(), std::string(row.word)}) {
      std::vector<Found> later;
      if (text.empty()) {
        for (CSpellResult r = session_.GetNextMisspelling(); r.GetKind() != CSpellResult::kLineDone;
             r = session_.GetNextMisspelling()) {
          later.push_back({r.GetKind(), r.GetWord(), r.GetReplacement()});
        }
      } else {
        later = Scan(session_, text);
      }
      if (row.later_kind == 0) {
        EXPECT_THAT(later, IsEmpty());
      } else {
        ASSERT_EQ(later.size(), 1u);
        EXPECT_EQ(later[0].kind, row.later_kind);
        EXPECT_EQ(later[0].replacement, row.later_kind == 2 ? row.replacement : "");
      }
    }
  }
  EXPECT_THAT(testing::TestEnvironment::ReadFile(env_.PerUserFolder() + "/CUSTOM.DIC"),
              HasSubstr("freind"));
  EXPECT_EQ(shown_.size(), std::size(rows));
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

// Found by the outside attack: a replacement with characters outside the code page reached the
// page as "?". The engine keeps the UTF-8 form; the page gets the user's text, for the Change
// and for the occurrences Change All changes later. A replacement with a NUL is refused.
TEST_F(SpellCheckerTest, ThePageGetsTheUsersOwnReplacement) {
  Start();
  auto typed = [this](int button, const std::u16string& text) {
    answerer_->AnswerDialog("validator", [button, text](platform::ModalDialog& dialog) {
      dynamic_cast<Dlg&>(dialog).SetTypedReplacement(text);
      return button;
    });
  };
  CSpellResult result = First(session_, "recieve");
  typed(Dlg::kChange, u"\u65E5\u672C\u0109\u20AC");
  std::string replacement;
  EXPECT_EQ(session_.ValidateWord(result, replacement), CSpellCheckerA::kGoOn);
  EXPECT_EQ(replacement, "\u65E5\u672C\u0109\u20AC");
  EXPECT_EQ(session_.PageTextOf(result, replacement), u"\u65E5\u672C\u0109\u20AC");

  result = First(session_, "becuase and becuase");
  typed(Dlg::kChangeAll, u"\u0109a");
  replacement.clear();
  EXPECT_EQ(session_.ValidateWord(result, replacement), CSpellCheckerA::kGoOn);
  EXPECT_EQ(replacement, "\u0109a");
  const CSpellResult later = session_.GetNextMisspelling();
  ASSERT_EQ(later.GetKind(), CSpellResult::kAutoChange);
  EXPECT_EQ(later.GetReplacement(), "\u0109a") << "the engine sees the UTF-8 form";
  EXPECT_EQ(session_.PageTextOf(later, later.GetReplacement()), u"\u0109a");

  result = First(session_, "untill");
  User(Dlg::kChange, std::string("until"));
  replacement.clear();
  session_.ValidateWord(result, replacement);
  EXPECT_EQ(session_.PageTextOf(result, replacement), u"until");

  result = First(session_, "occured");
  typed(Dlg::kChange, std::u16string(u"occ\0urred", 8));
  replacement.clear();
  EXPECT_EQ(session_.ValidateWord(result, replacement), CSpellCheckerA::kGoOn);
  EXPECT_EQ(replacement, "") << "a NUL is never written";
  EXPECT_THAT(answerer_->Unexpected(), IsEmpty());
}

TEST_F(SpellCheckerTest, TheDialogIsGivenTheWordAndTheSuggestionsInTheEnginesOrder) {
  Start();
  const CSpellResult result = First(session_, "teh");
  std::string replacement;
  User(Dlg::kIgnore);
  session_.ValidateWord(result, replacement);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].word, "teh");
  EXPECT_EQ(shown_[0].suggestions, result.GetSuggestions());
  EXPECT_FALSE(shown_[0].suggestions.empty());
}

// A word's suggestions are computed once for the check; what changes the dictionaries makes
// the next occurrence's suggestions computed anew, as a fresh check would show them.
TEST_F(SpellCheckerTest, SuggestionsAreTheSameForEveryOccurrenceUntilTheDictionariesChange) {
  Start();
  auto suggestions_of = [this](const std::string& text) {
    return First(session_, text).GetSuggestions();
  };
  const std::vector<std::string> first = suggestions_of("wrold");
  ASSERT_THAT(first, ::testing::Not(::testing::Contains("wrld")));
  EXPECT_EQ(suggestions_of("wrold"), first);
  std::string replacement;
  User(Dlg::kAdd);
  session_.ValidateWord(First(session_, "wrld"), replacement);
  EXPECT_THAT(suggestions_of("wrold"), ::testing::Contains("wrld"))
      << "the added word is offered, as in a new check";

  // Past the words the check keeps, the earliest are computed again, with the same result.
  for (std::size_t i = 0; i <= CSpellChecker::kCachedWords; ++i) {
    std::string word = "zq";
    for (std::size_t n = i; n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
    First(session_, word);
  }
  EXPECT_EQ(suggestions_of("wrold"), [&] {
    engine::CSpellEngineASpell fresh;
    EXPECT_TRUE(fresh.Init(session_.GetOptions()));
    return fresh.Suggest("wrold").value_or(std::vector<std::string>{"none"});
  }());
}

// The next session in the process takes the engine of the last one, and starts as a new one
// would: the decisions of the last check are gone, its added words are in the dictionary file.
TEST_F(SpellCheckerTest, ANewSessionStartsAfreshOnTheRecycledEngine) {
  {
    CSpellChecker session;
    ASSERT_TRUE(session.Initialize(kParent));
    std::string replacement;
    User(Dlg::kIgnoreAll);
    session.ValidateWord(First(session, "teh"), replacement);
    User(Dlg::kChangeAll, std::string("world"));
    session.ValidateWord(First(session, "wrold"), replacement);
    User(Dlg::kAdd);
    session.ValidateWord(First(session, "freind"), replacement);
    EXPECT_THAT(Scan(session, "teh wrold freind"), ElementsAre(Found{2, "wrold", "world"}));
  }
  CSpellChecker next;
  ASSERT_TRUE(next.Initialize(kParent));
  EXPECT_THAT(Scan(next, "teh wrold freind"),
              ElementsAre(Found{1, "teh", ""}, Found{1, "wrold", ""}));
}

TEST_F(SpellCheckerTest, OptionsThenOkSavesReopensTheEngineAndAsksForARestart) {
  Start();
  const CSpellResult result = First(session_, "TEH");
  User(Dlg::kOptions);
  Sheet(platform::IDOK, [](settings::CSpellOptions& record) { record.IgnoreUpperCase = 1; });
  std::string replacement;
  EXPECT_EQ(session_.ValidateWord(result, replacement), CSpellCheckerA::kRestart);
  EXPECT_THAT(replacement, IsEmpty());
  EXPECT_THAT(answerer_->DialogsRun(), ElementsAre("validator", "options"));
  EXPECT_EQ(Reloaded()->IgnoreUpperCase, 1);      // saved at once
  EXPECT_THAT(Scan(session_, "TEH"), IsEmpty());  // the engine took the new rule
  EXPECT_THAT(Scan(session_, "teh"), ::testing::SizeIs(1));
}

TEST_F(SpellCheckerTest, OptionsThenCancelShowsTheSameWordAgain) {
  Start();
  const CSpellResult result = First(session_, "teh");
  std::string typed_over;
  User(Dlg::kOptions, "thee");
  Sheet(platform::IDCANCEL);
  User(Dlg::kChange, std::nullopt,
       [&typed_over](Dlg& dialog) { typed_over = dialog.GetReplacementText(); });
  std::string replacement;
  EXPECT_EQ(session_.ValidateWord(result, replacement), CSpellCheckerA::kGoOn);
  EXPECT_THAT(answerer_->DialogsRun(), ElementsAre("validator", "options", "validator"));
  EXPECT_THAT(WordsShown(), ElementsAre("teh", "teh"));
  // The new showing starts afresh: the first suggestion again, not what was typed before.
  EXPECT_EQ(typed_over, result.GetSuggestions().front());
  EXPECT_EQ(replacement, result.GetSuggestions().front());
  EXPECT_EQ(Reloaded()->IgnoreUpperCase, 0);  // nothing saved
}

// Reopening with settings the engine cannot open has already told the user; the check stops
// instead of going on with an engine that finds nothing and then calling the check complete.
TEST_F(SpellCheckerTest, OptionsThenOkWithSettingsTheEngineCannotOpenStopsTheCheck) {
  Start();
  const CSpellResult result = First(session_, "teh");
  User(Dlg::kOptions);
  Sheet(platform::IDOK, [](settings::CSpellOptions& record) { record.Language = "Mixed"; });
  answerer_->AnswerBox(platform::IDOK);
  std::string replacement;
  EXPECT_EQ(session_.ValidateWord(result, replacement), CSpellCheckerA::kCancel);
  ASSERT_EQ(answerer_->Boxes().size(), 1u);
  EXPECT_EQ(answerer_->Boxes()[0].icon(), platform::MessageIcon::Error);
}

TEST_F(SpellCheckerTest, TheOptionsSheetNeedsASettingsRecord) {
  checker::CSpellChecker empty;
  Sheet(platform::IDOK);
  EXPECT_FALSE(empty.RunOptionsSheet(kParent));
  EXPECT_THAT(answerer_->DialogsRun(), IsEmpty());
}

// Records the owner of every dialog and answers from a list.
class FakeOwnerAnswerer final : public platform::ModalAnswerer {
 public:
  std::vector<int> codes;
  std::vector<std::pair<std::string, platform::WindowHandle>> runs;
  int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle owner) override {
    runs.emplace_back(std::string(dialog.Kind()), owner);
    const int code = codes.empty() ? platform::IDCANCEL : codes.front();
    if (!codes.empty()) codes.erase(codes.begin());
    return code;
  }
};

TEST_F(SpellCheckerTest, DialogsAreOwnedByTheParentWindowElseTheActiveWindow) {
  auto owners = std::make_shared<FakeOwnerAnswerer>();
  {
    checker::CSpellChecker session;
    ASSERT_TRUE(session.Initialize(kParent));
    platform::ScopedModalAnswerer scoped(owners);
    owners->codes = {Dlg::kOptions, platform::IDCANCEL, Dlg::kIgnore, platform::IDCANCEL,
                     platform::IDCANCEL};
    std::string replacement;
    session.ValidateWord(First(session, "teh"), replacement);
    session.RunOptionsSheet(platform::kNoWindow);
    session.RunOptionsSheet(0x99);
  }
  {
    checker::CSpellChecker session;
    ASSERT_TRUE(session.Initialize(platform::kNoWindow));
    platform::ScopedActiveWindow browser(0x777);
    platform::ScopedModalAnswerer scoped(owners);
    owners->codes = {Dlg::kIgnore, platform::IDCANCEL};
    std::string replacement;
    session.ValidateWord(First(session, "teh"), replacement);
    session.RunOptionsSheet(platform::kNoWindow);
  }
  using Run = std::pair<std::string, platform::WindowHandle>;
  EXPECT_THAT(owners->runs,
              ElementsAre(Run{"validator", kParent}, Run{"options", kParent},
                          Run{"validator", kParent}, Run{"options", kParent}, Run{"options", 0x99},
                          Run{"validator", 0x777}, Run{"options", 0x777}));
}

// A dialog object that notes, as it goes, what the session still holds.
class WitnessDlg final : public Dlg {
 public:
  WitnessDlg(const CSpellChecker& session, std::vector<std::string>& log)
      : session_(session), log_(log) {}
  ~WitnessDlg() override {
    log_.push_back(std::string("engine ") + (session_.GetEngine() ? "held" : "gone") +
                   ", settings " + (session_.GetOptions() ? "held" : "gone"));
  }

 private:
  const CSpellChecker& session_;
  std::vector<std::string>& log_;
};

TEST_F(SpellCheckerTest, TheSessionEndsWithTheEngineThenTheDialogThenTheStore) {
  std::vector<std::string> log;
  {
    checker::CSpellChecker session;
    ASSERT_TRUE(session.Initialize(kParent));
    ASSERT_TRUE(session.SetValidator(new WitnessDlg(session, log), true));
    // The user moves the dialog; the store, which goes last, writes where it was left.
    answerer_->AnswerDialog("validator", [](platform::ModalDialog& dialog) {
      settings::WindowPlacement placement;
      placement.normal_left = 321;
      placement.normal_top = 123;
      placement.normal_right = 821;
      placement.normal_bottom = 423;
      dynamic_cast<Dlg&>(dialog).SetCurrentPlacement(placement);
      return Dlg::kIgnore;
    });
    std::string replacement;
    session.ValidateWord(First(session, "teh"), replacement);
  }
  EXPECT_THAT(log, ElementsAre("engine gone, settings held"));
  const auto saved = Reloaded();
  EXPECT_EQ(saved->validator_wp.length, 44u);
  EXPECT_EQ(saved->validator_wp.normal_left, 321);
  EXPECT_EQ(saved->validator_wp.normal_top, 123);
}

TEST_F(SpellCheckerTest, ANewRecordTheEngineCannotOpenIsRefusedAndTheOldOneKept) {
  Start();
  settings::CSpellOptions* old_record = session_.GetOptions();
  std::unique_ptr<settings::CSpellOptions> bad = Reloaded();
  bad->Language = "Mixed";
  answerer_->AnswerBox(platform::IDOK);
  EXPECT_FALSE(session_.SetOptions(bad.release(), true));  // refused, and deleted
  EXPECT_EQ(session_.GetOptions(), old_record);
  EXPECT_TRUE(session_.GetEngine()->IsOpen());
  EXPECT_EQ(session_.GetValidator()->GetSettings(), old_record);
  EXPECT_THAT(Scan(session_, "teh"), ::testing::SizeIs(1));

  std::unique_ptr<settings::CSpellOptions> good = Reloaded();
  settings::CSpellOptions* good_record = good.get();
  good->IgnoreUpperCase = 1;
  EXPECT_TRUE(session_.SetOptions(good.release(), true));  // the old one is deleted
  EXPECT_EQ(session_.GetOptions(), good_record);
  EXPECT_EQ(session_.GetValidator()->GetSettings(), good_record);
  EXPECT_THAT(Scan(session_, "TEH"), IsEmpty());
}

TEST_F(SpellCheckerTest, SettersRefuseWithoutARecordAndLentObjectsStayTheLenders) {
  {
    checker::CSpellChecker empty;
    EXPECT_FALSE(empty.SetEngine(new engine::CSpellEngineASpell(), true));  // deleted
    EXPECT_FALSE(empty.SetValidator(new Dlg(), true));
    EXPECT_EQ(empty.GetEngine(), nullptr);
    EXPECT_EQ(empty.GetValidator(), nullptr);
  }
  Dlg lent;  // outlives the session, which must not delete it
  Start();
  EXPECT_TRUE(session_.SetValidator(&lent, false));
  EXPECT_EQ(lent.GetSettings(), session_.GetOptions());
  EXPECT_FALSE(session_.SetEngine(nullptr, false));
  EXPECT_EQ(session_.GetEngine(), nullptr);
  EXPECT_TRUE(session_.SetOptions(nullptr, false));
  EXPECT_EQ(session_.GetValidator(), nullptr);
  EXPECT_EQ(session_.GetOptions(), nullptr);
  EXPECT_EQ(session_.ProcessNextLine(), -1);
}

}  // namespace
}  // namespace scrivla::checker
