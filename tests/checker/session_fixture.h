#pragma once

// A session as a scripted call starts it, over the real registry store (hives in a temporary
// folder), the real engine with the build's dictionaries, and a scripted user. Shared by the
// tests of the session and of the document walk.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/spell_checker.h"
#include "platform/modal.h"
#include "settings/spell_options.h"
#include "tests/support/test_environment.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"

namespace scrivla::testing {

using Dlg = ui::CSpellValidatorDlg;

// The machine-wide part of the settings: the languages of the data folder, English chosen.
// "Mixed" joins dictionaries of two languages, which the engine cannot open.
inline std::string MachineHive(const std::string& extra_product_lines = {}) {
  return "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
         "\"Language\"=\"English (US)\"\r\n" +
         extra_product_lines +
         "\r\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
         "\"English (US)\"=\"en_US.multi\"\r\n"
         "\"Mixed\"=\"en_US.multi;de_DE.multi\"\r\n";
}

// What the scripted user saw of one showing of the validator.
struct Shown {
  std::string word;
  std::vector<std::string> suggestions;
};

class SessionFixture : public ::testing::Test {
 protected:
  SessionFixture() { env_.WriteFile("registry/machine.reg", MachineHive()); }

  // Starts the session; fails the test when it does not start.
  void Start(platform::WindowHandle parent = platform::kNoWindow) {
    ASSERT_TRUE(session_.Initialize(parent)) << Describe(answerer_->Boxes());
  }

  // The user's next answer in the validator: types `replacement` when given, lets `look`
  // examine the dialog (and the page under it), and presses `button`.
  void User(int button, const std::optional<std::string>& replacement = std::nullopt,
            const std::function<void(Dlg&)>& look = {}) {
    answerer_->AnswerDialog("validator",
                            [this, button, replacement, look](platform::ModalDialog& dialog) {
                              auto& validator = dynamic_cast<Dlg&>(dialog);
                              shown_.push_back({validator.GetWord(), validator.GetSuggestions()});
                              if (look) look(validator);
                              if (replacement) validator.SetReplacementText(*replacement);
                              return button;
                            });
  }
  // The user's next answer in the options sheet: `change` edits the record (as the pages do
  // on OK), then the sheet ends with `code`.
  void Sheet(int code, const std::function<void(settings::CSpellOptions&)>& change = {}) {
    answerer_->AnswerDialog("options", [code, change](platform::ModalDialog& dialog) {
      auto& sheet = dynamic_cast<ui::CSpellOptionsDlg&>(dialog);
      if (change) change(sheet.GetSettings());
      return code;
    });
  }

  std::vector<std::string> WordsShown() const {
    std::vector<std::string> words;
    for (const Shown& shown : shown_) words.push_back(shown.word);
    return words;
  }

  static std::string Describe(const std::vector<platform::ScriptedAnswerer::ShownBox>& boxes) {
    std::string text;
    for (const auto& box : boxes) text += "[" + box.caption + ": " + box.text + "] ";
    return text;
  }

  // Declared in this order so that the session (whose store writes into the hives when it
  // goes) ends before the answerer and the temporary folders.
  TestEnvironment env_;
  std::shared_ptr<platform::ScriptedAnswerer> answerer_ =
      std::make_shared<platform::ScriptedAnswerer>();
  platform::ScopedModalAnswerer scoped_{answerer_};
  std::vector<Shown> shown_;
  checker::CSpellChecker session_;
};

}  // namespace scrivla::testing
