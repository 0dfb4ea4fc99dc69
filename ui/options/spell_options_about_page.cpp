/*
 * Fills the page's labels from the version record, the build's maker data and string resources.
 * OnInitDialog attaches the link and version wrappers to their controls before it sets text,
 * target or font through them.
 */
#include "ui/options/spell_options_about_page.h"

#include <QLabel>

#include "resources/resource_loader.h"
#include "ui/options/message.h"
#include "ui/qt/qt_text.h"

namespace scrivla::ui::options {

CSpellOptionsAboutPage::CSpellOptionsAboutPage(const resources::VersionRecord* version,
                                               QWidget* parent)
    : CSpellOptionsPage(kTemplateId, parent), version_(version) {}

CSpellOptionsAboutPage::~CSpellOptionsAboutPage() = default;

void CSpellOptionsAboutPage::OnInitDialog() {
  QLabel* link = Control<QLabel>(kWebSiteLinkId);
  QLabel* version = Control<QLabel>(kVersionLabelId);
  if (link != nullptr) web_site_.Attach(link);
  if (version != nullptr) version_label_.Attach(version);

  // The maker's name and address are the build's (UTF-8); the link holds its target in the
  // code page, as every address of the system.
  const QString url = qt::FromUtf8(resources::MakerUrl());
  web_site_.SetLabel(url);
  web_site_.SetHyperLink(qt::ToAnsi(url));
  // The product name replaces the "%s" of string 152, which gives "Visit Scrivla's homepage for
  // the latest updates!"; the result is still in the code page, hence FromAnsi.
  web_site_.SetToolTipText(
      qt::FromAnsi(FormatString(resources::LoadString(kToolTipStringId), "Scrivla")));

  std::string version_text = "Scrivla ";
  if (version_ != nullptr) version_text += resources::ProductVersionText(*version_);
  if (version != nullptr) version->setText(qt::FromAnsi(version_text));
  version_label_.SetBold(true);

  // Without a record the notice starts from an empty string. Unlike the version text, it is
  // decoded as UTF-8.
  std::string legal =
      version_ != nullptr ? resources::VersionString(*version_, "LegalCopyright") : std::string();
  if (auto* notice = Control<QLabel>(kLegalNoticeId)) {
    notice->setText(qt::FromUtf8(legal) + QStringLiteral(" ") +
                    qt::FromUtf8(resources::MakerName()));
  }
}

}  // namespace scrivla::ui::options
