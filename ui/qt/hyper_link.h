#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <QLabel>

namespace scrivla::ui::qt {

// A link over a label of a dialog template: the label text drawn underlined in the link
// colour (the visited colour once it has been followed), the hand cursor over it, a tool tip,
// and a click (press and release over the label) that opens the target with the shell's
// "open" action. The look-up link of the validator is one.
//
// The colours are the browser's: the values "Anchor Color" and "Anchor Color Visited" under
// "Software\Microsoft\Internet Explorer\Settings" of the current user, each "r,g,b" in decimal;
// a value that is missing or does not read so leaves its colour at the label's palette's link
// or visited-link colour. They are read when the link attaches.
class CHyperLink : public QObject {
  Q_OBJECT

 public:
  // Extended styles.
  static constexpr unsigned kNoToolTip = 0x1;

  static constexpr QColor kDefaultLinkColor{0, 0, 255};
  static constexpr QColor kDefaultVisitedColor{128, 0, 128};

  explicit CHyperLink(QObject* parent = nullptr);
  ~CHyperLink() override;
  CHyperLink(const CHyperLink&) = delete;
  CHyperLink& operator=(const CHyperLink&) = delete;

  // Takes over `label` until this object is destroyed or detached. Without a label text of
  // its own, the link shows the label's text. Detaching gives the label back its font, colours,
  // cursor and tool tip.
  void Attach(QLabel* label);
  void Detach();
  QLabel* label() const { return label_.data(); }

  void SetLabel(const QString& text);
  QString Label() const { return text_; }
  // The target address, in the ANSI code page as the system holds it.
  void SetHyperLink(std::string_view target);
  const std::string& HyperLink() const { return target_; }
  void SetHyperLinkExtendedStyle(unsigned style);
  unsigned HyperLinkExtendedStyle() const { return extended_style_; }

  QColor LinkColor() const { return link_color_; }
  QColor VisitedColor() const { return visited_color_; }
  bool IsVisited() const { return visited_; }
  // What the tool tip shows now; empty with kNoToolTip.
  QString ToolTip() const;

  // Opens the target, as a click does; marks the link visited when the opener started.
  bool Navigate();

  // "r,g,b": three decimal numbers from 0 to 255, separated by commas, blanks allowed around
  // them; nullopt for anything else.
  static std::optional<QColor> ParseColor(std::string_view text);

 protected:
  // The tool tip's text when tool tips are on: the target address.
  virtual QString ToolTipText() const;
  void UpdateLook();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReadColors();

  QPointer<QLabel> label_;
  QString text_;
  bool has_text_ = false;
  std::string target_;
  unsigned extended_style_ = 0;
  QColor link_color_ = kDefaultLinkColor;
  QColor visited_color_ = kDefaultVisitedColor;
  bool visited_ = false;
  bool pressed_ = false;
  // What the label had before it was attached.
  QFont saved_font_;
  QPalette saved_palette_;
  QString saved_tool_tip_;
  QString saved_text_;
  bool saved_had_cursor_ = false;
};

}  // namespace scrivla::ui::qt
