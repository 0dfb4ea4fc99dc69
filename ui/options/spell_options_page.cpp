#include "ui/options/spell_options_page.h"

#include <QComboBox>

namespace scrivla::ui::options {

CSpellOptionsPage::CSpellOptionsPage(int template_id, QWidget* parent)
    : QWidget(parent), template_id_(template_id), known_(platform::NewWindowHandle(), this) {
  setObjectName(QString::number(template_id));
  if (const resources::DialogTemplate* page = qt::FindDialogTemplate(template_id)) {
    qt::BuildFromTemplate(*page, *this);
  }
  // A drop-down list starts with nothing selected, whatever its initial items (Qt would
  // select the first one added).
  for (QComboBox* combo : findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly)) {
    combo->setCurrentIndex(-1);
  }
}

CSpellOptionsPage::~CSpellOptionsPage() = default;

void CSpellOptionsPage::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  OnInitDialog();
  // The page's own texts (the suggestion modes, the version) may want more room than the
  // template gave: the page grows as the template's texts make it grow.
  qt::FitControlsToTexts(*this);
}

}  // namespace scrivla::ui::options
