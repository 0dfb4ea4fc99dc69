#pragma once

#include <QString>
#include <QWidget>

#include "platform/modal.h"
#include "ui/options/known_window.h"
#include "ui/qt/dialog_builder.h"

namespace scrivla::ui::options {

// A page of the options sheet: a child widget built from a page template (its caption is the
// tab label), initialised when the sheet first shows it, and asked by the sheet when the user
// leaves it and when the sheet is confirmed. A page that was never shown is never asked
// anything and changes nothing.
//
// Each page is a window of its own for the boxes it owns (`Handle`), known to the Qt answerer
// for the page's lifetime.
class CSpellOptionsPage : public QWidget {
  Q_OBJECT

 public:
  explicit CSpellOptionsPage(int template_id, QWidget* parent = nullptr);
  ~CSpellOptionsPage() override;

  int TemplateId() const { return template_id_; }
  // The template's caption: the tab label, with "&&" for a literal "&" as the tab bar reads it.
  QString TabLabel() const { return windowTitle(); }
  bool IsInitialized() const { return initialized_; }
  platform::WindowHandle Handle() const { return known_.handle(); }

  // The sheet's calls. Initialize runs OnInitDialog the first time only.
  void Initialize();
  // The user leaves the page (another tab, or OK while it is the current one): false keeps
  // the page current. The page has told the user why.
  virtual bool OnKillActive() { return true; }
  // On OK, before any page applies anything: false refuses OK and keeps the sheet open on this
  // page (the page has told the user why), so that no page applies half of a confirmation.
  virtual bool OnCheckApply() { return true; }
  // On OK, after every shown page accepted: the page's values go into the settings record.
  virtual void OnApply() {}

  // A control of the page's template by id; null when there is none of that type.
  template <typename Widget>
  Widget* Control(int id) const {
    return qt::Control<Widget>(*this, id);
  }

 protected:
  virtual void OnInitDialog() = 0;

 private:
  int template_id_;
  bool initialized_ = false;
  CKnownWindow known_;
};

}  // namespace scrivla::ui::options
