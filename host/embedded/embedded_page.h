#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/host/host_document.h"
#include "document/host/host_element.h"
#include "platform/modal.h"

namespace scrivla::host {

class CPageModel;

struct EmbeddedPageOptions {
  // Hand each window that the page opens (window.open) to the shell's open action. Off for
  // tests and batch use: the request is still recorded in OpenedWindows().
  bool open_windows_with_shell = true;
  // Frames nested deeper than this are left empty, with a note.
  int max_frame_depth = 32;
  // Whether the page's objects answer QueryTopLevelBrowser (as in a browser). Off makes the
  // page look like documents held outside any browser.
  bool in_browser = true;
};

// Something the host noticed while loading or saving that the user may want to know: a frame
// cut off because it frames a page that contains it, a frame that is not a local file, a file
// that could not be read or written. `path` is the file (or the file holding the srcdoc) and
// `line` the line of the element concerned (0 when none).
struct EmbeddedNote {
  std::string path;
  unsigned line = 0;
  std::string text;
};

// A window the page asked to open.
struct OpenedWindow {
  std::string url;  // UTF-8, as given
  std::string name;
  std::string features;
  bool handed_to_shell = false;
};

// An event fired at an element (fireEvent). Page scripts never run in this host: the event
// is recorded, not handled.
struct FiredEvent {
  std::string tag;   // lower case
  std::string id;    // the element's id attribute, or ""
  std::string name;  // its name attribute, or ""
  std::string event;
};

struct SaveReport {
  std::vector<std::string> written;  // paths of the files written, in load order
  std::vector<std::string> errors;   // one readable message per file that could not be
                                     // written (nothing else is lost: the others are written)
  bool ok() const { return errors.empty(); }
};

// A page loaded from an HTML file, served through the document host interface (see
// docs/embedded-host.md for the page conventions, the text model and the write-back rules).
//
// Load parses the file with gumbo, then every frame (<frame>, <iframe>, srcdoc) and every
// rich-text editing control's document, to any depth up to max_frame_depth; a frame that would
// load a page it is part of is left empty with a note. Only local files are read; scripts
// never run. The host objects handed out keep the whole page alive.
//
// After a check, Save writes the page file and each frame file whose text was changed, each
// atomically, and only when its bytes changed; every byte outside the changed text stays as
// it was. Not thread-safe: use one page on one thread.
class CEmbeddedPage {
 public:
  // Loads `path`. Null, with `error` set to a message naming the path, when the file cannot be
  // read or is not an HTML page this host can read. Nothing is ever written by a load.
  static std::shared_ptr<CEmbeddedPage> Load(std::string_view path,
                                             const EmbeddedPageOptions& options,
                                             std::string* error);
  // A page held in memory (UTF-8): frames resolve against `base_folder`. Save writes only the
  // frame files; CurrentSource gives the page's own text. Null for text holding a NUL byte
  // (binary data, refused as a file with one is).
  static std::shared_ptr<CEmbeddedPage> LoadHtml(std::string html, std::string_view base_folder,
                                                 const EmbeddedPageOptions& options);

  explicit CEmbeddedPage(std::shared_ptr<CPageModel> model);
  ~CEmbeddedPage();
  CEmbeddedPage(const CEmbeddedPage&) = delete;
  CEmbeddedPage& operator=(const CEmbeddedPage&) = delete;

  std::shared_ptr<document::IHostWindow> TopWindow();
  std::shared_ptr<document::IHostDocument> TopDocument();
  std::shared_ptr<document::IHostBrowser> TopLevelBrowser();
  // The window handle that the page's browser objects report (get_HWND).
  platform::WindowHandle WindowHandle() const;

  const std::vector<EmbeddedNote>& Notes() const;
  const std::vector<OpenedWindow>& OpenedWindows() const;
  const std::vector<FiredEvent>& FiredEvents() const;
  // The text of each range scrolled into view, in order.
  const std::vector<std::u16string>& ScrolledIntoView() const;

  // For tests and callers that build pages: puts a document of this page into design mode or
  // out of it (false when the document is not one of this page's).
  bool SetDesignMode(document::IHostDocument& document, bool on);
  // Makes an <object> element of this page a rich-text editing control whose edited document
  // is `html` (held in memory: its corrections are seen through CurrentSource, not saved).
  bool AttachEditControl(document::IHostElement& object, std::string html);
  // Selects `length` characters from `start` of the element's text (the text of a text area
  // or input, or the element's text in its body), as the user would.
  bool SelectText(document::IHostElement& element, long start, long length);

  // The document's source as it would be written now: for a document read from a file, the
  // file's new bytes; for a srcdoc or a document held in memory, its HTML. nullopt for a
  // document of another page.
  std::optional<std::string> CurrentSource(document::IHostDocument& document);
  // The files that Save would write now.
  std::vector<std::string> ChangedFiles();
  SaveReport Save();

  // Where the first character of a range of this page stands in the file it was read from:
  // the file, and the line and column there (from 1; the column in characters), as an editor
  // names the place. nullopt for a range of another page, text that is no file's (a document
  // held in memory or in an attribute, text put in since the load), an empty story. Asked
  // for places in text order, each costs time in proportion to the distance from the last.
  struct SourcePlace {
    std::string file;
    unsigned line = 0;
    unsigned column = 0;
  };
  std::optional<SourcePlace> SourcePlaceOf(document::IHostTextRange& range);

 private:
  struct LineIndex {
    std::vector<std::uint32_t> starts;  // the offset of each line in the parse buffer
    std::uint32_t last_offset = 0;      // the last place asked for, and its column
    unsigned last_column = 1;
  };
  std::shared_ptr<CPageModel> model_;
  std::map<const void*, LineIndex> lines_;  // by document; the page holds them
};

}  // namespace scrivla::host
