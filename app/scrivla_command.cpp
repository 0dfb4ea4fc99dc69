#include "app/scrivla_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/answers_file.h"
#include "app/bridge_commands.h"
#include "app/checked_page_writer.h"
#include "app/command_pages.h"
#include "app/element_selector.h"
#include "app/languages_command.h"
#include "app/page_documents.h"
#include "app/report_answerer.h"
#include "host/embedded/embedded_page.h"
#include "host/script/script_host.h"
#include "lookup/lookup.h"
#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/terminal.h"
#include "platform/text.h"
#include "resources/resource_loader.h"
#include "resources/resource_source.h"
#include "settings/spell_options_registry.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/qt/modal_front_end.h"
#include "ui/terminal/terminal_presenters.h"
#include "ui/terminal/terminal_texts.h"

namespace scrivla::app {
namespace {

constexpr char kProgID[] = "Scrivla.ScrivlaExtension";
constexpr char kOptionsEntry[] =
    "Software\\Microsoft\\Internet Explorer\\Extensions\\{1606D6F9-9D3B-4aea-A025-ED5B2FD488E7}";
constexpr char kMenuEntries[] = "Software\\Microsoft\\Internet Explorer\\MenuExt\\";
constexpr char kExitCodes[] =
    "Each subcommand's --help gives its exit codes; 2 is always an error (a wrong command line, a "
    "file "
    "that cannot be read, a component or registry failure).";
constexpr char kCheckExitCodes[] =
    "Exit codes: 0 the check ran to its end (with --fail-on-words: and the report found no word), "
    "1 cancelled or the rest declined (with --fail-on-words: the report found words), 2 error; "
    "with several pages, the worst of them.";
constexpr char kOptionsExitCodes[] =
    "Exit codes: 0 the sheet was shown and closed (with OK or Cancel), 2 error.";
constexpr char kDoneExitCodes[] = "Exit codes: 0 done, 2 error.";

// The cast to unsigned makes a failure code, which is negative as a signed number, print as eight
// hex digits: -2147467259 becomes 0x80004005. With the "0x" and the terminator that takes 11 of
// the 16 characters.
std::string HexCode(com::HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The REG_SZ value `name` of `path` below `root`; nullopt when missing.
std::optional<std::string> ReadString(platform::RootKey root, const std::string& path,
                                      const std::string& name) {
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RegKey::Root(root), path, platform::KEY_READ, key) !=
      platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The value is queried twice: first without a buffer, to learn its type and size, then into a
  // string of that size. REG_EXPAND_SZ is taken as well, and nothing here expands the variables in
  // it. A value of another type or of size 0 counts as missing.
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (platform::RegQueryValue(key, name, &type, nullptr, &size) != platform::ERROR_SUCCESS ||
      (type != platform::REG_SZ && type != platform::REG_EXPAND_SZ) || size == 0) {
    return std::nullopt;
  }
  std::string data(size, '\0');
  if (platform::RegQueryValue(key, name, &type, data.data(), &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The second query may have changed the size. Stored strings usually carry their terminator in
  // the byte count, so the zeros at the end are dropped: four bytes "abc\0" give "abc". A value
  // that is only a terminator gives an empty string, not nullopt.
  data.resize(size);
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

// The library registered for the program identifier, as activation finds it.
std::optional<std::string> RegisteredLibrary() {
  // Goes from the program identifier to the class identifier, then reads the unnamed default value
  // of that class's InprocServer32 key. Either step failing gives nullopt, which Lookup reports as
  // not registered.
  com::CLSID clsid{};
  if (com::FAILED(com::CLSIDFromProgID(std::string_view(kProgID), &clsid))) return std::nullopt;
  return ReadString(platform::RootKey::ClassesRoot,
                    "CLSID\\" + com::GuidToString(clsid) + "\\InprocServer32", "");
}

// A local path as a browser writes it in an address: spaces as "%20".
std::string FileAddress(const std::string& path) {
  std::string address = "file://";
  for (char c : path) address += c == ' ' ? std::string("%20") : std::string(1, c);
  return address;
}

// Made for text between tags, which is where Lookup puts the word. Quotes are left alone, so the
// result does not suit an attribute value.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view text) {
  // Each round consumes one whole sequence, so i stands on a lead byte, or on a byte that cannot
  // be one and is refused.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t code = lead;
    // The lead byte fixes the sequence's length and supplies the top bits of the code point. For
    // the bytes E2 82 AC the lead gives 2, and the two continuation bytes add six bits each: 2,
    // then 0x82, then 0x20AC.
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0x80) {
      // Reached by continuation bytes standing alone (0x80 to 0xBF) and by 0xC0 and 0xC1, which
      // could only begin overlong two-byte forms.
      return false;
    }
    // Lead bytes from 0xF5 up have fallen into the three-byte branch and are refused here. The
    // length test also has to come before the loop below, which reads text[i + k] without a bound
    // of its own.
    if (lead > 0xF4 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, which needs one byte, so it is overlong; ED A0 80 decodes to
    // 0xD800, a surrogate. Two-byte sequences need no test, because a lead of at least 0xC2
    // already gives 0x80 or more.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

// Resolves against the current folder and folds "." and ".." by text alone, so the file need not
// exist: "/opt/a/../b.so" gives "/opt/b.so". When the current folder cannot be found the path
// comes back as it was given.
std::string Absolute(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute.lexically_normal().string();
}

// Whether `path` is a file that holds nothing but blanks, the rule standard input follows
// (false when it cannot be read: the load tells why). Reads up to the first other byte only.
bool IsEmptyFile(const std::string& path) {
  std::error_code failed;
  if (!std::filesystem::is_regular_file(path, failed)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  for (char c; file.get(c);) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return file.eof();
}

std::string DefaultLibrary() { return platform::PathJoin(platform::InstallFolder(), "Scrivla.so"); }

// A person at the terminal, shown where each word is and the line around it.
class CTerminalUser : public platform::TerminalAnswerer, public ui::terminal::IWordContextSource {
 public:
  CTerminalUser(std::istream& in, std::ostream& out, std::vector<CPageDocuments::Entry> documents,
                std::shared_ptr<document::IHostElement> node)
      : TerminalAnswerer(in, out), locator_(std::move(documents), std::move(node)) {}

  // Single keys at the terminal, so that Ctrl-C at a notice backs out instead of ending the
  // command before the corrections are written.
  int ShowMessageBox(const platform::MessageBoxRequest& request) override {
    // The terminal's abilities are detected anew for each box rather than kept from the start.
    return ui::terminal::PresentMessageBox(request, in(), out(),
                                           ui::terminal::DetectTerminalFacts(in(), out()));
  }

  // The options may switch the interface language. The component's dialogs follow it in the
  // component's copy of the resource source; the texts the command itself shows (the line
  // label, the message boxes' buttons, the closing messages) read the command's copy, which
  // follows the record the dialog changed, here.
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle owner) override {
    const int result = TerminalAnswerer::RunDialog(dialog, owner);
    if (auto* options = dynamic_cast<ui::CSpellOptionsDlg*>(&dialog))
      FollowLanguageOf(options->GetSettings());
    return result;
  }

  std::optional<ui::terminal::WordContext> WordContextOf(
      const ui::CSpellValidatorDlg& dialog) override {
    if (dialog.GetSettings() != nullptr) FollowLanguageOf(*dialog.GetSettings());
    const std::optional<WordPlace> place =
        locator_.Locate(platform::Utf8ToUtf16(dialog.GetWord()), true);
    if (!place) return std::nullopt;
    return ui::terminal::WordContext{
        QuotedLabel(place->document) + ": " + place->field + ": " +
            ui::terminal::Text(ui::terminal::text::kLine, {std::to_string(place->line)}),
        place->before, place->after};
  }

 private:
  // The command's resource source set to the resource library of `record`'s language, when
  // that differs from the last one followed.
  void FollowLanguageOf(settings::CSpellOptions& record) {
    if (followed_ && *followed_ == record.Language) return;
    followed_ = record.Language;
    resources::ApplyResourceLibraryEntry(record.GetInstallFolder(),
                                         record.GetResourceLibrary(record.Language));
  }

  CWordLocator locator_;
  std::optional<std::string> followed_;
};

// Who answers while no subcommand has put its own answerer in force: nobody. A message box
// then is no question anyone was asked; the errors and warnings among them (a damaged registry
// file, which the registry tells once per process, at the first read) go to standard error, so
// that they are not lost before a subcommand starts. Each box gets its cancelling choice.
class CNobodyYet final : public platform::ModalAnswerer {
 public:
  explicit CNobodyYet(std::ostream& err) : err_(err) {}

  int ShowMessageBox(const platform::MessageBoxRequest& request) override {
    const platform::MessageIcon icon = platform::IconOf(request.type);
    if (icon == platform::MessageIcon::Error || icon == platform::MessageIcon::Warning) {
      TellBox(err_, request.caption, request.text);
    }
    const std::vector<int> buttons = platform::ButtonsOf(request.type);
    for (const int choice : {platform::IDCANCEL, platform::IDNO}) {
      if (std::find(buttons.begin(), buttons.end(), choice) != buttons.end()) return choice;
    }
    return buttons.empty() ? platform::IDOK : buttons.front();
  }
  int RunDialog(platform::ModalDialog&, platform::WindowHandle) override {
    return platform::IDCANCEL;
  }

 private:
  std::ostream& err_;
};

// Who answers the component's questions during one subcommand. Puts the answerer in force
// and the previous one back at the end. One install serves every page of a check: the answers
// file and the Qt front end for the whole run, the report and the terminal (which show where
// each word lies) made anew for each page by ForPage.
class CAnswererInstall {
 public:
  // kPerson covers the terminal as well as the Qt front end. kReport covers both a requested
  // report and the case of nobody to ask; nobody() tells those two apart.
  enum class Mode { kPerson, kAnswers, kReport };

  // The answerer in force is remembered here and not in Install, so the destructor restores the
  // right one even when Install fails or is never called.
  CAnswererInstall(std::istream& in, std::ostream& out, std::ostream& err)
      : in_(in), out_(out), err_(err), previous_(platform::CurrentModalAnswererShared()) {}
  ~CAnswererInstall() { platform::SetModalAnswerer(previous_); }
  // A copy would restore the previous answerer a second time, possibly while the first object's
  // answerer is still needed.
  CAnswererInstall(const CAnswererInstall&) = delete;
  CAnswererInstall& operator=(const CAnswererInstall&) = delete;

  // The answers of `answers_path` when given; nobody with `report`; otherwise the person in
  // front of the display or the terminal, and when there is none, nobody. False, with the
  // reason on `err`, for an answers file that cannot be used.
  bool Install(const std::string& answers_path, bool report,
               CReportAnswerer::Format format = CReportAnswerer::Format::kLines) {
    format_ = format;
    if (!answers_path.empty()) {
      std::string error;
      std::optional<CAnswersFile> answers = CAnswersFile::Read(answers_path, &error);
      if (!answers) {
        err_ << "scrivla: " << error << "\n";
        return false;
      }
      scripted_ = answers->MakeAnswerer(&answer_problems_);
      platform::SetModalAnswerer(scripted_);
      mode_ = Mode::kAnswers;
      return true;
    }
    if (!report) {
      ui::qt::ModalFrontEndFacts facts = ui::qt::DetectModalFrontEndFacts();
      if (ui::qt::ChooseModalFrontEnd(false, facts) == ui::qt::ModalFrontEnd::kQt) {
        ui::qt::ModalFrontEndOptions options;
        options.in = &in_;
        options.out = &out_;
        std::string problem;
        if (ui::qt::InstallModalFrontEndFromModule(options, facts, &problem) ==
            ui::qt::ModalFrontEnd::kQt) {
          mode_ = Mode::kPerson;
          return true;
        }
        // A display, but the toolkit's module does not load: asked as without a display.
        err_ << "scrivla: " << problem << "\n";
        facts.display = false;
      }
      if (ui::qt::ChooseModalFrontEnd(false, facts) == ui::qt::ModalFrontEnd::kTerminal) {
        mode_ = Mode::kPerson;
        terminal_ = true;
        ForPage({}, nullptr, out_);
        return true;
      }
      nobody_ = true;
    }
    mode_ = Mode::kReport;
    ForPage({}, nullptr, out_);
    return true;
  }

  // The answerer of one page's check: the report's records go to `records`; the terminal
  // shows where each word is and the line around it.
  void ForPage(std::vector<CPageDocuments::Entry> documents,
               std::shared_ptr<document::IHostElement> node, std::ostream& records,
               host::CEmbeddedPage* page = nullptr) {
    if (mode_ == Mode::kReport) {
      reporter_ = std::make_shared<CReportAnswerer>(std::move(documents), std::move(node), format_,
                                                    records, err_, page);
      platform::SetModalAnswerer(reporter_);
    } else if (terminal_) {
      auto terminal =
          std::make_shared<CTerminalUser>(in_, out_, std::move(documents), std::move(node));
      ui::terminal::RegisterTerminalPresenters(*terminal);
      platform::SetModalAnswerer(terminal);
    }
  }

  // Meaningful only after Install has returned true.
  Mode mode() const { return mode_; }
  // Whether the report mode was chosen because nobody could be asked (not by --report).
  bool nobody() const { return nobody_; }
  // Null unless Install has succeeded in kReport mode. The pointer belongs to this object and ends
  // with it.
  const CReportAnswerer* reporter() const { return reporter_.get(); }

  // Tells what the answers file did not cover since the last call, and the errors the
  // component showed: after each page of a check, so that each message follows its page.
  void Tell() {
    if (!scripted_) return;
    for (; boxes_told_ < scripted_->scripted().Boxes().size(); ++boxes_told_) {
      const auto& box = scripted_->scripted().Boxes()[boxes_told_];
      if (box.icon() == platform::MessageIcon::Error ||
          box.icon() == platform::MessageIcon::Warning) {
        TellBox(err_, box.caption, box.text);
      }
    }
    for (; problems_told_ < answer_problems_.size(); ++problems_told_) {
      err_ << "scrivla: " << answer_problems_[problems_told_] << "\n";
    }
    for (; left_out_told_ < scripted_->LeftOut().size(); ++left_out_told_) {
      err_ << "scrivla: left out: "
           << platform::AnsiToLocale(platform::Utf8ToAnsi(scripted_->LeftOut()[left_out_told_]))
           << "\n";
    }
    for (; unexpected_told_ < scripted_->scripted().Unexpected().size(); ++unexpected_told_) {
      err_ << "scrivla: the answers file did not cover: "
           << platform::AnsiToUtf8(scripted_->scripted().Unexpected()[unexpected_told_]) << "\n";
    }
  }
  // Tell, and the answers left over at the end of the subcommand.
  void Finish() {
    Tell();
    if (scripted_ && scripted_->Pending() > 0) {
      err_ << "scrivla: " << scripted_->Pending()
           << " answer(s) of the answers file were not used\n";
    }
  }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  std::shared_ptr<platform::ModalAnswerer> previous_;
  std::shared_ptr<CAnswersAnswerer> scripted_;
  std::vector<std::string> answer_problems_;
  std::size_t boxes_told_ = 0;
  std::size_t problems_told_ = 0;
  std::size_t left_out_told_ = 0;
  std::size_t unexpected_told_ = 0;
  std::shared_ptr<CReportAnswerer> reporter_;
  CReportAnswerer::Format format_ = CReportAnswerer::Format::kLines;
  Mode mode_ = Mode::kReport;
  bool terminal_ = false;
  bool nobody_ = false;
};

struct CheckArguments {
  std::vector<std::string> pages;
  std::string element;
  std::string selector;
  bool silent = false;
  std::string answers;
  bool report = false;
  std::string format = "lines";
  bool fail_on_words = false;
  bool in_place = false;
  std::string language;
  // Whether standard error is a terminal, where a long run shows how far it is.
  bool progress = false;
};

// An empty dictionary selects the one chosen for Look up Meaning. The texts arrive as UTF-8, and
// Lookup converts them to ANSI where the registry and the selection need it.
struct LookupArguments {
  std::string word;
  std::string dictionary;
  bool no_open = false;
  std::string answers;
};

class CSubcommands {
 public:
  CSubcommands(std::istream& in, std::ostream& out, std::ostream& err)
      : in_(in), out_(out), err_(err) {}

  int Check(const CheckArguments& arguments);
  int Options(const std::string& answers);
  int Lookup(const LookupArguments& arguments);
  int Register(const std::string& library, bool unregister);
  int Export(const std::string& root_name, const std::string& key, const std::string& output);
  int Import(const std::string& root_name, const std::string& file);

 private:
  // One page of a check, with the answerer of the run in force.
  int CheckOnePage(const CheckArguments& arguments, const std::string& path,
                   const std::optional<CElementSelector>& selector, CAnswererInstall& user);

  // The failure of a script page's call, told once.
  int PageFailed(const std::string& what) {
    // Returns the error code so that callers can return the call itself. The hint about
    // registration depends on the wording of the script host's message, so it disappears if that
    // wording changes.
    err_ << "scrivla: " << what << "\n";
    if (what.find("Cannot create the object") != std::string::npos) {
      err_ << "scrivla: is Scrivla registered? \"scrivla register\" registers it\n";
    }
    return CScrivlaCommand::kError;
  }
  // The whole of standard input as a page's UTF-8 text; nullopt, with the reason, when it is
  // empty, not UTF-8 or holds no markup at all.
  std::optional<std::string> ReadPage(std::string& error) {
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string html((std::istreambuf_iterator<char>(in_)), std::istreambuf_iterator<char>());
    if (html.find_first_not_of(" \t\r\n") == std::string::npos) {
      error = "standard input is empty: there is no page to check";
      return std::nullopt;
    }
    // Tested apart from UTF-8, because a zero byte is valid UTF-8 and would pass IsUtf8. Plain
    // English text saved as UTF-16 is stopped here, as every second byte of it is zero.
    if (html.find('\0') != std::string::npos) {
      error = "standard input is not an HTML page (it holds binary data)";
      return std::nullopt;
    }
    if (!IsUtf8(html)) {
      error =
          "standard input is not UTF-8 text; give a page in another encoding as a file (its own "
          "charset is read then)";
      return std::nullopt;
    }
    // One "<" is enough to pass. This stops plain text, for which a check would find no field and
    // seem to succeed; it does not validate the markup.
    if (html.find('<') == std::string::npos) {
      error =
          "standard input is not an HTML page (it holds no markup): nothing in it is a field to "
          "check";
      return std::nullopt;
    }
    return html;
  }
  // Serves as the base folder of a page read from standard input, which has no folder of its own.
  // "." stands in when the current folder cannot be determined.
  static std::string CurrentFolder() {
    std::error_code ignored;
    const std::string folder = std::filesystem::current_path(ignored).string();
    return folder.empty() ? std::string(".") : folder;
  }
  // Builds the small page that a script sees as the window it was started from. `open_windows`
  // decides whether windows the script opens go to the shell or are only recorded, as Lookup needs
  // for --no-open.
  std::shared_ptr<host::CEmbeddedPage> WindowWith(const std::string& html, bool open_windows) {
    host::EmbeddedPageOptions options;
    options.open_windows_with_shell = open_windows;
    return host::CEmbeddedPage::LoadHtml(html, platform::InstallFolder(), options);
  }

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
};

// Shows how far a long check of many pages is, on a terminal's standard error: one line,
// drawn over after each page once the run has taken a second, and taken away before anything
// else is written there (a page's messages, the summary), so that it never mixes with them.
class CCheckProgress {
 public:
  CCheckProgress(std::ostream& err, std::size_t pages, bool enabled)
      : err_(err),
        pages_(pages),
        enabled_(enabled && pages > 1),
        start_(std::chrono::steady_clock::now()) {}
  ~CCheckProgress() { Clear(); }
  CCheckProgress(const CCheckProgress&) = delete;
  CCheckProgress& operator=(const CCheckProgress&) = delete;

  void Clear() {
    if (!shown_) return;
    err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }
  void Done(std::size_t checked, const std::string& last) {
    if (!enabled_ || checked >= pages_ ||
        std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) {
      return;
    }
    err_ << "\r\x1b[Kscrivla: " << checked << " of " << pages_ << " pages checked ("
         << platform::PathFileName(last) << ")" << std::flush;
    shown_ = true;
  }

 private:
  std::ostream& err_;
  const std::size_t pages_;
  const bool enabled_;
  const std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
};

int CSubcommands::Check(const CheckArguments& arguments) {
  CLanguageForOneRun language;
  if (!arguments.language.empty() && !language.Choose(arguments.language, err_))
    return CScrivlaCommand::kError;
  const CInterfaceLanguage interface_language;
  // Said once, before anything is read: the session would add its own failure to it.
  if (const std::string missing = interface_language.MissingDictionary(); !missing.empty()) {
    err_ << "scrivla: " << platform::AnsiToLocale(missing) << "\n";
    return CScrivlaCommand::kError;
  }
  std::string error;
  const bool piped =
      std::find(arguments.pages.begin(), arguments.pages.end(), "-") != arguments.pages.end();
  if (piped && arguments.pages.size() > 1) {
    err_ << "scrivla: \"-\" (the page on standard input, written to standard output) is checked "
            "on its own; give the other pages in a run of their own\n";
    return CScrivlaCommand::kError;
  }
  if (piped && arguments.in_place) {
    err_ << "scrivla: --in-place cannot write a page read from standard input back; without it "
            "the corrected page goes to standard output\n";
    return CScrivlaCommand::kError;
  }
  std::optional<CElementSelector> selector;
  if (!arguments.element.empty()) {
    selector = CElementSelector::ById(arguments.element);
  } else if (!arguments.selector.empty()) {
    selector = CElementSelector::Parse(arguments.selector, &error);
    if (!selector) {
      err_ << "scrivla: " << error << "\n";
      return CScrivlaCommand::kError;
    }
  }

  // One answerer for the run: the answers of a file go on from one page to the next.
  const bool report = arguments.report || arguments.format != "lines";
  CAnswererInstall user(in_, out_, err_);
  if (!user.Install(arguments.answers, report,
                    arguments.format == "json"      ? CReportAnswerer::Format::kJson
                    : arguments.format == "matcher" ? CReportAnswerer::Format::kMatcher
                                                    : CReportAnswerer::Format::kLines)) {
    return CScrivlaCommand::kError;
  }
  CCheckProgress progress(err_, arguments.pages.size(), arguments.progress);
  int worst = CScrivlaCommand::kDone;
  std::size_t checked = 0;
  for (const std::string& path : arguments.pages) {
    progress.Clear();
    const int code = CheckOnePage(arguments, path, selector, user);
    user.Tell();
    worst = std::max(worst, code);
    progress.Done(++checked, path);
  }
  progress.Clear();
  user.Finish();
  // The library stays loaded for the whole run: one load, one registration lookup.
  com::CoFreeUnusedLibraries();
  // Records, pages and messages on standard output that could not all be written (a full disk,
  // a closed pipe) are a failure, whatever the check found.
  out_.flush();
  if (!out_) {
    // The write that failed may lie far back; once more, for its reason.
    out_.clear();
    errno = 0;
    out_.flush();
    const int failure = errno;
    err_ << "scrivla: cannot write to standard output"
         << (failure != 0 ? std::string(": ") + std::strerror(failure) : std::string()) << "\n";
    worst = CScrivlaCommand::kError;
  }
  return worst;
}

int CSubcommands::CheckOnePage(const CheckArguments& arguments, const std::string& path,
                               const std::optional<CElementSelector>& selector,
                               CAnswererInstall& user) {
  std::string error;
  // "-": the page is read from standard input and its text goes to standard output.
  const bool piped = path == "-";
  std::shared_ptr<host::CEmbeddedPage> page;
  if (piped) {
    std::optional<std::string> html = ReadPage(error);
    if (!html) {
      err_ << "scrivla: " << error << "\n";
      return CScrivlaCommand::kError;
    }
    page = host::CEmbeddedPage::LoadHtml(std::move(*html), CurrentFolder(),
                                         host::EmbeddedPageOptions{});
    if (!page) {
      err_ << "scrivla: standard input is not an HTML page (it holds binary data)\n";
      return CScrivlaCommand::kError;
    }
  } else if (IsEmptyFile(path)) {
    // As for standard input: a page with nothing in it is a mistake, never a clean check.
    err_ << "scrivla: " << path << " is empty: there is no page to check\n";
    return CScrivlaCommand::kError;
  } else {
    page = host::CEmbeddedPage::Load(path, host::EmbeddedPageOptions{}, &error);
  }
  if (!page) {
    err_ << "scrivla: " << error << "\n";
    return CScrivlaCommand::kError;
  }
  for (const host::EmbeddedNote& note : page->Notes()) {
    err_ << "scrivla: " << note.path << (note.line > 0 ? ":" + std::to_string(note.line) : "")
         << ": " << note.text << "\n";
  }
  const std::vector<CPageDocuments::Entry> documents =
      CPageDocuments::Of(page->TopDocument(), path);

  std::shared_ptr<document::IHostElement> node;
  if (selector) {
    std::vector<std::shared_ptr<document::IHostDocument>> searched;
    searched.reserve(documents.size());
    for (const auto& entry : documents) searched.push_back(entry.document);
    node = selector->FindFirst(searched);
    if (!node) {
      err_ << "scrivla: no element of " << path << " matches "
           << (!arguments.element.empty() ? "the id \"" + arguments.element + "\""
                                          : "\"" + arguments.selector + "\"")
           << "\n";
      return CScrivlaCommand::kError;
    }
  }

  CCheckedPageWriter writer(*page);
  // With the page on standard output, the records and what is said go to standard error.
  std::ostream& said = piped ? err_ : out_;
  user.ForPage(documents, node, said, page.get());

  host::ScriptPageOptions script;
  script.menu_arguments = page->TopWindow();
  script.location = "scrivla:check";
  script.window = page->WindowHandle();
  script.external["silent"] = arguments.silent ? 1.0 : 0.0;
  if (node) script.external["node"] = std::shared_ptr<document::IHostObject>(node);
  const host::ScriptPageResult run = host::CScriptHost::RunPage(CheckPage(), script);

  if (!run.ran) return PageFailed("the check page failed: " + run.error);
  auto text = [&](const char* name) -> std::optional<std::string> {
    auto found = run.external.find(name);
    if (found == run.external.end() || !std::holds_alternative<std::string>(found->second))
      return std::nullopt;
    return std::get<std::string>(found->second);
  };
  if (run.external.count("handledByPage")) {
    said << path
         << " has its own spelling button (\"btnSpell\"): its click was fired, so that the "
            "page's own check takes over, but page scripts do not run here. Nothing was checked.\n";
    if (piped) out_ << page->CurrentSource(*page->TopDocument()).value_or("");
    return CScrivlaCommand::kNotCompleted;
  }
  if (auto failure = text("error")) return PageFailed(*failure);
  auto found = run.external.find("result");
  if (found == run.external.end() || !std::holds_alternative<double>(found->second)) {
    return PageFailed("the check gave no result");
  }
  const bool complete = std::get<double>(found->second) == 1.0;

  int code = complete ? CScrivlaCommand::kDone : CScrivlaCommand::kNotCompleted;
  if (user.mode() == CAnswererInstall::Mode::kReport) {
    // The records alone go to standard output, for scripts; the summary to standard error.
    const std::size_t reported = user.reporter()->Reported();
    using namespace ui::terminal;
    err_ << (arguments.pages.size() > 1 ? QuotedLabel(path) + ": " : std::string())
         << platform::Utf8ToLocale(
                Text(reported == 1 ? text::kReportedOne : text::kReportedMany,
                     {std::to_string(reported),
                      Text(user.nobody() ? text::kNobodyToAsk : text::kReportOnly)}))
         << "\n";
    if (arguments.fail_on_words && reported > 0 && code == CScrivlaCommand::kDone) {
      code = CScrivlaCommand::kNotCompleted;
    }
    // The page goes on down the pipe as it came.
    if (piped) out_ << page->CurrentSource(*page->TopDocument()).value_or("");
    return code;
  }
  const std::string prefix = arguments.pages.size() > 1 ? path + ": " : std::string();
  if (!complete) {
    said << prefix << platform::Utf8ToLocale(ui::terminal::Text(ui::terminal::text::kNotToItsEnd))
         << "\n";
  }
  if (piped) out_ << page->CurrentSource(*page->TopDocument()).value_or("");
  if (page->ChangedFiles().empty()) {
    if (!piped) {
      said << prefix
           << platform::Utf8ToLocale(ui::terminal::Text(ui::terminal::text::kNoCorrections))
           << "\n";
    }
    return code;
  }
  const host::SaveReport saved = arguments.in_place ? page->Save() : writer.WriteNextToOriginals();
  for (const std::string& written : saved.written) {
    said << platform::Utf8ToLocale(ui::terminal::Text(ui::terminal::text::kWrote, {written}))
         << "\n";
  }
  for (const std::string& failure : saved.errors) err_ << "scrivla: " << failure << "\n";
  if (!saved.ok()) code = CScrivlaCommand::kError;
  return code;
}

int CSubcommands::Options(const std::string& answers) {
  const std::optional<std::string> address =
      ReadString(platform::RootKey::LocalMachine, kOptionsEntry, "script");
  if (!address) {
    err_
        << "scrivla: the options entry is not registered; \"scrivla register\" registers Scrivla\n";
    return CScrivlaCommand::kError;
  }
  const std::string name = address->substr(address->rfind('/') + 1);
  const std::optional<std::string_view> page = resources::LoadHtml(name);
  if (!page) {
    err_ << "scrivla: " << *address << ": no such page\n";
    return CScrivlaCommand::kError;
  }
  std::shared_ptr<host::CEmbeddedPage> window = WindowWith("<html><body></body></html>", true);
  const CInterfaceLanguage interface_language;
  CAnswererInstall user(in_, out_, err_);
  if (!user.Install(answers, false)) return CScrivlaCommand::kError;
  if (user.mode() == CAnswererInstall::Mode::kReport) {
    err_ << "scrivla: nobody to show the options to (no display, no terminal); --answers gives the "
            "answers\n";
    return CScrivlaCommand::kError;
  }
  host::ScriptPageOptions script;
  script.menu_arguments = window->TopWindow();
  script.location = *address;
  script.window = window->WindowHandle();
  const host::ScriptPageResult run = host::CScriptHost::RunPage(*page, script);
  user.Finish();
  com::CoFreeUnusedLibraries();
  if (!run.ran) return PageFailed(*address + ": " + run.error);
  if (!run.alerts.empty()) return PageFailed(run.alerts.front());
  return CScrivlaCommand::kDone;
}

int CSubcommands::Lookup(const LookupArguments& arguments) {
  const std::optional<std::string> library = RegisteredLibrary();
  if (!library) {
    err_ << "scrivla: \"" << kProgID
         << "\" is not registered; \"scrivla register\" registers Scrivla\n";
    return CScrivlaCommand::kError;
  }
  if (!arguments.dictionary.empty()) {
    // Told in one line before anything runs: the page would show the failure as a string of
    // message boxes and script errors.
    settings::CSpellOptionsRegistry options;
    options.Load();
    if (options.GetOnlineDicURL(platform::Utf8ToAnsi(arguments.dictionary)).empty()) {
      err_ << "scrivla: the online dictionary \"" << arguments.dictionary
           << "\" has no web address (" << lookup::kOnlineDicURLNotFound
           << "): it is not one of the options' online dictionaries\n";
      return CScrivlaCommand::kError;
    }
  }
  std::string page;
  std::string address;
  if (arguments.dictionary.empty()) {
    address = "res://" + *library + "/LOOKUPMEANING.HTM";
    page = std::string(resources::LoadHtml("LOOKUPMEANING.HTM").value_or(""));
  } else {
    // The page of the dictionary's "Lookup on" menu entry when the user made one, else the
    // page template it is written from, at an address named after the dictionary.
    const std::optional<std::string> entry = ReadString(
        platform::RootKey::CurrentUser,
        std::string(kMenuEntries) + "Lookup on " + platform::Utf8ToAnsi(arguments.dictionary), "");
    std::string contents;
    if (entry && entry->rfind("file://", 0) == 0 &&
        platform::ReadWholeFile(entry->substr(7), contents)) {
      page = std::move(contents);
      address = FileAddress(entry->substr(7));
    } else {
      page = std::string(resources::LoadLookupTemplate());
      address = "res://" + *library + "/" + FileAddress(arguments.dictionary).substr(7) + ".HTM";
    }
  }
  const std::string word = platform::Utf8ToAnsi(arguments.word);
  std::shared_ptr<host::CEmbeddedPage> window = WindowWith(
      "<html><body><textarea>" + EscapeHtml(arguments.word) + "</textarea></body></html>",
      !arguments.no_open);
  auto area = window->TopDocument()->get_body()->get_children()->item(0);
  if (!area ||
      !window->SelectText(*area, 0, static_cast<long>(platform::AnsiToUtf16(word).size()))) {
    err_ << "scrivla: the word cannot be selected\n";
    return CScrivlaCommand::kError;
  }
  CAnswererInstall user(in_, out_, err_);
  if (!user.Install(arguments.answers, false)) return CScrivlaCommand::kError;
  host::ScriptPageOptions script;
  script.menu_arguments = window->TopWindow();
  script.location = address;
  script.window = window->WindowHandle();
  const host::ScriptPageResult run = host::CScriptHost::RunPage(page, script);
  user.Finish();
  com::CoFreeUnusedLibraries();
  if (!run.ran) return PageFailed(address + ": " + run.error);
  if (!run.alerts.empty()) return PageFailed(run.alerts.front());
  if (window->OpenedWindows().empty()) {
    out_ << "Nothing was opened: the lookup gives no web address (is an online dictionary "
            "chosen?).\n";
    return CScrivlaCommand::kNotCompleted;
  }
  const host::OpenedWindow& opened = window->OpenedWindows().front();
  out_ << (opened.handed_to_shell ? "Opened " : "Lookup address: ") << opened.url << "\n";
  return CScrivlaCommand::kDone;
}

int CSubcommands::Register(const std::string& library, bool unregister) {
  const std::string path = Absolute(library.empty() ? DefaultLibrary() : library);
  CAnswererInstall user(in_, out_, err_);
  user.Install({}, true);
  // Registration writes machine-wide entries, as an installer does.
  platform::AllowMachineWrites(true);
  const com::HRESULT hr = unregister ? com::UnregisterServer(path) : com::RegisterServer(path);
  platform::AllowMachineWrites(false);
  com::CoFreeUnusedLibraries();
  if (com::FAILED(hr)) {
    err_ << "scrivla: cannot " << (unregister ? "unregister " : "register ") << path << ": "
         << com::HResultMessage(hr) << " (" << HexCode(hr) << ")\n";
    return CScrivlaCommand::kError;
  }
  out_ << (unregister ? "Unregistered " : "Registered ") << path << "\n";
  return CScrivlaCommand::kDone;
}

// Takes the short and the long name in any letter case, so "hkcu" and "HKEY_CURRENT_USER" give the
// same root. Other names give nullopt, which Export and Import turn into an error.
std::optional<platform::RootKey> ParseRoot(const std::string& name) {
  using platform::AnsiEqualNoCase;
  if (AnsiEqualNoCase(name, "HKLM") || AnsiEqualNoCase(name, "HKEY_LOCAL_MACHINE"))
    return platform::RootKey::LocalMachine;
  if (AnsiEqualNoCase(name, "HKCU") || AnsiEqualNoCase(name, "HKEY_CURRENT_USER"))
    return platform::RootKey::CurrentUser;
  if (AnsiEqualNoCase(name, "HKCR") || AnsiEqualNoCase(name, "HKEY_CLASSES_ROOT"))
    return platform::RootKey::ClassesRoot;
  return std::nullopt;
}

int CSubcommands::Export(const std::string& root_name, const std::string& key,
                         const std::string& output) {
  const std::optional<platform::RootKey> root = ParseRoot(root_name);
  if (!root) {
    err_ << "scrivla: \"" << root_name << "\" is no root (HKLM, HKCU or HKCR)\n";
    return CScrivlaCommand::kError;
  }
  CAnswererInstall user(in_, out_, err_);
  user.Install({}, true);
  std::string text;
  const platform::Status status = platform::ExportHive(*root, key, text);
  if (status != platform::ERROR_SUCCESS) {
    err_ << "scrivla: cannot export " << root_name << (key.empty() ? "" : "\\" + key) << ": "
         << platform::FormatSystemMessage(status) << "\n";
    return CScrivlaCommand::kError;
  }
  if (output.empty() || output == "-") {
    out_ << text;
    return CScrivlaCommand::kDone;
  }
  platform::Status written = platform::ERROR_SUCCESS;
  if (!platform::WriteFileAtomically(output, text, &written)) {
    err_ << "scrivla: cannot write " << output << ": " << platform::FormatSystemMessage(written)
         << "\n";
    return CScrivlaCommand::kError;
  }
  return CScrivlaCommand::kDone;
}

int CSubcommands::Import(const std::string& root_name, const std::string& file) {
  const std::optional<platform::RootKey> root = ParseRoot(root_name);
  if (!root) {
    err_ << "scrivla: \"" << root_name << "\" is no root (HKLM, HKCU or HKCR)\n";
    return CScrivlaCommand::kError;
  }
  std::string text;
  platform::Status status = platform::ERROR_SUCCESS;
  if (!platform::ReadWholeFile(file, text, &status)) {
    err_ << "scrivla: cannot read " << file << ": " << platform::FormatSystemMessage(status)
         << "\n";
    return CScrivlaCommand::kError;
  }
  CAnswererInstall user(in_, out_, err_);
  user.Install({}, true);
  std::string message;
  platform::AllowMachineWrites(*root == platform::RootKey::LocalMachine);
  status = platform::ImportHive(*root, text, &message);
  platform::AllowMachineWrites(false);
  if (status != platform::ERROR_SUCCESS) {
    err_ << "scrivla: cannot import " << file << ": "
         << (message.rfind("line ", 0) == 0 ? file + ":" + message.substr(5)
             : message.empty()              ? platform::FormatSystemMessage(status)
                                            : message)
         << "\n";
    return CScrivlaCommand::kError;
  }
  return CScrivlaCommand::kDone;
}

}  // namespace

CScrivlaCommand::CScrivlaCommand(std::istream& in, std::ostream& out, std::ostream& err)
    : in_(in), out_(out), err_(err) {}

int CScrivlaCommand::Run(int argc, const char* const* argv) {
  // Started by the browser as its native messaging host (the extension's origin first).
  if (IsNativeHostLaunch(argc, argv)) return RunNativeHostLaunch(argc, argv);
  ForgetToldBoxes();
  const platform::ScopedModalAnswerer nobody_yet(std::make_shared<CNobodyYet>(err_));

  CLI::App app(
      "Scrivla checks the spelling of what people type into web pages: the text fields, "
      "text areas and editable parts of a page and its frames.",
      "scrivla");
  app.require_subcommand(1);
  app.footer(kExitCodes);
  const std::optional<std::string> version =
      resources::OwnVersionRecord() != nullptr
          ? std::optional<std::string>(
                resources::PackageVersionText(*resources::OwnVersionRecord()))
          : std::nullopt;
  app.set_version_flag("--version", "scrivla " + version.value_or("?"));

  CheckArguments check_arguments;
  CLI::App* check = app.add_subcommand(
      "check",
      "Check the spelling of page files and their frames, or of one element of each, asking about "
      "each unknown word; write the corrected files next to the originals (PAGE.checked.html). "
      "The exit code is the worst of all pages.");
  CLI::Option* pages =
      check
          ->add_option("pages", check_arguments.pages,
                       "The page files (HTML), checked one after the other in one run; \"-\" alone "
                       "reads the page from standard input (UTF-8) and writes the page to standard "
                       "output; \"--\" before a page whose name starts with \"-\"")
          ->required()
          ->type_name("PAGE");
  CLI::Option* element =
      check
          ->add_option("--element", check_arguments.element,
                       "Check only the element with this id (its text, the selection in it first)")
          ->type_name("ID");
  CLI::Option* selector = check
                              ->add_option("--select", check_arguments.selector,
                                           "Check only the first element this CSS-like selector "
                                           "matches (tag, #id, .class, [attr], [attr=value], "
                                           "blanks for descendants)")
                              ->type_name("SELECTOR");
  element->excludes(selector);
  check->add_flag(
      "--silent", check_arguments.silent,
      "Do not ask whether to go on after the selection and do not show the final notice");
  CLI::Option* answers = check
                             ->add_option("--answers", check_arguments.answers,
                                          "Take the answers from FILE, in order (see docs/cli.md)")
                             ->type_name("FILE");
  CLI::Option* report = check->add_flag("--report", check_arguments.report,
                                        "Ask nobody: report each unknown word (document, field, "
                                        "line, word, suggestions), change nothing");
  answers->excludes(report);
  CLI::Option* format = check
                            ->add_option("--format", check_arguments.format,
                                         "The report's form: \"lines\" (the default); \"json\", "
                                         "one JSON object per word and line "
                                         "(docs/report.schema.json); \"matcher\", "
                                         "FILE:LINE:COLUMN: WORD: suggestions, the place in the "
                                         "page's file as compilers give it, for editors and CI "
                                         "problem matchers. json and matcher imply --report")
                            ->check(CLI::IsMember({"lines", "json", "matcher"}))
                            ->type_name("FORM");
  format->excludes(answers);
  CLI::Option* fail_on_words =
      check->add_flag("--fail-on-words", check_arguments.fail_on_words,
                      "Exit with 1 when the report found unknown words (for CI)");
  fail_on_words->excludes(answers);
  check->add_flag("--in-place", check_arguments.in_place,
                  "Write the corrections into the page's own files");
  AddLanguageOption(*check, check_arguments.language);
  check->footer(kCheckExitCodes);

  std::string options_answers;
  CLI::App* options = app.add_subcommand("options", "Show Scrivla's options sheet.");
  options
      ->add_option("--answers", options_answers,
                   "Take the answers from FILE (sheet ok, sheet cancel)")
      ->type_name("FILE");
  options->footer(kOptionsExitCodes);

  LookupArguments lookup_arguments;
  CLI::App* lookup = app.add_subcommand("lookup",
                                        "Look a word up in an online dictionary: the one chosen "
                                        "for Look up Meaning, or a named one.");
  lookup->add_option("word", lookup_arguments.word, "The word or words")
      ->required()
      ->type_name("WORD");
  lookup->add_option("--dictionary", lookup_arguments.dictionary, "The online dictionary's name")
      ->type_name("NAME");
  lookup->add_flag("--no-open", lookup_arguments.no_open,
                   "Print the lookup address instead of opening it");
  lookup->add_option("--answers", lookup_arguments.answers, "Take the answers from FILE")
      ->type_name("FILE");
  lookup->footer("Exit codes: 0 opened, 1 nothing to open, 2 error.");

  std::string library;
  CLI::App* register_command = app.add_subcommand(
      "register",
      "Register the library: its class, program identifiers, browser entries and type library.");
  register_command
      ->add_option("library", library, "The library (default: Scrivla.so beside this command)")
      ->type_name("LIBRARY");
  register_command->footer(kDoneExitCodes);
  CLI::App* unregister_command = app.add_subcommand(
      "unregister", "Remove the library's registration, keeping the shared parent keys.");
  unregister_command
      ->add_option("library", library, "The library (default: Scrivla.so beside this command)")
      ->type_name("LIBRARY");
  unregister_command->footer(kDoneExitCodes);

  std::string root;
  std::string key;
  std::string file;
  CLI::App* hive = app.add_subcommand("hive", "Export or import registry hives (.reg text).");
  hive->require_subcommand(1);
  hive->footer(kDoneExitCodes);
  CLI::App* hive_export =
      hive->add_subcommand("export", "Write a root's hive, or one key's tree, as .reg text.");
  hive_export->add_option("root", root, "HKLM, HKCU or HKCR")->required();
  hive_export->add_option("key", key, "A key below the root (default: the whole hive)");
  hive_export->add_option("-o,--output", file, "The file to write (default: standard output)");
  hive_export->footer(kDoneExitCodes);
  CLI::App* hive_import = hive->add_subcommand("import", "Merge .reg text into a root's hive.");
  hive_import->add_option("root", root, "HKLM, HKCU or HKCR")->required();
  hive_import->add_option("file", file, "The .reg file")->required();
  hive_import->footer(kDoneExitCodes);

  CLI::App* languages = AddLanguagesCommand(app);

  int browser_code = kError;
  AddBrowserCommands(app, out_, err_, browser_code);

  auto named = [&app](const std::string& name) -> CLI::App* {
    for (CLI::App* each : app.get_subcommands([](CLI::App*) { return true; })) {
      if (each->check_name(name)) return each;
    }
    return nullptr;
  };
  if (CLI::App* browser = named("browser")) {
    browser->footer(kDoneExitCodes);
    for (CLI::App* each : browser->get_subcommands([](CLI::App*) { return true; }))
      each->footer(kDoneExitCodes);
  }

  // A first word that is no option and names no subcommand is told as such, with the list.
  if (argc >= 2 && argv[1][0] != '-' && named(argv[1]) == nullptr) {
    std::string names;
    for (const CLI::App* each : app.get_subcommands([](CLI::App*) { return true; })) {
      names += (names.empty() ? "" : ", ") + each->get_name();
    }
    err_ << "scrivla: \"" << argv[1] << "\" is not a subcommand; the subcommands are: " << names
         << " (\"scrivla --help\" tells more)\n";
    return kError;
  }

  try {
    // The pages after a "--" of check are pages whatever they look like. The parser takes no
    // more positionals after one once it has some before, so they are set aside here and
    // added in order after the parse.
    int parsed_count = argc;
    std::vector<std::string> after_dashes;
    if (argc >= 2 && check->check_name(argv[1])) {
      for (int i = 2; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--") continue;
        for (int k = i + 1; k < argc; ++k) after_dashes.emplace_back(argv[k]);
        if (!after_dashes.empty()) {
          parsed_count = i;
          pages->required(false);
        }
        break;
      }
    }
    app.parse(parsed_count, argv);
    check_arguments.pages.insert(check_arguments.pages.end(), after_dashes.begin(),
                                 after_dashes.end());
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, out_, err_);
    return code == 0 ? kDone : kError;
  }

  if (app.got_subcommand("browser")) return browser_code;
  CSubcommands run(in_, out_, err_);
  try {
    if (check->parsed()) {
      check_arguments.progress = &err_ == &std::cerr && ::isatty(STDERR_FILENO) == 1;
      return run.Check(check_arguments);
    }
    if (languages->parsed()) return ListLanguages(out_, err_);
    if (options->parsed()) return run.Options(options_answers);
    if (lookup->parsed()) return run.Lookup(lookup_arguments);
    if (register_command->parsed()) return run.Register(library, false);
    if (unregister_command->parsed()) return run.Register(library, true);
    if (hive_export->parsed()) return run.Export(root, key, file);
    if (hive_import->parsed()) return run.Import(root, file);
  } catch (const std::exception& failure) {
    err_ << "scrivla: " << failure.what() << "\n";
  }
  return kError;
}

}  // namespace scrivla::app
