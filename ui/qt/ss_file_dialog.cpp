/*
 * Runs a QFileDialog from settings held in the ANSI code page and gives the chosen path back in
 * the same form. The constructor and the setters only store values; DoModal turns them into dialog
 * options, runs the dialog and fills path_, from which GetFileName takes the bare name. A
 * cancelled or refused run leaves path_ as it was, so only a return of IDOK says that it holds a
 * new choice.
 */
#include "ui/qt/ss_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/modal.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_translations.h"

namespace scrivla::ui::qt {

CSSFileDialog::CSSFileDialog(bool open, std::string_view default_extension,
                             std::string_view file_name, unsigned flags, std::string_view filter,
                             QWidget* owner)
    : open_(open),
      default_extension_(default_extension),
      file_name_(file_name),
      flags_(flags),
      filters_(NameFilters(filter)),
      owner_(owner) {}

QStringList CSSFileDialog::NameFilters(std::string_view filter) {
  // "Texts|*.txt;*.log||" splits into "Texts", "*.txt;*.log" and two empty parts, and gives the
  // one entry "Texts (*.txt *.log)". The loop steps by pairs, so a last description without
  // patterns is passed over.
  QStringList parts = FromAnsi(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    if (description.isEmpty()) break;
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    QString joined = patterns.join(QLatin1Char(' '));
    // A description that already ends with its patterns in parentheses is taken as it is.
    if (description.trimmed().endsWith(QStringLiteral("(") + joined + QStringLiteral(")"))) {
      filters << description.trimmed();
    } else {
      filters << description + QStringLiteral(" (") + joined + QStringLiteral(")");
    }
  }
  return filters;
}

void CSSFileDialog::SetInitialFolder(std::string_view folder) {
  initial_folder_ = std::string(folder);
}

void CSSFileDialog::SetTitle(std::string_view title) { title_ = std::string(title); }

int CSSFileDialog::DoModal() {
  UseQtTranslationsOfInterfaceLanguage();
  QFileDialog dialog(owner_.data());
  if (!title_.empty()) dialog.setWindowTitle(FromAnsi(title_));
  dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open_ && (flags_ & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
  // The option is a negative one: it is set for an open, and for a save without
  // OFN_OVERWRITEPROMPT.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, open_ || (flags_ & OFN_OVERWRITEPROMPT) == 0);
  if (!filters_.isEmpty()) dialog.setNameFilters(filters_);
  if (!default_extension_.empty()) dialog.setDefaultSuffix(FromAnsi(default_extension_));
  if (!initial_folder_.empty()) {
    QFileInfo folder(FromAnsi(initial_folder_));
    // A path that is not an existing folder counts as a file's path and gives its parent.
    dialog.setDirectory(folder.isDir() ? folder.absoluteFilePath() : folder.absolutePath());
  }
  if (!file_name_.empty()) dialog.selectFile(FromAnsi(file_name_));

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return platform::IDCANCEL;
  }
  QString chosen = QDir::cleanPath(dialog.selectedFiles().constFirst());
  // This is tested after the dialog has closed, so a missing folder ends the run as a cancel and
  // the user is not asked again.
  if ((flags_ & OFN_PATHMUSTEXIST) != 0 && !QFileInfo(chosen).absoluteDir().exists()) {
    return platform::IDCANCEL;
  }
  path_ = ToAnsi(QDir::toNativeSeparators(chosen));
  return platform::IDOK;
}

std::string CSSFileDialog::GetFileName() const {
  return ToAnsi(QFileInfo(FromAnsi(path_)).fileName());
}

}  // namespace scrivla::ui::qt
