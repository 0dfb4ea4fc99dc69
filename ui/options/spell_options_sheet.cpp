#include "ui/options/spell_options_sheet.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/options/known_window.h"
#include "ui/options/spell_options_about_page.h"
#include "ui/options/spell_options_dictionary_page.h"
#include "ui/options/spell_options_general_page.h"
#include "ui/options/spell_options_others_page.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_modal_answerer.h"
#include "ui/qt/qt_resources.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_translations.h"
#include "ui/qt/qt_window_placement.h"

namespace scrivla::ui::options {

CSpellOptionsSheet::CSpellOptionsSheet(CSpellOptionsDlg& dialog, QWidget* owner)
    : QDialog(owner), dialog_(dialog) {
  qt::UseQtTranslationsOfInterfaceLanguage();
  setObjectName(QStringLiteral("options"));
  setWindowTitle(qt::FromAnsi(dialog.GetCaption()));
  setWindowIcon(qt::LoadQtIcon(CSpellOptionsDlg::kIconId));
  // OK and Cancel only: no Apply, no context help.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  qt::KeepInView(*this);

  settings::CSpellOptions& settings = dialog.GetSettings();
  pages_[CSpellOptionsDlg::kAboutPage] = new CSpellOptionsAboutPage();
  pages_[CSpellOptionsDlg::kGeneralPage] = new CSpellOptionsGeneralPage(settings);
  pages_[CSpellOptionsDlg::kDictionaryPage] = new CSpellOptionsDictionaryPage(settings);
  pages_[CSpellOptionsDlg::kOthersPage] = new CSpellOptionsOthersPage(settings);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("tabs"));
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->setUsesScrollButtons(false);
  stack_ = new QStackedWidget(this);
  stack_->setFrameShape(QFrame::StyledPanel);
  for (CSpellOptionsPage* page : pages_) {
    tabs_->addTab(page->TabLabel());
    stack_->addWidget(page);
  }
  FitToPages();

  // OK and Cancel, with the toolkit's own (translated) texts, known by the platform's ids.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName(QString::number(platform::IDOK));
  ok_->setDefault(true);
  cancel_ = buttons->button(QDialogButtonBox::Cancel);
  cancel_->setObjectName(QString::number(platform::IDCANCEL));
  connect(buttons, &QDialogButtonBox::accepted, this, &CSpellOptionsSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSpellOptionsSheet::reject);

  // The margins of the platform's property sheet: 7 dialog units.
  const qt::DialogBaseUnits units = qt::BaseUnitsOf(pages_[0]->font());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(stack_);
  layout->addSpacing(units.Y(7));
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(tabs_, &QTabBar::currentChanged, this, &CSpellOptionsSheet::OnTabChanged);
  adjustSize();
}

CSpellOptionsSheet::~CSpellOptionsSheet() = default;

void CSpellOptionsSheet::FitToPages() {
  // The pages are the templates' size (or larger, where a text needed more room); the frame
  // goes round the largest, and the sheet's layout round the frame.
  QSize page_size(0, 0);
  // Width and height are maximised separately: pages of 300x200 and 280x220 give 300x220, and a
  // frame width of 1 makes the stack 302x222.
  for (CSpellOptionsPage* page : pages_) page_size = page_size.expandedTo(page->size());
  const QSize stack_size = page_size + QSize(2 * stack_->frameWidth(), 2 * stack_->frameWidth());
  if (stack_->size() != stack_size || stack_->minimumSize() != stack_size) {
    stack_->setFixedSize(stack_size);
  }
}

