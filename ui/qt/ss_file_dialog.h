#pragma once

#include <string>
#include <string_view>

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace scrivla::ui::qt {

// The open and save file dialog of the dictionary page and editor, on QFileDialog. Paths and
// texts are in the ANSI code page, as the system holds them.
class CSSFileDialog {
 public:
  // The flags the dialogs use.
  static constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;   // a save asks before it replaces a file
  static constexpr unsigned OFN_HIDEREADONLY = 0x4;      // no read-only check box (Qt has none)
  static constexpr unsigned OFN_PATHMUSTEXIST = 0x800;   // only files in an existing folder
  static constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;  // an open takes only an existing file

  // `filter` is written with "|" between its parts: description, pattern, description,
  // pattern, ... and an empty part (or the end) after the last; patterns are separated by ";".
  // `default_extension` ("dic" or ".dic") is added to a name typed without one.
  CSSFileDialog(bool open, std::string_view default_extension, std::string_view file_name,
                unsigned flags, std::string_view filter, QWidget* owner);

  // The folder the dialog starts in; a path naming a file starts in that file's folder.
  void SetInitialFolder(std::string_view folder);
  void SetTitle(std::string_view title);

  // 1 (IDOK) when the user chose a file, 2 (IDCANCEL) otherwise.
  int DoModal();
  // The chosen file's full path, and its bare name; empty before a confirmed run.
  const std::string& GetPathName() const { return path_; }
  std::string GetFileName() const;

  // The filter in Qt's form: one "Description (patterns)" per entry.
  static QStringList NameFilters(std::string_view filter);

 private:
  bool open_;
  std::string default_extension_;
  std::string file_name_;
  unsigned flags_;
  QStringList filters_;
  QPointer<QWidget> owner_;
  std::string initial_folder_;
  std::string title_;
  std::string path_;
};

}  // namespace scrivla::ui::qt
