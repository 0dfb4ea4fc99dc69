#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace scrivla::platform {
class ScopedEnvironmentVariable;
}
namespace scrivla::settings {
class CSpellOptions;
}

namespace scrivla::app {

// The checking language of one run: `scrivla check --lang NAME` and `scrivla languages`.
//
// The catalogue is the settings store's, loaded as a session loads it: the installation's
// languages and every dictionary found on the machine (docs/cli.md, "Languages").

// Adds "--lang NAME" to the check subcommand.
void AddLanguageOption(CLI::App& check, std::string& language);
// Adds the "languages" subcommand.
CLI::App* AddLanguagesCommand(CLI::App& app);

// Prints the catalogue: each language with its dictionaries and where each lies, the current
// language marked. Returns an exit code (0, or 2 when there is no language at all).
int ListLanguages(std::ostream& out, std::ostream& err);

// Puts the language that `text` names (a catalogue name, or a dictionary code such as "fr"
// or "de_DE") in force for the component's sessions while the object lives, without saving
// it. A text that names nothing known is told on `err`, with the languages there are, and
// leaves everything as it was.
class CLanguageForOneRun {
 public:
  CLanguageForOneRun();
  ~CLanguageForOneRun();
  CLanguageForOneRun(const CLanguageForOneRun&) = delete;
  CLanguageForOneRun& operator=(const CLanguageForOneRun&) = delete;

  bool Choose(const std::string& text, std::ostream& err);

 private:
  std::unique_ptr<platform::ScopedEnvironmentVariable> variable_;
};

// The interface language of the command's own texts while the object lives: the user's settings
// loaded as a session loads them (after a language of --lang was put in force), so that the
// strings this process loads from its resource source (the terminal's, the report's summary)
// speak the language the component's dialogs speak. What loading has to say (a damaged or
// unreadable settings file) goes to the answerer in force: the registry says it once per
// process, so this first reading is where the command's run hears of it.
class CInterfaceLanguage {
 public:
  CInterfaceLanguage();
  ~CInterfaceLanguage();
  CInterfaceLanguage(const CInterfaceLanguage&) = delete;
  CInterfaceLanguage& operator=(const CInterfaceLanguage&) = delete;

  // What stops a check in the current language before it starts: the language names
  // dictionaries and none is installed. The message names the language, the folders searched
  // and the Debian package (in the code page); empty when the language can be opened.
  std::string MissingDictionary() const;

 private:
  std::unique_ptr<settings::CSpellOptions> store_;
};

}  // namespace scrivla::app
