#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <QLabel>

namespace scrivla::ui::qt {

// A static text of a dialog template drawn with its own font and colours: the version label of
// the About page, in bold. A left click asks the shell to open the label's text (the parent is
// never notified instead: nothing here asks for that).
class CLabel : public QObject {
  Q_OBJECT

 public:
  explicit CLabel(QObject* parent = nullptr);
  ~CLabel() override;
  CLabel(const CLabel&) = delete;
  CLabel& operator=(const CLabel&) = delete;

  // Takes the dialog's font (weight normal) and the system's colours: window text on the
  // dialog's own background (the palette's window colour), which the label does not paint over:
  // under a palette whose buttons differ from its windows (a dark one) a face colour of its own
  // would show as a band. Detaching gives the label back its own.
  void Attach(QLabel* label);
  void Detach();
  QLabel* label() const { return label_.data(); }

  // Bold (700) or normal (400); rebuilds the font and redraws.
  void SetBold(bool bold = true);
  bool IsBold() const { return font_.weight() == QFont::Bold; }
  QColor TextColor() const { return text_color_; }
  QColor BackgroundColor() const { return background_color_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();

  QPointer<QLabel> label_;
  QFont font_;
  QColor text_color_;
  QColor background_color_;
  QFont saved_font_;
  QPalette saved_palette_;
  bool saved_fill_ = false;
};

}  // namespace scrivla::ui::qt