CSpellOptionsPage* CSpellOptionsSheet::Page(int index) const {
  return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CSpellOptionsSheet::CurrentPage() const { return stack_->currentIndex(); }

void CSpellOptionsSheet::ShowPage(int index) {
  CSpellOptionsPage* page = Page(index);
  if (page == nullptr) return;
  {
    // The former value is put back rather than false, so a call made while the signal is already
    // muted does not unmute it early.
    const bool was = switching_;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = was;
  }
  stack_->setCurrentIndex(index);
  // Initialising can enlarge the page to fit its texts, so the frame is measured afterwards.
  page->Initialize();
  FitToPages();
}

bool CSpellOptionsSheet::SetCurrentPage(int index) {
  if (Page(index) == nullptr) return false;
  if (index == CurrentPage()) return true;
  // The signal runs OnTabChanged before this call returns, so the stack's index already tells
  // whether the current page let go.
  tabs_->setCurrentIndex(index);
  return CurrentPage() == index;
}

void CSpellOptionsSheet::OnTabChanged(int index) {
  if (switching_) return;
  // The tab bar has already moved here, but the stack still shows the page being left.
  const int current = CurrentPage();
  if (index == current) return;
  CSpellOptionsPage* leaving = Page(current);
  if (leaving != nullptr && !leaving->OnKillActive()) {
    // The page stays: its tab is selected again.
    switching_ = true;
    tabs_->setCurrentIndex(current);
    switching_ = false;
    return;
  }
  ShowPage(index);
}

// NOLINTNEXTLINE(bugprone-virtual-near-miss): not an override, see the declaration
int CSpellOptionsSheet::Exec() {
  ShowPage(CSpellOptionsDlg::kStartPage);
  // Centred over its owner once the first page has given it its size.
  CentreOverOwner(*this);
  const int result = exec();
  return result == platform::IDOK ? platform::IDOK : platform::IDCANCEL;
}

void CSpellOptionsSheet::accept() {
  CSpellOptionsPage* current = Page(CurrentPage());
  if (current != nullptr && !current->OnKillActive()) return;
  // Checking and applying are separate passes: if the third page refuses, the first two have not
  // yet written to the settings record.
  for (int i = 0; i < PageCount(); ++i) {
    CSpellOptionsPage* page = Page(i);
    if (!page->IsInitialized() || page->OnCheckApply()) continue;
    // ShowPage goes straight to the refusing page without asking the current one again, which has
    // just agreed to be left.
    ShowPage(i);
    return;
  }
  for (CSpellOptionsPage* page : pages_) {
    if (page->IsInitialized()) page->OnApply();
  }
  done(platform::IDOK);
}

void CSpellOptionsSheet::reject() { done(platform::IDCANCEL); }

void CSpellOptionsSheet::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Tab and Ctrl+Page Down go to the next page, Ctrl+Shift+Tab and Ctrl+Page Up to the
  // previous one, as in every tabbed sheet; the current page may refuse to be left.
  const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
  const int key = event->key();
  int step = 0;
  // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both are tested.
  // This test precedes the forward one, which would also match a shifted Key_Tab.
  if (control && (key == Qt::Key_Backtab ||
                  (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier) != 0) ||
                  key == Qt::Key_PageUp)) {
    step = -1;
  } else if (control && (key == Qt::Key_Tab || key == Qt::Key_PageDown)) {
    step = 1;
  }
  if (step == 0) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Adding PageCount keeps the dividend from going negative: with four pages, stepping back from 0
  // gives (0 - 1 + 4) % 4 = 3, and forward from 3 gives 8 % 4 = 0.
  SetCurrentPage((CurrentPage() + step + PageCount()) % PageCount());
  event->accept();
}

int PresentOptions(qt::CQtModalAnswerer& answerer, CSpellOptionsDlg& dialog,
                   platform::WindowHandle owner) {
  CSpellOptionsSheet sheet(dialog, answerer.WidgetOf(owner));
  // Declared after the sheet, so it is destroyed first and the answerer's scope ends while the
  // sheet still exists.
  qt::CQtModalAnswerer::CScopedWindow window(answerer, platform::ActiveWindow(), &sheet);
  return sheet.Exec();
}

void RegisterQtPresenters(qt::CQtModalAnswerer& answerer) {
  // The answerer owns its presenters, so the reference they keep lives as long as they do.
  answerer.SetPresenter(
      "options", [&answerer](platform::ModalDialog& dialog, platform::WindowHandle owner) {
        // A dialog of another type makes the cast null and is answered with -1, without a sheet
        // being built.
        auto* options = dynamic_cast<CSpellOptionsDlg*>(&dialog);
        return options != nullptr ? PresentOptions(answerer, *options, owner) : -1;
      });
}

}  // namespace scrivla::ui::options
