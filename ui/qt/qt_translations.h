#pragma once

#include <QString>

namespace scrivla::ui::qt {

// Qt's own texts (the standard buttons of boxes and the options sheet, the file dialog, the
// edits' context menus) in the interface language: the language of the current resource
// source. Installs Qt's translation of that language ("qtbase_<language>.qm" from Qt's
// translations folder) into the application, and takes it out again when the source's language
// has none or is English. Cheap when nothing changed; every builder of a window calls it before
// it makes the window, since the language may change between two windows of one run (the
// options sheet sets it). Does nothing before the application exists.
void UseQtTranslationsOfInterfaceLanguage();

// The interface language now in force for Qt's texts ("de-DE"; empty for Qt's own English).
QString QtTranslationsLanguage();

}  // namespace scrivla::ui::qt
