#pragma once

#include <QString>

#include "ui/qt/hyper_link.h"

namespace scrivla::ui::qt {

// A link with a tool-tip text of its own (the web site link of the About page): the tool tip
// shows that text when one is set, else the target address.
class CHyperLinkEx : public CHyperLink {
  Q_OBJECT

 public:
  using CHyperLink::CHyperLink;
  void SetToolTipText(const QString& text);

 protected:
  QString ToolTipText() const override;

 private:
  QString tool_tip_;
};

}  // namespace scrivla::ui::qt
