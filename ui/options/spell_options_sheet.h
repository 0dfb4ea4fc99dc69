#pragma once

#include <array>
#include <memory>

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

#include "platform/modal.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/options/spell_options_page.h"

namespace scrivla::ui::qt {
class CQtModalAnswerer;
}

namespace scrivla::ui::options {

// The options sheet on Qt: a tabbed dialog over a CSpellOptionsDlg with its four pages (About,
// General, Language and Dictionaries, Others), OK and Cancel. It opens on the About page every
// time. Each page is initialised when it is first shown; leaving a page asks it first (the
// dictionary page may refuse). OK asks every shown page whether it accepts and, when all do,
// has each apply its values to the settings record in page order, then ends with IDOK; Cancel,
// Escape and the close box end with IDCANCEL and apply nothing. Pages never shown take no part.
class CSpellOptionsSheet : public QDialog {
  Q_OBJECT

 public:
  CSpellOptionsSheet(CSpellOptionsDlg& dialog, QWidget* owner);
  ~CSpellOptionsSheet() override;

  // Shows the first page and runs the sheet modally; IDOK or IDCANCEL.
  // NOLINTNEXTLINE(bugprone-virtual-near-miss): Exec runs QDialog::exec after its own set-up
  int Exec();

  int PageCount() const { return static_cast<int>(pages_.size()); }
  CSpellOptionsPage* Page(int index) const;
  template <typename PageType>
  PageType* PageAs(int index) const {
    return qobject_cast<PageType*>(Page(index));
  }
  int CurrentPage() const;
  // Moves to page `index` as a click on its tab does: the current page may refuse to be left.
  // True when the page is current afterwards.
  bool SetCurrentPage(int index);

  QTabBar* Tabs() const { return tabs_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnTabChanged(int index);
  // Makes `index` the shown page, initialising it the first time.
  void ShowPage(int index);
  // Sizes the pages' frame to the largest page.
  void FitToPages();

  CSpellOptionsDlg& dialog_;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::array<CSpellOptionsPage*, CSpellOptionsDlg::kPageCount> pages_{};
  bool switching_ = false;
};

// The presenter of the dialog kind "options": the sheet over `owner`'s widget, standing for
// the window handle that the modal run made active, for as long as it is shown.
int PresentOptions(qt::CQtModalAnswerer& answerer, CSpellOptionsDlg& dialog,
                   platform::WindowHandle owner);

// Registers this folder's presenters with the Qt answerer: "options". The command and the
// component pass it as the Qt front end's presenter registration.
void RegisterQtPresenters(qt::CQtModalAnswerer& answerer);

}  // namespace scrivla::ui::options
