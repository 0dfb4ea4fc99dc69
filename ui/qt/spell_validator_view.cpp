#include "ui/qt/spell_validator_view.h"

#include <QLabel>

#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_modal_answerer.h"
#include "ui/qt/qt_resources.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_window_placement.h"

namespace scrivla::ui::qt {
namespace {

using Dlg = CSpellValidatorDlg;

// The buttons that end the dialog with their own id.
constexpr int kEndingButtons[] = {Dlg::kIgnore, Dlg::kIgnoreAll, Dlg::kChange, Dlg::kChangeAll,
                                  Dlg::kAdd,    Dlg::kOptions,   Dlg::kCancel};

}  // namespace

CSpellValidatorView::CSpellValidatorView(CSpellValidatorDlg& dialog, QWidget* owner)
    : dialog_(dialog), owner_(owner) {
  window_ = BuildDialog(Dlg::kTemplateId, owner);
  if (window_ == nullptr) return;
  word_ = Control<QLineEdit>(*window_, Dlg::kWordEditId);
  replacement_ = Control<QLineEdit>(*window_, Dlg::kReplacementEditId);
  suggestions_ = Control<QListWidget>(*window_, Dlg::kSuggestionListId);
  change_ = Control<QPushButton>(*window_, Dlg::kChange);
  change_all_ = Control<QPushButton>(*window_, Dlg::kChangeAll);
  link_label_ = Control<QLabel>(*window_, Dlg::kLookupLinkId);
  if (word_ == nullptr || replacement_ == nullptr || suggestions_ == nullptr ||
      change_ == nullptr || change_all_ == nullptr || link_label_ == nullptr) {
    // A template from another build that lacks what the dialog works with.
    window_.reset();
    return;
  }

  // The module's own icon, for the title bar and the task bar alike.
  window_->setWindowIcon(LoadQtIcon(Dlg::kIconId));

  // The lookup link over the label's own text, without a tool tip.
  link_ = std::make_unique<CHyperLink>();
  link_->SetHyperLinkExtendedStyle(CHyperLink::kNoToolTip);
  link_->Attach(link_label_);

  window_->setWindowTitle(FromAnsi(dialog_.GetCaption()));
  word_->setText(FromUtf8(dialog_.GetWord()));
  replacement_->clear();
  FillSuggestionList();
  ShowSelection();
  replacement_->selectAll();
  replacement_->setFocus(Qt::OtherFocusReason);

  connect(suggestions_, &QListWidget::itemSelectionChanged, this,
          &CSpellValidatorView::OnSelectionChanged);
  // The first click of the double click has selected the item, and so put it into the
  // replacement: Change then changes the word to it.
  connect(suggestions_, &QListWidget::itemDoubleClicked, this, [this] {
    QMetaObject::invokeMethod(change_, &QPushButton::click, Qt::QueuedConnection);
  });
  connect(replacement_, &QLineEdit::textEdited, this, &CSpellValidatorView::OnReplacementEdited);
  for (int id : kEndingButtons) {
    if (QPushButton* button = Control<QPushButton>(*window_, id)) {
      connect(button, &QPushButton::clicked, this, [this, id] { End(id); });
    }
  }
  Place();
}

CSpellValidatorView::~CSpellValidatorView() {
  // The link goes with the window: detached first, while its label still exists.
  link_.reset();
}

void CSpellValidatorView::FillSuggestionList() {
  filling_ = true;
  suggestions_->clear();
  for (const std::string& item : dialog_.GetListItems()) AddString(*suggestions_, FromUtf8(item));
  suggestions_->setEnabled(dialog_.IsListEnabled());
  if (dialog_.GetSelection() >= 0) {
    suggestions_->setCurrentRow(dialog_.GetSelection());
  } else {
    suggestions_->setCurrentRow(-1);
    suggestions_->clearSelection();
  }
  filling_ = false;
}

void CSpellValidatorView::ShowSelection() {
  replacement_->setText(FromUtf8(dialog_.GetReplacementText()));
  link_->SetHyperLink(dialog_.GetLookupTarget());
  link_label_->setVisible(dialog_.IsLookupLinkShown());
  UpdateChangeButtons();
}

void CSpellValidatorView::UpdateChangeButtons() {
  const bool enabled = dialog_.IsChangeEnabled();
  change_->setEnabled(enabled);
  change_all_->setEnabled(enabled);
}

void CSpellValidatorView::OnSelectionChanged() {
  if (filling_) return;
  const QList<QListWidgetItem*> selected = suggestions_->selectedItems();
  dialog_.SelectSuggestion(selected.isEmpty() ? -1 : suggestions_->row(selected.front()));
  ShowSelection();
}

void CSpellValidatorView::OnReplacementEdited(const QString& text) {
  dialog_.SetTypedReplacement(text.toStdU16String());
  UpdateChangeButtons();
}

void CSpellValidatorView::Place() {
  const QSize size = FrameSize(*window_);
  if (std::optional<settings::WindowPlacement> placement =
          dialog_.GetPlacementToApply(size.width(), size.height())) {
    ApplyPlacement(*window_, *placement);
  } else {
    CentreOver(*window_, owner_);
  }
}

void CSpellValidatorView::End(int result) { window_->done(result); }

int CSpellValidatorView::Exec() {
  if (window_ == nullptr) return -1;
  const resources::DialogTemplate* dialog = FindDialogTemplate(Dlg::kTemplateId);
  // Modal from its first showing; exec() keeps it so.
  window_->setWindowModality(Qt::ApplicationModal);
  window_->show();
  if (dialog != nullptr && (dialog->style & resources::kDialogSetForeground) != 0) {
    window_->raise();
    window_->activateWindow();
  }
  const int result = window_->exec();
  dialog_.SetCurrentPlacement(PlacementOf(*window_));
  // Escape and the close box reject the dialog, which is Cancel.
  return result == QDialog::Rejected ? Dlg::kCancel : result;
}

int PresentValidator(CQtModalAnswerer& answerer, CSpellValidatorDlg& dialog,
                     platform::WindowHandle owner) {
  CSpellValidatorView view(dialog, answerer.WidgetOf(owner));
  if (!view.IsBuilt()) return -1;
  CQtModalAnswerer::CScopedWindow registered(answerer, platform::ActiveWindow(), view.window());
  return view.Exec();
}

}  // namespace scrivla::ui::qt
