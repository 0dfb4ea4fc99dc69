/*
 * Builds the world in which the options sheet is tested and plays the user inside it. The
 * fixture's constructor writes the machine-wide hive and the default INI file and puts the Qt
 * answerer in charge; a test may then add user settings, load a store with MakeStore and run the
 * sheet over it. Modal windows block their caller, so each helper that answers one registers a
 * callback first and the test triggers the window afterwards. What a callback saw comes back
 * through shared records that are filled in later. ValuesOf and StoreFiles take snapshots of the
 * record and of the files on disk, for comparing before and after.
 */
#include "tests/ui/options/options_test_support.h"

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTest>

#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "ui/model/spell_options_dlg.h"

namespace scrivla::ui::options::testing {
namespace {

// Goes in front of the machine hive and of each body given to UserHive, so those texts hold key
// blocks alone.
constexpr char kHiveHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// The installation's machine-wide part: three languages, two online dictionaries.
constexpr char kMachineHive[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
    "\"English (US)\"=\"en_US.multi\"\r\n"
    "\"English (UK)\"=\"en_GB.multi\"\r\n"
    "\"Deutsch\"=\"de_DE.multi\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\OnlineDics]\r\n"
    "\"Lexicon\"=\"http://lexicon.example.org/search?q=\"\r\n"
    "\"Merriam Webster\"=\"http://www.m-w.com/cgi-bin/dictionary?va=\"\r\n";

// Offers the same languages and online dictionaries as kMachineHive, so a test can run over both
// kinds of store with the same expectations. A change to one of the two texts belongs in the other
// as well.
constexpr char kDefaultIni[] =
    "[Languages]\r\n"
    "English (US)=en_US.multi\r\n"
    "English (UK)=en_GB.multi\r\n"
    "Deutsch=de_DE.multi\r\n"
    "\r\n"
    "[OnlineDics]\r\n"
    "Lexicon=http://lexicon.example.org/search?q=\r\n"
    "Merriam Webster=http://www.m-w.com/cgi-bin/dictionary?va=\r\n";

// Runs in the constructor's initializer list to give install_ its value. It uses env_ there, so
// env_ has to stay declared before install_ in the class.
std::string MakeInstallFolder(TestEnvironment& env) {
  std::string folder = env.root() + "/install";
  env.UseInstallFolder(folder);
  return folder;
}

}  // namespace

std::string StoreName(StoreKind kind) { return kind == StoreKind::kRegistry ? "registry" : "ini"; }

// The values are matched to the fields of RecordValues by position. The first nine have the same
// type, so swapping two of them would still compile; keep this order in step with the struct.
RecordValues ValuesOf(const settings::CSpellOptions& record) {
  return RecordValues{record.SuggestMode,      record.IgnoreUpperCase,
                      record.IgnoreMixedCase,  record.IgnoreWordsWithNumbers,
                      record.IgnoreURLs,       record.IgnoreUnderscore,
                      record.IgnoreMarkups,    record.CaseSensitive,
                      record.rem_validator_wp, record.selectedCustom,
                      record.CustomDics,       record.Language,
                      record.GetOnlineDic()};
}

// GoogleTest finds this by argument lookup and uses it when a comparison of two snapshots fails.
// The seven flags are printed as one run of digits in the order written here: the settings of
// WriteUserSettings give 1110110, the zeros being IgnoreURLs and CaseSensitive.
void PrintTo(const RecordValues& values, std::ostream* out) {
  *out << "{mode " << values.SuggestMode << ", flags " << values.IgnoreUpperCase
       << values.IgnoreMixedCase << values.IgnoreWordsWithNumbers << values.IgnoreURLs
       << values.IgnoreUnderscore << values.IgnoreMarkups << values.CaseSensitive << ", remember "
       << values.rem_validator_wp << ", active [";
  for (const std::string& name : values.selectedCustom) *out << name << ";";
  *out << "], dics [";
  for (const auto& [name, path] : values.CustomDics) *out << name << "=" << path << ";";
  *out << "], language '" << values.Language << "', online '" << values.OnlineDic << "'}";
}

// The presenters are registered before the answerer is put in charge, so a sheet opened by a test
// finds its presenter in place.
OptionsTest::OptionsTest() : install_(MakeInstallFolder(env_)) {
  env_.WriteFile("registry/machine.reg", std::string(kHiveHeader) + kMachineHive);
  env_.WriteFile("install/default.ini", kDefaultIni);
  answerer_ = std::make_shared<qt::CQtModalAnswerer>();
  RegisterQtPresenters(*answerer_);
  scoped_answerer_ = std::make_unique<platform::ScopedModalAnswerer>(answerer_);
}

// The scopes end in the reverse of the order they were set up. The scripted one, if there is one,
// hands back to the Qt answerer before that one's own scope ends.
OptionsTest::~OptionsTest() {
  scripted_scope_.reset();
  scoped_answerer_.reset();
}

// Later calls return the same user, so answers may be queued at several points of a test and the
// boxes are recorded in one place.
std::shared_ptr<platform::ScriptedAnswerer> OptionsTest::ScriptBoxes() {
  // Once per test: a second scope would put the first one's predecessor back when it replaced
  // it.
  if (!scripted_) {
    scripted_ = std::make_shared<platform::ScriptedAnswerer>();
    scripted_scope_ = std::make_unique<platform::ScopedModalAnswerer>(scripted_);
  }
  return scripted_;
}

std::unique_ptr<settings::CSpellOptions> OptionsTest::MakeStore(StoreKind kind) {
  std::unique_ptr<settings::CSpellOptions> store;
  if (kind == StoreKind::kRegistry) {
    store = std::make_unique<settings::CSpellOptionsRegistry>();
  } else {
    store = std::make_unique<settings::CSpellOptionsINI>();
  }
  // The files are read here, so a test that wants settings of its own calls UserHive, UserIni or
  // WriteUserSettings before MakeStore.
  store->Load();
  return store;
}

void OptionsTest::UserHive(const std::string& body) {
  env_.WriteFile("registry/user.reg", std::string(kHiveHeader) + body);
}

void OptionsTest::UserIni(const std::string& text) {
  env_.WriteFile("appdata/Scrivla/user.ini", text);
}

// Two snapshots can be compared with == to show that nothing was written, or which file was. The
// keys are full paths, so a file created or deleted in between shows up as well as a changed one.
std::map<std::string, std::string> OptionsTest::StoreFiles() const {
  std::map<std::string, std::string> files;
  for (const std::string& folder : {env_.RegistryFolder(), install_, env_.PerUserFolder()}) {
    // The directory iterator throws for a folder that does not exist, and a user without settings
    // may have no folder yet.
    if (!std::filesystem::exists(folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      // Lock files are left out, since they are no part of the stored settings and would make
      // equal stores compare as different.
      if (!entry.is_regular_file() || entry.path().extension() == ".lock") continue;
      files[entry.path().string()] = TestEnvironment::ReadFile(entry.path().string());
    }
  }
  return files;
}

// The values contain the install folder, which differs from one temporary environment to the next,
// so the text is put together at run time. Each block ends with an empty line, so another block
// can follow directly.
std::string OptionsTest::MenuEntriesHive() const {
  return "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\MenuExt\\Check &Spelling]\r\n"
         "@=\"res://" +
         install_ +
         "/Scrivla.so/SPELLCHECK.HTM\"\r\n\r\n"
         "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\MenuExt\\&Scrivla "
         "Options]\r\n"
         "@=\"res://" +
         install_ + "/Scrivla.so/SPELLOPTION.HTM\"\r\n\r\n";
}

// Both branches describe the same user, so a loaded record should have the same values whichever
// store it came from. The active list is written differently in each: the hive has it as the
// default value of CustomDics with a semicolon at the end, the INI file as selectedCustom without
// one.
void OptionsTest::WriteUserSettings(StoreKind kind) {
  const std::string folder = env_.PerUserFolder();
  UserFile("CUSTOM.DIC", "colour\r\n");
  UserFile("medical.dic", "aorta\r\n");
  UserFile("work.dic", "kanban\r\n");
  if (kind == StoreKind::kRegistry) {
    UserHive(
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
        "\"IgnoreUpperCase\"=dword:00000001\r\n"
        "\"IgnoreMixedCase\"=dword:00000001\r\n"
        "\"IgnoreWordsWithNumbers\"=dword:00000001\r\n"
        "\"CaseSensitive\"=dword:00000000\r\n"
        "\"IgnoreURLs\"=dword:00000000\r\n"
        "\"IgnoreMarkups\"=dword:00000001\r\n"
        "\"IgnoreUnderscore\"=dword:00000001\r\n"
        "\"SuggestMode\"=dword:00000001\r\n"
        "\"Language\"=\"English (UK)\"\r\n"
        "\"OnlineDic\"=\"Merriam Webster\"\r\n"
        "\"rem_validator_wp\"=dword:00000000\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla\\CustomDics]\r\n"
        "@=\"CUSTOM;medical;\"\r\n"
        "\"CUSTOM\"=\"" +
        folder +
        "/CUSTOM.DIC\"\r\n"
        "\"medical\"=\"" +
        folder +
        "/medical.dic\"\r\n"
        "\"work\"=\"" +
        folder +
        "/work.dic\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere co\\Scrivla\\OnlineDics]\r\n"
        "\"Lexicon\"=\"http://lexicon.example.org/search?q=\"\r\n"
        "\"Merriam Webster\"=\"http://www.m-w.com/cgi-bin/dictionary?va=\"\r\n\r\n" +
        MenuEntriesHive());
  } else {
    // The menu entries are registry keys even for a user whose settings are in the INI file, so
    // this branch writes a hive too.
    UserHive(MenuEntriesHive());
    UserIni(
        "[Spell_Check_Options]\r\n"
        "IgnoreUpperCase=1\r\nIgnoreMixedCase=1\r\nIgnoreWordsWithNumbers=1\r\n"
        "CaseSensitive=0\r\nIgnoreURLs=0\r\nIgnoreMarkups=1\r\nIgnoreUnderscore=1\r\n"
        "SuggestMode=1\r\nLanguage=English (UK)\r\nOnlineDic=Merriam Webster\r\n"
        "selectedCustom=CUSTOM;medical\r\n\r\n"
        "[CustomDics]\r\n"
        "CUSTOM=" +
        folder +
        "/CUSTOM.DIC\r\n"
        "medical=" +
        folder +
        "/medical.dic\r\n"
        "work=" +
        folder +
        "/work.dic\r\n\r\n"
        "[OnlineDics]\r\n"
        "Lexicon=http://lexicon.example.org/search?q=\r\n"
        "Merriam Webster=http://www.m-w.com/cgi-bin/dictionary?va=\r\n");
  }
}

std::string OptionsTest::UserFile(const std::string& name, const std::string& contents) {
  return env_.WriteFile("appdata/Scrivla/" + name, contents);
}

// The callback is registered before DoModal, which blocks until the sheet has ended. That also
// makes it sound to capture user and shown by reference.
int OptionsTest::RunSheet(settings::CSpellOptions& record,
                          std::function<void(CSpellOptionsSheet&)> user,
                          platform::WindowHandle owner) {
  CSpellOptionsDlg dialog(record);
  bool shown = false;
  WhenModalShown([&](QWidget& modal) {
    auto* sheet = qobject_cast<CSpellOptionsSheet*>(&modal);
    if (sheet == nullptr) {
      ADD_FAILURE() << "the modal window is not the options sheet";
      return;
    }
    shown = true;
    user(*sheet);
    // A sheet left open would keep DoModal from returning and hang the whole test run. It is
    // reported as a failure and closed with IDCANCEL.
    if (sheet->isVisible()) {
      ADD_FAILURE() << "the user left the sheet open";
      sheet->done(platform::IDCANCEL);
    }
  });
  const int result = dialog.DoModal(owner);
  EXPECT_TRUE(shown) << "the sheet was not shown";
  return result;
}

namespace {

// Answers box number index and hands over to itself for the next one. With two buttons, the first
// callback registers the second, and the second calls with index 2, which returns at once and ends
// the chain. The callbacks run after this function has returned, so they hold copies of the
// vectors, and a QPointer that turns null if the widget below is destroyed meanwhile.
void AnswerNext(const std::vector<std::shared_ptr<SeenBox>>& seen,
                const std::vector<QMessageBox::StandardButton>& buttons, std::size_t index,
                const QPointer<const QWidget>& above) {
  if (index >= buttons.size()) return;
  WhenModalShown(
      [seen, buttons, index, above](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (box == nullptr) {
          ADD_FAILURE() << "the modal window is not a message box: "
                        << modal.metaObject()->className();
          return;
        }
        SeenBox& record = *seen[index];
        record.seen = true;
        record.title = box->windowTitle();
        record.text = box->text();
        record.icon = box->icon();
        record.parent = box->parentWidget();
        QAbstractButton* answer = box->button(buttons[index]);
        // The box is closed even though no button fits, as its caller would otherwise wait for an
        // answer forever. The chain stops here, so the records of the later boxes keep seen at
        // false.
        if (answer == nullptr) {
          ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
          box->done(0);
          return;
        }
        // The next callback has to be in place before the click: the click may let the code under
        // test go straight on to the next box, before click() returns.
        AnswerNext(seen, buttons, index + 1, above);
        answer->click();
      },
      above.data());
}

}  // namespace

// The records are returned empty and filled in as the boxes come up, so read them after the action
// that raises the boxes. A record whose seen is still false belongs to a box that did not appear.
// An empty list of buttons registers nothing.
std::vector<std::shared_ptr<SeenBox>> OptionsTest::AnswerBoxes(
    const std::vector<QMessageBox::StandardButton>& buttons, const QWidget* above) {
  std::vector<std::shared_ptr<SeenBox>> seen;
  for (std::size_t i = 0; i < buttons.size(); ++i) seen.push_back(std::make_shared<SeenBox>());
  AnswerNext(seen, buttons, 0, above);
  return seen;
}

std::shared_ptr<SeenBox> OptionsTest::AnswerBox(QMessageBox::StandardButton button,
                                                const QWidget* above) {
  // Shared with the callback, which runs after this function has returned and may outlast the
  // caller's copy.
  auto seen = std::make_shared<SeenBox>();
  WhenModalShown(
      [seen, button](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (box == nullptr) {
          ADD_FAILURE() << "the modal window is not a message box: "
                        << modal.metaObject()->className();
          return;
        }
        seen->seen = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->parent = box->parentWidget();
        QAbstractButton* answer = box->button(button);
        if (answer == nullptr) {
          ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
          box->done(0);
          return;
        }
        answer->click();
      },
      above);
  return seen;
}

// Call this before the click that opens the dialog. The variable behind asked must live until the
// dialog has been answered; it is written only when a path is given, so a cancelled dialog leaves
// it as it was.
void OptionsTest::AnswerFileDialog(const std::string& path, const QWidget* above, bool replace,
                                   bool* asked) {
  WhenModalShown(
      [path, replace, asked](QWidget& modal) {
        auto* files = qobject_cast<QFileDialog*>(&modal);
        if (files == nullptr) {
          ADD_FAILURE() << "the modal window is not a file dialog";
          return;
        }
        if (path.empty()) {
          files->reject();
          return;
        }
        // Works out beforehand whether the dialog will ask about replacing: it has to be a save
        // dialog, with the confirmation not switched off, and the file has to exist.
        const bool replacing = files->acceptMode() == QFileDialog::AcceptSave &&
                               !files->testOption(QFileDialog::DontConfirmOverwrite) &&
                               std::filesystem::exists(path);
        if (asked != nullptr) *asked = replacing;
        QPointer<QFileDialog> guarded(files);
        // The question comes up inside accept() below and blocks there, so its answer is
        // registered first.
        if (replacing) {
          WhenModalShown(
              [replace, guarded](QWidget& question) {
                auto* box = qobject_cast<QMessageBox*>(&question);
                if (box == nullptr) {
                  ADD_FAILURE() << "the file dialog did not ask before replacing";
                  return;
                }
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                // After No the file dialog stays open for another choice, so it is cancelled to
                // let the caller go on. The guard covers the case that the dialog is already gone.
                if (!replace && guarded != nullptr) guarded->reject();
              },
              files);
        }
        files->selectFile(QString::fromStdString(path));
        // QFileDialog declares accept() protected while QDialog has it public, hence the cast. The
        // call is virtual, so the file dialog's own version still runs, with its checks and the
        // question about replacing.
        static_cast<QDialog*>(files)->accept();  // what the Open or Save button does
      },
      above);
}

// A null widget fails the test, but the assertion leaves just this function; the caller carries on
// with its next statement.
void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace scrivla::ui::options::testing
