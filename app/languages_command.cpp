#include "app/languages_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/spell_engine_aspell.h"
#include "platform/environment.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/settings_store_choice.h"
#include "settings/spell_options.h"

namespace scrivla::app {
namespace {

// The store, loaded the way a session loads it, with whatever it has to say collected rather
// than asked: the command only reads.
class CLoadedSettings {
 public:
  CLoadedSettings()
      : answerer_(std::make_shared<platform::ScriptedAnswerer>()), scoped_(answerer_) {
    // The engine's lister is what finds the machine's dictionaries; naming it here also keeps
    // it in the program.
    settings::SetDictionaryLister(&engine::CSpellEngineASpell::ListDictionaries);
    store_ = settings::CreateSettingsStore();
    store_->Load();
  }

  settings::CSpellOptions& store() { return *store_; }

  // The errors the store showed while loading, as the command tells them.
  void TellErrors(std::ostream& err) const {
    for (const auto& box : answerer_->Boxes()) {
      if (box.icon() == platform::MessageIcon::Error) {
        err << platform::AnsiToLocale(box.caption) << ": " << platform::AnsiToLocale(box.text)
            << "\n";
      }
    }
  }

 private:
  std::shared_ptr<platform::ScriptedAnswerer> answerer_;
  platform::ScopedModalAnswerer scoped_;
  std::unique_ptr<settings::CSpellOptions> store_;
};

// A text shaped like a dictionary code ("pl", "pt_BR", "de-neu"): the language part of it,
// after which Debian names the package of its dictionaries; empty for any other text.
std::string LanguageOfCode(const std::string& text) {
  std::size_t letters = 0;
  while (letters < text.size() && text[letters] >= 'a' && text[letters] <= 'z') ++letters;
  if (letters < 2 || letters > 3) return {};
  if (letters < text.size() && text[letters] != '_' && text[letters] != '-') return {};
  return text.substr(0, letters);
}

// Characters, not bytes, for the columns: the names are shown in the locale's character set.
std::size_t Width(const std::string& ansi) { return platform::AnsiToUtf16(ansi).size(); }

std::string Where(const settings::CSpellOptions& store, const std::string& path) {
  if (path.empty()) return "missing";
  std::string folder = path;
  platform::PathRemoveFileSpec(folder);
  if (folder == platform::PathJoin(store.GetInstallFolder(), "data")) return "in the data folder";
  return "in " + folder;
}

}  // namespace

void AddLanguageOption(CLI::App& check, std::string& language) {
  check
      .add_option("--lang", language,
                  "Check in this language, for this run only (not saved): a name that "
                  "\"scrivla languages\" lists, or a dictionary code such as fr or de_DE")
      ->type_name("NAME");
}

CLI::App* AddLanguagesCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "languages",
      "List the languages to check in: the installation's and every Aspell dictionary found on "
      "this machine, with their dictionaries and whether they are there (* the current one).");
  command->footer("Exit codes: 0 done, 2 error (no language at all).");
  return command;
}

int ListLanguages(std::ostream& out, std::ostream& err) {
  CLoadedSettings loaded;
  loaded.TellErrors(err);
  settings::CSpellOptions& store = loaded.store();
  const std::vector<settings::CSpellOptions::CatalogueEntry> catalogue = store.Catalogue();
  if (catalogue.empty()) {
    err << "scrivla: no language is on offer: the installation lists none and no Aspell "
           "dictionary was found\n";
    return 2;
  }
  std::size_t name_width = 0;
  std::size_t file_width = 0;
  for (const auto& entry : catalogue) {
    name_width = std::max(name_width, Width(entry.name));
    for (const auto& [file, path] : entry.dictionaries) {
      file_width = std::max(file_width, Width(file));
    }
  }
  // A language is on offer only when the library really opens it: a dictionary that is there
  // but damaged, or made for another language's files, is shown with the library's reason.
  const std::string current = store.Language;
  auto failure_of = [&store](const settings::CSpellOptions::CatalogueEntry& entry) {
    if (!entry.Available()) return std::string();
    store.Language = entry.name;
    return platform::AnsiToLocale(engine::CSpellEngineASpell::OpenFailure(store));
  };
  for (const auto& entry : catalogue) {
    const std::string failure = failure_of(entry);
    const std::string mark = entry.name == current ? "* " : "  ";
    const std::string name = platform::AnsiToLocale(entry.name);
    const std::string name_pad(name_width - Width(entry.name), ' ');
    if (entry.dictionaries.empty()) {
      out << mark << name << name_pad << "  (no dictionary named; cannot be checked)\n";
      continue;
    }
    for (std::size_t i = 0; i < entry.dictionaries.size(); ++i) {
      const auto& [file, path] = entry.dictionaries[i];
      out << (i == 0 ? std::string(mark).append(name).append(name_pad)
                     : std::string(name_width + 2, ' '))
          << "  " << platform::AnsiToLocale(file) << std::string(file_width - Width(file), ' ')
          << "  " << platform::AnsiToLocale(Where(store, path));
      if (i + 1 == entry.dictionaries.size() && !entry.Available()) {
        out << " (this language cannot be checked)";
      } else if (i + 1 == entry.dictionaries.size() && !failure.empty()) {
        out << " (this language cannot be checked: " << failure << ")";
      }
      out << "\n";
    }
  }
  store.Language = current;
  return 0;
}

CLanguageForOneRun::CLanguageForOneRun() = default;
CLanguageForOneRun::~CLanguageForOneRun() = default;

bool CLanguageForOneRun::Choose(const std::string& text, std::ostream& err) {
  CLoadedSettings loaded;
  loaded.TellErrors(err);
  settings::CSpellOptions& store = loaded.store();
  const std::string language = store.FindLanguage(platform::Utf8ToAnsi(text));
  if (language.empty()) {
    err << "scrivla: no language is called \"" << text << "\" and no dictionary has that code; ";
    const std::vector<std::string> languages = store.GetLanguages();
    if (languages.empty()) {
      err << "there is none at all\n";
    } else {
      err << "the languages are:";
      for (std::size_t i = 0; i < languages.size(); ++i) {
        err << (i == 0 ? " " : ", ") << platform::AnsiToLocale(languages[i]);
      }
      err << " (\"scrivla languages\" shows their dictionaries)";
      if (const std::string code = LanguageOfCode(text); !code.empty()) {
        err << "; Aspell's dictionaries of \"" << code << "\" come with the Debian package aspell-"
            << code << ", where Debian has one";
      }
      err << "\n";
    }
    return false;
  }
  // The component reads the variable when its sessions load their settings; it holds UTF-8
  // like every other piece of the environment.
  variable_ = std::make_unique<platform::ScopedEnvironmentVariable>(
      std::string(settings::CSpellOptions::kLanguageOverrideVariable),
      platform::AnsiToUtf8(language));
  return true;
}

CInterfaceLanguage::CInterfaceLanguage() {
  settings::SetDictionaryLister(&engine::CSpellEngineASpell::ListDictionaries);
  store_ = settings::CreateSettingsStore();
  store_->Load();
}

CInterfaceLanguage::~CInterfaceLanguage() = default;

std::string CInterfaceLanguage::MissingDictionary() const {
  return engine::CSpellEngineASpell::MissingDictionaryMessage(*store_);
}

}  // namespace scrivla::app
