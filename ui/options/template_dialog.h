#pragma once

#include <functional>

#include <QDialog>
#include <QWidget>

namespace scrivla::ui::options {

// A modal dialog built from a dialog template of the current resource source (as
// qt::BuildDialog builds one: caption, title-bar buttons by the template's styles, every
// control with its id as object name), whose backing out (Escape, the close box) goes to the
// owner's handler instead of closing it: the editors decide themselves what Cancel does.
class CTemplateDialog : public QDialog {
  Q_OBJECT

 public:
  CTemplateDialog(int template_id, QWidget* parent);
  // False when the resource source has no such template; the dialog is then empty.
  bool IsBuilt() const { return built_; }

  // Called for Escape and the close box; without one they end the dialog with IDCANCEL.
  void SetCancelHandler(std::function<void()> handler) { on_cancel_ = std::move(handler); }

  // Gives the focus to the first control of the tab order that is enabled and shown, as a
  // dialog that sets no focus of its own starts.
  void FocusFirstControl();

  void reject() override;

 private:
  bool built_ = false;
  std::function<void()> on_cancel_;
};

}  // namespace scrivla::ui::options
