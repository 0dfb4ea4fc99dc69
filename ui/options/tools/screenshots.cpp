// scrivla-screenshots: renders the pictures of the README and docs/options.md from the real
// dialogs, on the offscreen platform unless QT_QPA_PLATFORM names another:
//   validator.png              the Not in Dictionary dialog for a misspelt word
//   options-about.png, options-general.png, options-dictionaries.png, options-others.png
//                              the options sheet on each of its pages
//   validator-de.png, options-*-de.png
//                              the same in German, from the German resource library (which
//                              lies beside this program in the build)
// Usage: scrivla-screenshots [OUTPUT_FOLDER]   (default: docs/images)
//
// The dialogs run through the modal seam with the Qt front end's presenters, exactly as a check
// shows them, over settings kept in a temporary folder: the user's own settings, hives and menu
// entries are never read or touched.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "lookup/browser_menu.h"
#include "platform/modal.h"
#include "settings/spell_options_registry.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/options/spell_options_dictionary_page.h"
#include "ui/options/spell_options_sheet.h"
#include "ui/qt/modal_front_end.h"
#include "ui/qt/qt_modal_answerer.h"

namespace {

using namespace scrivla;

bool WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Runs `show` (which runs a modal window) and hands the window to `shoot` once it is up; `shoot`
// saves its pictures and closes the window. False when no window came up or a picture could
// not be saved.
bool WhileShown(const std::function<void()>& show, const std::function<bool(QWidget&)>& shoot) {
  bool shown = false;
  bool saved = false;
  auto poll = std::make_shared<std::function<void(int)>>();
  *poll = [&, poll](int turns_left) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
      shown = true;
      saved = shoot(*modal);
      return;
    }
    if (turns_left > 0) QTimer::singleShot(0, [poll, turns_left] { (*poll)(turns_left - 1); });
  };
  QTimer::singleShot(0, [poll] { (*poll)(1000); });
  show();
  return shown && saved;
}

bool Save(QWidget& window, const QString& path) {
  QApplication::processEvents();
  const bool saved = window.grab().save(path);
  std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "cannot write",
               qPrintable(path));
  return saved;
}

// The validator for `word` and the sheet on each page, into OUTPUT/<name><suffix>.png.
bool ShootTheDialogs(settings::CSpellOptions& store, const QString& output, const QString& suffix,
                     const std::string& word, std::vector<std::string> suggestions) {
  bool ok = true;
  ui::CSpellValidatorDlg validator;
  validator.SetSettings(&store);
  validator.SetWord(word);
  validator.SetSuggestions(std::move(suggestions));
  ok = WhileShown([&] { validator.DoModal(platform::kNoWindow); },
                  [&](QWidget& window) {
                    const bool saved = Save(window, output + "/validator" + suffix + ".png");
                    window.close();
                    return saved;
                  }) &&
       ok;

  ui::CSpellOptionsDlg options(store);
  ok = WhileShown(
           [&] { options.DoModal(platform::kNoWindow); },
           [&](QWidget& window) {
             auto* sheet = qobject_cast<ui::options::CSpellOptionsSheet*>(&window);
             if (sheet == nullptr) return false;
             const char* names[] = {"about", "general", "dictionaries", "others"};
             bool saved = true;
             for (int page = 0; page < sheet->PageCount(); ++page) {
               sheet->SetCurrentPage(page);
               if (page == ui::CSpellOptionsDlg::kDictionaryPage) {
                 // With a dictionary chosen, as a user would look at it.
                 auto* dictionaries = sheet->PageAs<ui::options::CSpellOptionsDictionaryPage>(page);
                 QListWidget* list = dictionaries->DictionaryList().list();
                 if (list != nullptr && list->count() > 1) list->setCurrentRow(1);
               }
               saved = Save(*sheet, output + "/options-" + names[page] + suffix + ".png") && saved;
             }
             sheet->reject();
             return saved;
           }) &&
       ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString output =
      QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/images"))
          .absolutePath();
  if (!QDir().mkpath(output)) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(output));
    return 1;
  }

  // Everything the dialogs read and write lives in a temporary folder.
  QTemporaryDir temporary;
  if (!temporary.isValid()) return 1;
  const QString root = temporary.path();
  qputenv("SCRIVLA_REGISTRY_DIR", (root + "/registry").toLocal8Bit());
  qputenv("SCRIVLA_USER_DATA_DIR", (root + "/appdata").toLocal8Bit());
  qputenv("SCRIVLA_INSTALL_DIR", (root + "/install").toLocal8Bit());
  qputenv("SCRIVLA_OPEN_COMMAND", "none");
  QDir().mkpath(root + "/install");
  QDir().mkpath(root + "/registry");
  // A new installation as a user first meets it: the build's German resource library and its
  // dictionaries (so that every language is there), and the build's machine-wide settings.
  const QString bin = QCoreApplication::applicationDirPath();
  QFile::copy(bin + "/ScrivlaDEU.so", root + "/install/ScrivlaDEU.so");
  QFile::link(bin + "/data", root + "/install/data");
  if (!QFile::copy(bin + "/registry/machine.reg", root + "/registry/machine.reg")) {
    std::fprintf(stderr, "cannot copy %s\n", qPrintable(bin + "/registry/machine.reg"));
    return 1;
  }

  auto answerer = std::make_shared<ui::qt::CQtModalAnswerer>();
  ui::qt::RegisterQtPresenters(*answerer);
  ui::options::RegisterQtPresenters(*answerer);
  platform::SetModalAnswerer(answerer);

  bool ok = true;
  {
    settings::CSpellOptionsRegistry store;
    store.Load();
    const QString user = QString::fromStdString(store.GetUserFolder());
    store.CustomDics.clear();
    for (const char* name : {"CUSTOM", "medical", "work"}) {
      const QString path = user + "/" + name + ".dic";
      ok = WriteText(path, "colour\r\n") && ok;
      store.CustomDics[name] = path.toStdString();
    }
    store.selectedCustom = {"CUSTOM", "medical"};
    store.SetLanguage("English (US)");
    store.GetOnlineDicNames();  // the user's own list, from the machine's
    lookup::ShowCheckSpellingMenu(store, lookup::kShowMenu);
    lookup::ShowOptionsMenu(store, lookup::kShowMenu);

    ok = ShootTheDialogs(store, output, "", "recieve",
                         {"receive", "relieve", "receiver", "reprieve", "recede"}) &&
         ok;
    // The German resource library, as the language Deutsch chooses it.
    store.SetLanguage("Deutsch");
    ok = ShootTheDialogs(store, output, "-de", "Fahrad",
                         {"Fahrrad", "Fahrrads", "Fahrrades", "Fahrer", "Farad"}) &&
         ok;
  }
  platform::SetModalAnswerer(nullptr);
  return ok ? 0 : 1;
}
