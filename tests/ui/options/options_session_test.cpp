// The session's options sheet is the real one once the Qt front end has this folder's
// presenter: what the user confirms there is saved and the engine reopened; Cancel saves
// nothing.

#include <filesystem>

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include "checker/spell_checker.h"
#include "settings/spell_options.h"
#include "tests/support/test_environment.h"
#include "tests/ui/qt/qt_test_support.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/options/spell_options_general_page.h"
#include "ui/options/spell_options_sheet.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::ui::options {
namespace {

using qt::testing::WhenModalShown;
using scrivla::testing::TestEnvironment;

// Both passes run on one session, Cancel first. The hive then still lacks the flag when its
// absence is checked, and the OK pass starts from the same unticked box, so one click takes the
// value from 0 to 1.
TEST(OptionsSession, RunOptionsSheetShowsTheSheetAndSavesWhatOkConfirms) {
  TestEnvironment env;
  env.WriteFile("registry/machine.reg",
                "Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                "\"Language\"=\"English (US)\"\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
                "\"English (US)\"=\"en_US.multi\"\r\n");
  auto answerer = std::make_shared<qt::CQtModalAnswerer>();
  RegisterQtPresenters(*answerer);
  platform::ScopedModalAnswerer scoped(answerer);
  checker::CSpellChecker session;
  ASSERT_TRUE(session.Initialize(platform::kNoWindow));
  const std::string hive = env.RegistryFolder() + "/user.reg";

  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    bool shown = false;
    // Set up before RunOptionsSheet, because that call returns only after the sheet has closed.
    // The locals captured by reference therefore outlive the callback. A failed assertion in here
    // leaves just the lambda, which is why shown is checked again outside.
    WhenModalShown([&](QWidget& modal) {
      auto* sheet = qobject_cast<CSpellOptionsSheet*>(&modal);
      ASSERT_NE(sheet, nullptr);
      shown = true;
      QTest::mouseClick(sheet->Tabs(), Qt::LeftButton, {},
                        sheet->Tabs()->tabRect(CSpellOptionsDlg::kGeneralPage).center());
      auto* upper = sheet->Page(CSpellOptionsDlg::kGeneralPage)->Control<QCheckBox>(253);
      QTest::mouseClick(upper, Qt::LeftButton, {}, upper->rect().center());
      QTest::mouseClick(confirm ? sheet->OkButton() : sheet->CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(session.RunOptionsSheet(platform::kNoWindow), confirm);
    EXPECT_TRUE(shown);
    EXPECT_EQ(session.GetOptions()->IgnoreUpperCase, confirm ? 1 : 0);
    // After Cancel the user hive may not exist at all. An empty text then stands in for it, the
    // search finds nothing, and the comparison with confirm (false) still holds.
    const std::string saved = std::filesystem::exists(hive) ? TestEnvironment::ReadFile(hive) : "";
    EXPECT_EQ(saved.find("\"IgnoreUpperCase\"=dword:00000001") != std::string::npos, confirm);
  }
}

}  // namespace
}  // namespace scrivla::ui::options
