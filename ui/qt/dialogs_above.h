#pragma once

namespace scrivla::ui::qt {

// Keeps the process's top-level dialogs and message boxes above other programs' windows and
// gives them the focus when they show. For a front end whose owner window belongs to another
// program (the browser that started the native host), where no window of ours is there to
// parent the dialogs. Application-wide and for the rest of the process; a second call does
// nothing. Needs the QApplication.
void KeepDialogsAbove();

}  // namespace scrivla::ui::qt
