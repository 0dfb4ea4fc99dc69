/*
 * Turns a dialog template, found by its id, into a Qt dialog: the template's style bits choose the
 * title-bar buttons and the builder adds the controls. With an unknown id the constructor returns
 * early, leaving built_ false.
 */
#include "ui/options/template_dialog.h"

#include "platform/modal.h"
#include "resources/resource_table.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_window_placement.h"

namespace scrivla::ui::options {

CTemplateDialog::CTemplateDialog(int template_id, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(template_id));
  const resources::DialogTemplate* dialog = qt::FindDialogTemplate(template_id);
  if (dialog == nullptr) return;
  // CustomizeWindowHint drops Qt's default title-bar hints, so a button appears only when its
  // style bit adds it below.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if ((dialog->style & resources::kDialogCaption) != 0) flags |= Qt::WindowTitleHint;
  if ((dialog->style & resources::kDialogSystemMenu) != 0) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  if ((dialog->style & resources::kDialogContextHelp) != 0) {
    flags |= Qt::WindowContextHelpButtonHint;
  }
  setWindowFlags(flags);
  setSizeGripEnabled(false);
  qt::KeepInView(*this);
  qt::BuildFromTemplate(*dialog, *this);
  built_ = true;
}

void CTemplateDialog::FocusFirstControl() {
  // The focus chain is a ring, so coming back to the dialog itself ends the search.
  for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this;
       widget = widget->nextInFocusChain()) {
    if (widget->isEnabled() && widget->isVisibleTo(this) &&
        (widget->focusPolicy() & Qt::TabFocus) != 0) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

// With a handler set the dialog stays open unless the handler ends it.
void CTemplateDialog::reject() {
  if (on_cancel_) {
    on_cancel_();
  } else {
    done(platform::IDCANCEL);
  }
}

}  // namespace scrivla::ui::options
