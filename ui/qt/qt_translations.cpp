#include "ui/qt/qt_translations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "resources/resource_source.h"
#include "resources/resource_table.h"

namespace scrivla::ui::qt {
namespace {

// What this copy of the front end has installed into the application. A copy of it linked into
// another module of the process keeps its own, as it keeps its own resource source.
struct Installed {
  QString language = QStringLiteral("-");  // the source's tag it was made for; "-": none yet
  std::unique_ptr<QTranslator> translator;
};

Installed& Current() {
  static Installed installed;
  return installed;
}

QString InterfaceLanguage() {
  const resources::ResourceTable* table = resources::CurrentResourceSource().table;
  if (table == nullptr || table->language_tag == nullptr) return QString();
  return QString::fromUtf8(table->language_tag);
}

}  // namespace

void UseQtTranslationsOfInterfaceLanguage() {
  if (QCoreApplication::instance() == nullptr) return;
  Installed& installed = Current();
  const QString language = InterfaceLanguage();
  if (language == installed.language) return;
  if (installed.translator != nullptr) {
    QCoreApplication::removeTranslator(installed.translator.get());
    installed.translator.reset();
  }
  installed.language = language;
  // Qt's texts are English: an English interface needs no translation.
  if (language.isEmpty() || language.startsWith(QLatin1String("en"))) return;
  auto translator = std::make_unique<QTranslator>();
  // "de-DE" finds qtbase_de_DE.qm, else qtbase_de.qm.
  if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator.get())) {
    installed.translator = std::move(translator);
  }
}

QString QtTranslationsLanguage() {
  const Installed& installed = Current();
  return installed.translator != nullptr ? installed.language : QString();
}

}  // namespace scrivla::ui::qt
