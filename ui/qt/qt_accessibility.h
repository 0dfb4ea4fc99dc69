#pragma once

#include <QLabel>
#include <QListWidget>

namespace scrivla::ui::qt {

class CCheckListBoxEx;
class CHyperLink;

// What assistive technology is told of the controls beyond what Qt tells of a widget by
// itself. Installed once per process by the builder and the links; idempotent.
//
// - A label a link is attached to is a link: its text is its name, its target its
//   description, and its one action, "Press", follows it as a click does (visited once
//   followed).
// - A read-only line edit is read-only text: no editing interface, so it is not announced
//   as editable; its value is its text.
// - A list a check list is attached to has its items as check boxes: named by their text,
//   checkable, checked (the default's third state read as mixed), selected and focused as in
//   the list.
void InstallAccessibleInterfaces();

// Marks `list` as the list of `check_list` (null: none any more).
void SetAccessibleCheckList(QListWidget& list, CCheckListBoxEx* check_list);

// Marks `label` as the link of `link` (null: no link any more). The label's accessible object
// follows at once.
void SetAccessibleLink(QLabel& label, CHyperLink* link);

}  // namespace scrivla::ui::qt
