#include "ui/terminal/terminal_presenters.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "platform/shell.h"
#include "platform/text.h"

namespace scrivla::ui::terminal {
namespace {

using Dlg = CSpellValidatorDlg;

struct Button {
  char key;
  int id;
  const char* label;
};
// The keys are the buttons' mnemonics.
constexpr Button kButtons[] = {
    {'i', Dlg::kIgnore, "Ignore"},  {'g', Dlg::kIgnoreAll, "Ignore All"},
    {'c', Dlg::kChange, "Change"},  {'h', Dlg::kChangeAll, "Change All"},
    {'a', Dlg::kAdd, "Add"},        {'o', Dlg::kOptions, "Options..."},
    {'n', Dlg::kCancel, "Cancel"},
};

std::string Shown(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

std::string TrimmedLine(std::string line) {
  // A line from a terminal of the other convention still ends in CR.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void ShowReplacement(const Dlg& dialog, std::ostream& out) {
  out << "Replace with: " << Shown(dialog.GetReplacementText())
      << (dialog.IsChangeEnabled() ? "" : "(empty: Change and Change All are off)") << "\n";
}

void ShowDialog(const Dlg& dialog, std::ostream& out) {
  out << "\n== " << Shown(dialog.GetCaption()) << " ==\n";
  out << "Not in Dictionary: " << Shown(dialog.GetWord()) << "\n";
  out << "Suggestions:";
  if (!dialog.IsListEnabled()) {
    out << " " << Shown(dialog.GetListItems().front()) << "\n";
  } else {
    out << "\n";
    const std::vector<std::string>& suggestions = dialog.GetSuggestions();
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
      out << (static_cast<int>(i) == dialog.GetSelection() ? " *" : "  ") << (i + 1) << " "
          << Shown(suggestions[i]) << "\n";
    }
  }
  ShowReplacement(dialog, out);
}

void ShowKeys(const Dlg& dialog, std::ostream& out) {
  bool first = true;
  for (const Button& button : kButtons) {
    out << (first ? "" : "  ") << "[" << button.key << "] " << button.label
        << (button.id == Dlg::kChange ? " (Enter)" : "");
    first = false;
  }
  out << "\n";
  if (dialog.IsListEnabled()) {
    out << "[1-" << dialog.GetSuggestions().size() << "] pick a suggestion  ";
  }
  out << "[r] type a replacement";
  if (dialog.IsLookupLinkShown()) out << "  [l] Look up meaning";
  out << "\n> " << std::flush;
}

}  // namespace

int PresentValidator(Dlg& dialog, std::istream& in, std::ostream& out) {
  ShowDialog(dialog, out);
  for (;;) {
    ShowKeys(dialog, out);
    std::string line;
    if (!std::getline(in, line)) {
      out << "\n";
      return Dlg::kCancel;
    }
    line = TrimmedLine(std::move(line));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) line.clear();
    else line.erase(0, first);

    if (AllDigits(line)) {
      const std::size_t count = dialog.GetSuggestions().size();
      // A number too long for an index is simply out of range.
      const std::size_t number = line.size() > 6 ? 0 : std::stoul(line);
      if (number < 1 || number > count) {
        out << "There is no suggestion " << line << ".\n";
        continue;
      }
      dialog.SelectSuggestion(static_cast<int>(number - 1));
      ShowReplacement(dialog, out);
      continue;
    }
    const char key = line.empty() ? '\n'
                                  : static_cast<char>(std::tolower(
                                        static_cast<unsigned char>(line.front())));
    if (key == 'r') {
      std::string text;
      const std::size_t start = line.find_first_not_of(" \t", 1);
      if (start != std::string::npos) {
        text = line.substr(start);
      } else {
        out << "Replace with: " << std::flush;
        if (!std::getline(in, text)) {
          out << "\n";
          return Dlg::kCancel;
        }
        text = TrimmedLine(std::move(text));
      }
      dialog.SetTypedReplacement(platform::Utf8ToUtf16(text));
      ShowReplacement(dialog, out);
      continue;
    }
    if (key == 'l') {
      if (!dialog.IsLookupLinkShown()) {
        out << "Pick a suggestion to look up first.\n";
      } else if (dialog.GetLookupTarget().empty()) {
        out << "No online dictionary is chosen in the options.\n";
      } else {
        platform::ShellOpen(dialog.GetLookupTarget());
        out << "Opened " << Shown(dialog.GetLookupTarget()) << "\n";
      }
      continue;
    }
    const int id = [&] {
      if (key == '\n') return Dlg::kChange;
      for (const Button& button : kButtons) {
        if (button.key == key) return button.id;
      }
      return 0;
    }();
    if (id == 0) {
      out << "Please press one of the keys shown.\n";
      continue;
    }
    if ((id == Dlg::kChange || id == Dlg::kChangeAll) && !dialog.IsChangeEnabled()) {
      out << "Type a replacement (r) or pick a suggestion first.\n";
      continue;
    }
    return id;
  }
}

void RegisterTerminalPresenters(platform::TerminalAnswerer& answerer) {
  answerer.SetPresenter("validator",
                        [&answerer](platform::ModalDialog& dialog, platform::WindowHandle) {
                          auto* validator = dynamic_cast<Dlg*>(&dialog);
                          if (validator == nullptr) return -1;
                          return PresentValidator(*validator, answerer.in(), answerer.out());
                        });
}

}  // namespace scrivla::ui::terminal
