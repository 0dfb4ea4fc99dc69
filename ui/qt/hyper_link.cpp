/*
 * Makes an existing QLabel behave as a link by changing its look and filtering its mouse events.
 * Attach saves the label's look, reads the colours and paints the link; Detach puts the saved
 * values back, and runs from the destructor and before each new attachment. The setters store
 * their value and call UpdateLook, which does nothing without a label, so they work before or
 * after Attach. A left press and release on the label lead to Navigate, which turns the link to
 * its visited colour if the shell call succeeds.
 */
#include "ui/qt/hyper_link.h"

#include <cctype>

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/qt/qt_accessibility.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::qt {
namespace {

constexpr char kSettingsKey[] = "Software\\Microsoft\\Internet Explorer\\Settings";

// A string value of the key, without its terminating NUL; nullopt when absent or not a string.
std::optional<std::string> ReadString(const platform::RegKey& key, std::string_view name) {
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (platform::RegQueryValue(key, name, &type, nullptr, &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type != platform::REG_SZ && type != platform::REG_EXPAND_SZ) return std::nullopt;
  std::string data(size, '\0');
  if (platform::RegQueryValue(key, name, &type, data.data(), &size) != platform::ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The second call reports the size it filled, and the text ends at the first NUL: eight bytes of
  // "0,0,255" with its terminator become seven characters.
  data.resize(size);
  std::size_t end = data.find('\0');
  if (end != std::string::npos) data.resize(end);
  return data;
}

}  // namespace

CHyperLink::CHyperLink(QObject* parent) : QObject(parent) {}

CHyperLink::~CHyperLink() { Detach(); }

std::optional<QColor> CHyperLink::ParseColor(std::string_view text) {
  int parts[3] = {0, 0, 0};
  std::size_t position = 0;
  for (int i = 0; i < 3; ++i) {
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
    std::size_t digits = position;
    int value = 0;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
      value = value * 10 + (text[position] - '0');
      // Testing after each digit keeps the value at 2559 or less (255 * 10 + 9), so a long run of
      // digits cannot overflow the int.
      if (value > 255) return std::nullopt;
      ++position;
    }
    if (position == digits) return std::nullopt;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
    parts[i] = value;
    if (i < 2) {
      if (position >= text.size() || text[position] != ',') return std::nullopt;
      ++position;
    }
  }
  // Anything left after the third number rejects the whole text: "1,2,3,4" stops at position 5 of
  // 7, while "0, 102 ,204" is read to its end.
  if (position != text.size()) return std::nullopt;
  return QColor(parts[0], parts[1], parts[2]);
}

void CHyperLink::ReadColors() {
  // Without the browser's own, the link has the palette's link colours, which a dark palette
  // makes readable on its windows.
  const QPalette palette = label_ != nullptr ? label_->palette() : QPalette();
  link_color_ = palette.color(QPalette::Active, QPalette::Link);
  visited_color_ = palette.color(QPalette::Active, QPalette::LinkVisited);
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RegKey::Root(platform::RootKey::CurrentUser), kSettingsKey,
                           platform::KEY_READ, key) != platform::ERROR_SUCCESS) {
    return;
  }
  if (auto text = ReadString(key, "Anchor Color")) {
    if (auto color = ParseColor(*text)) link_color_ = *color;
  }
  if (auto text = ReadString(key, "Anchor Color Visited")) {
    if (auto color = ParseColor(*text)) visited_color_ = *color;
  }
}

void CHyperLink::Attach(QLabel* label) {
  // Must come before the saving below: attaching the same label again would otherwise save the
  // link's own underlined font and colour as the original.
  Detach();
  if (label == nullptr) return;
  label_ = label;
  saved_font_ = label->font();
  saved_palette_ = label->palette();
  saved_tool_tip_ = label->toolTip();
  saved_text_ = label->text();
  saved_had_cursor_ = label->testAttribute(Qt::WA_SetCursor);
  if (!has_text_) text_ = label->text();

  // The dialog's font, underlined.
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setCursor(Qt::PointingHandCursor);
  label->installEventFilter(this);
  SetAccessibleLink(*label, this);
  ReadColors();
  UpdateLook();
}

void CHyperLink::Detach() {
  // The QPointer turns null when the label is destroyed first, so nothing is restored on a dead
  // widget.
  if (label_ != nullptr) {
    label_->removeEventFilter(this);
    SetAccessibleLink(*label_, nullptr);
    label_->setFont(saved_font_);
    label_->setPalette(saved_palette_);
    label_->setToolTip(saved_tool_tip_);
    label_->setText(saved_text_);
    if (!saved_had_cursor_) label_->unsetCursor();
  }
  label_ = nullptr;
  pressed_ = false;
}

void CHyperLink::SetLabel(const QString& text) {
  text_ = text;
  // Set even for an empty text; from then on Attach no longer takes the label's own.
  has_text_ = true;
  UpdateLook();
}

void CHyperLink::SetHyperLink(std::string_view target) {
  target_ = std::string(target);
  UpdateLook();
}

void CHyperLink::SetHyperLinkExtendedStyle(unsigned style) {
  extended_style_ = style;
  UpdateLook();
}

QString CHyperLink::ToolTipText() const { return FromAnsi(target_); }

QString CHyperLink::ToolTip() const {
  return (extended_style_ & kNoToolTip) != 0 ? QString() : ToolTipText();
}

void CHyperLink::UpdateLook() {
  if (label_ == nullptr) return;
  label_->setText(text_);
  QPalette palette = label_->palette();
  QColor color = visited_ ? visited_color_ : link_color_;
  // All three groups get the colour, so the link keeps it when its window loses focus or the label
  // is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, color);
  }
  label_->setPalette(palette);
  label_->setToolTip(ToolTip());
  label_->update();
}

bool CHyperLink::Navigate() {
  if (!platform::ShellOpen(target_)) return false;
  visited_ = true;
  UpdateLook();
  return true;
}

bool CHyperLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched != label_.data()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pressed_ = true;
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !pressed_) return false;
      pressed_ = false;
      // Qt sends the release to the widget that took the press, even outside it, so dragging off
      // the label before letting go cancels the click.
      if (label_->rect().contains(mouse->position().toPoint())) Navigate();
      return true;
    }
    default: return false;
  }
}

}  // namespace scrivla::ui::qt
