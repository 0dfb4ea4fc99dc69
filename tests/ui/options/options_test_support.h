#pragma once

// What the tests of the options sheet share: real stores over hives and INI files in a
// temporary folder, the Qt answerer with the sheet's presenter, snapshots of the settings record
// and of the store's files, and the user's answers to the boxes and file dialogs that come up.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/modal.h"
#include "settings/spell_options.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"
#include "ui/options/spell_options_sheet.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::ui::options::testing {

using qt::testing::WhenModalShown;
using scrivla::testing::TestEnvironment;

enum class StoreKind { kRegistry, kIni };
std::string StoreName(StoreKind kind);

// Every field of the record that the sheet may change.
struct RecordValues {
  std::int32_t SuggestMode, IgnoreUpperCase, IgnoreMixedCase, IgnoreWordsWithNumbers, IgnoreURLs,
      IgnoreUnderscore, IgnoreMarkups, CaseSensitive, rem_validator_wp;
  std::vector<std::string> selectedCustom;
  std::map<std::string, std::string> CustomDics;
  std::string Language;
  std::string OnlineDic;
  bool operator==(const RecordValues&) const = default;
};
RecordValues ValuesOf(const settings::CSpellOptions& record);
void PrintTo(const RecordValues& values, std::ostream* out);

// A box that came up: what it showed, over which widget, and the button it was answered with.
struct SeenBox {
  bool seen = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* parent = nullptr;
};

class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest();
  ~OptionsTest() override;

  // The store of `kind`, loaded. The machine-wide part offers the languages English (US),
  // English (UK) and Deutsch, and the online dictionaries Lexicon and Merriam Webster;
  // the user has nothing of their own unless a test writes it first (UserHive, UserIni).
  std::unique_ptr<settings::CSpellOptions> MakeStore(StoreKind kind = StoreKind::kRegistry);
  void UserHive(const std::string& body);  // the user hive's keys, after the file's header
  void UserIni(const std::string& text);
  // A user with settings of their own in the store of `kind`: every flag the opposite of its
  // default, SuggestMode 1, Language "English (UK)", OnlineDic "Merriam Webster", the
  // dictionaries CUSTOM (default), medical (active) and work (inactive) with their files in the
  // per-user folder, their own copy of the two online dictionaries, and both menu entries.
  void WriteUserSettings(StoreKind kind);
  // The user hive's blocks of the two menu entries.
  std::string MenuEntriesHive() const;
  // The bytes of every file the stores and the menu entries live in, by path.
  std::map<std::string, std::string> StoreFiles() const;

  // Runs the sheet over `record` as the session does, with `user` acting inside it; the code
  // that ended it.
  int RunSheet(settings::CSpellOptions& record, std::function<void(CSpellOptionsSheet&)> user,
               platform::WindowHandle owner = platform::kNoWindow);

  // Answers the next box (over `above`, when given) with `button`, once it is shown.
  static std::shared_ptr<SeenBox> AnswerBox(QMessageBox::StandardButton button,
                                            const QWidget* above = nullptr);
  // Answers the next boxes over `above`, one after the other, with `buttons`.
  static std::vector<std::shared_ptr<SeenBox>> AnswerBoxes(
      const std::vector<QMessageBox::StandardButton>& buttons, const QWidget* above);
  // Picks `path` in the next file dialog, or cancels it with an empty path. A save dialog asked
  // to replace a file is answered with `replace`; `asked` learns whether it asked.
  static void AnswerFileDialog(const std::string& path, const QWidget* above = nullptr,
                               bool replace = true, bool* asked = nullptr);

  // From now on the boxes go to a scripted user, who answers them from its queue (and
  // records them); the Qt dialogs are still shown and driven as before. The same user for
  // the rest of the test.
  std::shared_ptr<platform::ScriptedAnswerer> ScriptBoxes();

  // A file below the per-user folder (made, with `contents`); its path.
  std::string UserFile(const std::string& name, const std::string& contents = {});

  TestEnvironment env_;
  const std::string install_;
  std::shared_ptr<qt::CQtModalAnswerer> answerer_;
  std::unique_ptr<platform::ScopedModalAnswerer> scoped_answerer_;
  std::shared_ptr<platform::ScriptedAnswerer> scripted_;
  std::unique_ptr<platform::ScopedModalAnswerer> scripted_scope_;
};

// Clicks a widget with the mouse, as a person does.
void Click(QWidget* widget);

}  // namespace scrivla::ui::options::testing
