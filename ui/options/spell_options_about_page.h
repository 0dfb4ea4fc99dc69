#pragma once

#include <memory>

#include "resources/resource_loader.h"
#include "resources/resource_table.h"
#include "ui/options/spell_options_page.h"
#include "ui/qt/hyper_link_ex.h"
#include "ui/qt/label.h"

namespace scrivla::ui::options {

// The About page (template 104), the sheet's first page: the product's name and version in
// bold, the legal notice line, and a link to the maker's web site. It changes no setting; when
// first shown it centres the sheet over the sheet's owner.
class CSpellOptionsAboutPage : public CSpellOptionsPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 104;
  static constexpr int kVersionLabelId = 285;
  static constexpr int kLegalNoticeId = 227;
  static constexpr int kWebSiteLinkId = 246;
  static constexpr int kToolTipStringId = 152;  // "Visit %s's homepage for the latest updates!"

  // `version` is the deliverable's version record (the module's own, unless a caller shows
  // another); null when there is none: the version label then ends after "Scrivla ", and the
  // legal notice holds only the space and the maker's name. Borrowed; it outlives the page.
  explicit CSpellOptionsAboutPage(
      const resources::VersionRecord* version = resources::OwnVersionRecord(),
      QWidget* parent = nullptr);
  ~CSpellOptionsAboutPage() override;

  qt::CHyperLinkEx& WebSiteLink() { return web_site_; }
  qt::CLabel& VersionLabel() { return version_label_; }

 protected:
  void OnInitDialog() override;

 private:
  const resources::VersionRecord* version_;
  qt::CHyperLinkEx web_site_;
  qt::CLabel version_label_;
};

}  // namespace scrivla::ui::options
