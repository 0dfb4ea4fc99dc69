/*
 * Puts its own tool-tip text before the target address; an empty text restores the address.
 */
#include "ui/qt/hyper_link_ex.h"

namespace scrivla::ui::qt {

void CHyperLinkEx::SetToolTipText(const QString& text) {
  tool_tip_ = text;
  UpdateLook();
}

QString CHyperLinkEx::ToolTipText() const {
  return tool_tip_.isEmpty() ? CHyperLink::ToolTipText() : tool_tip_;
}

}  // namespace scrivla::ui::qt
