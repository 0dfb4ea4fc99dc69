// The component's dialogs on the Qt front end of a host that registered its own Qt presenters,
// as the command does: the component puts its own copies in their place, so that the dialogs
// show the resource library the component's settings chose, not the host's.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include "host/embedded/embedded_page.h"
#include "document/object_model/html_object_model.h"
#include "tests/extension/component_fixture.h"
#include "ui/options/spell_options_sheet.h"
#include "ui/qt/modal_front_end.h"
#include "ui/qt/qt_modal_answerer.h"

namespace scrivla::extension::testing {
namespace {

using com::CComPtr;

// What the modal window that came up showed, before the person pressed its Cancel.
struct Shown {
  int windows = 0;
  std::string caption;
  std::string cancel;  // the text of the button "2", mnemonic marks dropped
  std::string ignore;  // the text of the button "248"
  std::string tab;     // the text of the first tab of a tab bar "tabs"
};

std::string ButtonText(QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
  return button != nullptr ? button->text().remove(QLatin1Char('&')).toStdString() : "(none)";
}

class QtPresentersTest : public ComponentTest {
 protected:
  QtPresentersTest() {
    // The host's presenters, read from the host's own resources, as the command registers
    // them when it installs the Qt front end.
    ui::qt::RegisterQtPresenters(*qt_);
    ui::options::RegisterQtPresenters(*qt_);
  }

  void ChooseLanguage(const std::string& language) {
    env_.WriteFile("registry/user.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                   "\"Language\"=\"" +
                       language + "\"\r\n");
  }

  // Runs `call` while a timer watches for the modal window: the first one that comes up is
  // looked at and cancelled through its button "2" (any later one is rejected, so that a fault
  // shows as a failure instead of a window waiting for a person).
  template <typename Call>
  Shown WhileWatching(Call call) {
    Shown shown;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      if (++shown.windows == 1) {
        shown.caption = modal->windowTitle().toStdString();
        shown.cancel = ButtonText(*modal, "2");
        shown.ignore = ButtonText(*modal, "248");
        if (auto* tabs = modal->findChild<QTabBar*>(QStringLiteral("tabs"));
            tabs != nullptr && tabs->count() > 0) {
          shown.tab = tabs->tabText(0).remove(QLatin1Char('&')).toStdString();
        }
      }
      if (auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("2"))) {
        cancel->click();
      } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
    });
    watch.start();
    call();
    watch.stop();
    return shown;
  }

  std::shared_ptr<ui::qt::CQtModalAnswerer> qt_ = std::make_shared<ui::qt::CQtModalAnswerer>();
  platform::ScopedModalAnswerer qt_in_force_{qt_};
};

TEST_F(QtPresentersTest, TheValidatorShowsTheLanguageTheComponentsSettingsChose) {
  const struct {
    const char* language;
    const char* cancel;
    const char* ignore;
  } rows[] = {
      {"Deutsch", "Abbrechen", "Ignorieren"},
      // Afterwards, so that the component's resource source is switched back as well.
      {"English (US)", "Cancel", "Ignore"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.language);
    ChooseLanguage(row.language);
    host::EmbeddedPageOptions options;
    options.open_windows_with_shell = false;
    std::shared_ptr<host::CEmbeddedPage> page = host::CEmbeddedPage::LoadHtml(
        "<html><body><textarea name=\"a\">wrold</textarea></body></html>", env_.root(), options);
    ASSERT_NE(page, nullptr);
    CComPtr<IScrivlaChecker> checker = NewChecker();
    LONG result = -1;
    const Shown shown = WhileWatching([&] {
      EXPECT_EQ(checker->CheckAllLinkedDocuments2(host::WrapHostObject(page->TopWindow()).get(), 1,
                                                  &result),
                com::S_OK);
    });
    EXPECT_EQ(result, 0) << "cancelled in the dialog";
    EXPECT_EQ(shown.windows, 1) << "the validator, and no box after it";
    EXPECT_EQ(shown.caption, "Scrivla - " + std::string(row.language));
    EXPECT_EQ(shown.cancel, row.cancel);
    EXPECT_EQ(shown.ignore, row.ignore);
  }
}

TEST_F(QtPresentersTest, TheOptionsSheetShowsTheLanguageTheComponentsSettingsChose) {
  const struct {
    const char* language;
    const char* caption;
    const char* tab;
  } rows[] = {
      {"Deutsch", "Scrivla - Optionen", "Info"},
      {"English (US)", "Scrivla - Options", "About"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.language);
    ChooseLanguage(row.language);
    CComPtr<IScrivlaChecker> checker = NewChecker();
    const Shown shown = WhileWatching([&] { EXPECT_EQ(checker->ShowOptions(nullptr), com::S_OK); });
    EXPECT_EQ(shown.windows, 1);
    EXPECT_EQ(shown.caption, row.caption);
    EXPECT_EQ(shown.tab, row.tab);
  }
}

}  // namespace
}  // namespace scrivla::extension::testing
