/*
 * Draws an existing QLabel in its window's font at a chosen weight, and asks the shell to open its
 * text on a left press. Attach saves the label's font, palette and fill flag and Detach restores
 * them, also from the destructor and before a new attachment. Apply copies the kept font and
 * colours to the label and does nothing without one, so SetBold works before Attach too.
 */
#include "ui/qt/label.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "platform/shell.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::qt {

CLabel::CLabel(QObject* parent) : QObject(parent) {
  font_.setWeight(QFont::Normal);
  QPalette system = QApplication::palette();
  text_color_ = system.color(QPalette::Active, QPalette::WindowText);
  background_color_ = system.color(QPalette::Active, QPalette::Window);
}

CLabel::~CLabel() { Detach(); }

void CLabel::Attach(QLabel* label) {
  // Read before font_ is replaced by the dialog's font below, so a SetBold(true) made before
  // attaching still gives bold.
  bool bold = IsBold();
  Detach();
  if (label == nullptr) return;
  label_ = label;
  saved_font_ = label->font();
  saved_palette_ = label->palette();
  saved_fill_ = label->autoFillBackground();
  // The dialog's font, at the weight asked for.
  QWidget* dialog = label->window();
  font_ = dialog != nullptr ? dialog->font() : label->font();
  font_.setWeight(bold ? QFont::Bold : QFont::Normal);
  label->installEventFilter(this);
  Apply();
}

void CLabel::Detach() {
  if (label_ != nullptr) {
    label_->removeEventFilter(this);
    label_->setFont(saved_font_);
    label_->setPalette(saved_palette_);
    label_->setAutoFillBackground(saved_fill_);
  }
  label_ = nullptr;
}

void CLabel::SetBold(bool bold) {
  font_.setWeight(bold ? QFont::Bold : QFont::Normal);
  Apply();
}

void CLabel::Apply() {
  if (label_ == nullptr) return;
  label_->setFont(font_);
  QPalette palette = label_->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, text_color_);
    palette.setColor(group, QPalette::Window, background_color_);
  }
  label_->setPalette(palette);
  label_->setAutoFillBackground(false);
  label_->update();
}

bool CLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != label_.data() || event->type() != QEvent::MouseButtonPress) return false;
  if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
  platform::ShellOpen(ToAnsi(label_->text()));
  // The press is consumed whatever the shell call returns, so the label does not handle it as
  // well.
  return true;
}

}  // namespace scrivla::ui::qt
