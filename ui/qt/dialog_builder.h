#pragma once

#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QListWidget>
#include <QRect>
#include <QString>
#include <QWidget>

#include "resources/resource_table.h"

namespace scrivla::ui::qt {

// Qt dialogs made from the dialog templates of the resources.
//
// Sizes: a template measures in dialog units. The base units are those of the template's
// font as the platform computes them: the width is the average width of the 52 letters A-Z
// and a-z, rounded ((extent / 26 + 1) / 2), the height the font's height; then x and widths
// become x * width / 4 pixels and y and heights y * height / 8, each rounded to the nearest.
// "MS Shell Dlg" (and "MS Shell Dlg 2") names the system's dialog font: the application's
// font family, at the template's point size.
//
// Controls: each widget's object name is its control id ("-1" for a label nobody addresses),
// and the properties below keep its kind and style bits. Texts and captions come from the
// current resource source (UTF-8) with "&" marking the access key ("&&" a literal "&"); a
// label with an access key gets the next control of the tab order as its buddy, a group box
// hands the focus to it; labels and group boxes without one show their text as it reads.
// Tab order is template order, over the controls that are tab stops.
//
//   label, link       QLabel (word-wrapped, aligned by its style)
//   icon              QLabel with the module's icon
//   group box         QGroupBox
//   push buttons      QPushButton (the default one is the dialog's default)
//   check boxes       QCheckBox (three-state for auto-3state), radio buttons QRadioButton
//   edit              QLineEdit, or QPlainTextEdit when multi-line
//   list box          QListWidget; combo boxes QComboBox (editable for drop-down)
//   tab               QTabBar

inline constexpr char kControlKindProperty[] = "scrivlaControlKind";
inline constexpr char kControlStyleProperty[] = "scrivlaControlStyle";

struct DialogBaseUnits {
  int width = 0;
  int height = 0;

  int X(int dialog_units) const;
  int Y(int dialog_units) const;
  QRect Map(int x, int y, int cx, int cy) const;
};

// The base units of a font, and of a template's font.
DialogBaseUnits BaseUnitsOf(const QFont& font);
QFont TemplateFont(const resources::DialogTemplate& dialog);

// The template of the current resource source with this id; null when there is none.
const resources::DialogTemplate* FindDialogTemplate(int id);

// Builds a modal dialog (a top-level QDialog over `parent`) from a template: fixed client
// size, caption, title-bar buttons by the template's styles, every control. Null when the
// current resource source has no such template.
std::unique_ptr<QDialog> BuildDialog(int template_id, QWidget* parent = nullptr);
// Builds the controls of `dialog` into `target` (a QDialog, or a page's QWidget), sets its
// font and fixed size, and its caption (a page's caption is its tab label).
void BuildFromTemplate(const resources::DialogTemplate& dialog, QWidget& target);

// Widens every control of `dialog` (a dialog or page built by BuildFromTemplate) that is
// narrower than its text, as the style draws it: labels and links, buttons, check boxes and
// radio buttons, group box titles, the items of combo boxes. A control keeps its place and
// grows to the right; group boxes around it grow with it, and the dialog grows where the
// control would reach into the template's right margin. BuildFromTemplate fits the template's
// texts; a page that puts in texts of its own fits them again.
void FitControlsToTexts(QWidget& dialog);

// The control with `id` among the dialog's widgets (the first one in template order); null
// when there is none or it is of another type.
QWidget* FindControl(const QWidget& dialog, int id);
template <typename Widget>
Widget* Control(const QWidget& dialog, int id) {
  return qobject_cast<Widget*>(FindControl(dialog, id));
}
// The template's style bits of a control built by BuildFromTemplate (0 for other widgets).
std::uint32_t ControlStyleOf(const QWidget& control);

// Adding a string as the list box and combo box do: in a sorted control at its place among
// the others, compared ignoring case as the code page does (after equal ones); otherwise at the
// end. Returns the new item's index.
int AddString(QListWidget& list, const QString& text);
int AddString(QComboBox& combo, const QString& text);

// A text with "&" access keys as a widget without them shows it: "&&" becomes "&", other "&"
// go.
QString WithoutAccessKeys(const QString& text);

}  // namespace scrivla::ui::qt
