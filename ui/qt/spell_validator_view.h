#pragma once

#include <memory>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QPushButton>

#include "platform/modal.h"
#include "ui/model/spell_validator_dlg.h"
#include "ui/qt/hyper_link.h"

namespace scrivla::ui::qt {

class CQtModalAnswerer;

// The Not in Dictionary dialog on Qt: a dialog built from template 103 of the resource source,
// showing a CSpellValidatorDlg and writing the user's choices into it. The dialog object has
// prepared the showing (the first suggestion selected and in the replacement) before the view
// is made; the view holds the object for its own lifetime, one showing.
//
// What the user does goes through the object's front-end operations: selecting a suggestion
// (the selection rule), typing into the replacement (Change and Change All follow it), and the
// buttons, which end the dialog with their ids (Cancel, Escape and the close box with 2). A
// double click on a suggestion posts a click of Change. The link 259 is a CHyperLink without
// tool tip, shown while a suggestion is selected and aimed at the object's lookup target. The
// window opens at the saved placement's top-left corner with its own size, or centred over its
// owner; its placement goes back into the object when it closes.
class CSpellValidatorView : public QObject {
  Q_OBJECT

 public:
  // Builds and initialises the dialog over `owner` (may be null). IsBuilt() is false when the
  // resource source has no template 103.
  CSpellValidatorView(CSpellValidatorDlg& dialog, QWidget* owner);
  ~CSpellValidatorView() override;
  CSpellValidatorView(const CSpellValidatorView&) = delete;
  CSpellValidatorView& operator=(const CSpellValidatorView&) = delete;

  bool IsBuilt() const { return window_ != nullptr; }
  QDialog* window() const { return window_.get(); }

  // Places the window, runs it modally and reports its placement to the object; returns the
  // id of the button that ended it, or -1 when the dialog could not be built.
  int Exec();

 private:
  void FillSuggestionList();
  // Brings the replacement edit, the link and the Change buttons up to the object's state.
  void ShowSelection();
  void UpdateChangeButtons();
  void Place();
  void OnSelectionChanged();
  void OnReplacementEdited(const QString& text);
  void End(int result);

  CSpellValidatorDlg& dialog_;
  QWidget* owner_;
  std::unique_ptr<QDialog> window_;
  QLineEdit* word_ = nullptr;
  QLineEdit* replacement_ = nullptr;
  QListWidget* suggestions_ = nullptr;
  QPushButton* change_ = nullptr;
  QPushButton* change_all_ = nullptr;
  QLabel* link_label_ = nullptr;
  std::unique_ptr<CHyperLink> link_;
  bool filling_ = false;
};

// The presenter of kind "validator": the view over `owner`'s widget, registered under the
// dialog's own window handle while it is shown.
int PresentValidator(CQtModalAnswerer& answerer, CSpellValidatorDlg& dialog,
                     platform::WindowHandle owner);

}  // namespace scrivla::ui::qt
