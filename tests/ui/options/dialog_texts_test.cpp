// Every text of every dialog fully visible, in English and in German: no label, link, button,
// check box, group box title, list item of a drop-down list or tab narrower than its text, and
// no two controls over each other. The dialogs are the real ones as the user meets them: the
// options sheet with every page shown (so the pages have put in their own texts), the validator
// and the two editors built from their templates. And the German sheet says nothing in English:
// every text that the English sheet shows differs in the German one, but for names.

#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>

#include <gtest/gtest.h>

#include "tests/ui/options/options_test_support.h"
#include "tests/ui/qt/qt_test_support.h"
#include "ui/model/spell_options_dlg.h"
#include "ui/qt/dialog_builder.h"
#include "ui/qt/qt_translations.h"

namespace scrivla::ui::options {
namespace {

using namespace testing;

std::string Utf8(const QString& text) { return text.toStdString(); }

std::string NameOf(const QWidget& widget) {
  return Utf8(widget.metaObject()->className()) + " " + Utf8(widget.objectName());
}

// What of `widget`'s own text does not fit it; empty when all does.
std::vector<std::string> ClippedTexts(const QWidget& widget) {
  std::vector<std::string> clipped;
  const QFontMetrics metrics = widget.fontMetrics();
  auto check = [&](const QString& text, int need, int have) {
    if (need > have) {
      clipped.push_back(NameOf(widget) + " \"" + Utf8(text) + "\" needs " + std::to_string(need) +
                        " px, has " + std::to_string(have));
    }
  };
  if (auto* label = qobject_cast<const QLabel*>(&widget)) {
    if (label->text().isEmpty()) return clipped;
    const QString text =
        label->buddy() != nullptr ? qt::WithoutAccessKeys(label->text()) : label->text();
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
      check(text, label->heightForWidth(label->width()), label->height());
      // A single word wider than the label is cut even when wrapped.
      for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        check(word, metrics.horizontalAdvance(word), room.width());
      }
    } else {
      check(text, metrics.horizontalAdvance(text), room.width());
    }
  } else if (auto* button = qobject_cast<const QPushButton*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QString text = qt::WithoutAccessKeys(button->text());
    check(text, metrics.horizontalAdvance(text), room.width());
  } else if (qobject_cast<const QCheckBox*>(&widget) != nullptr ||
             qobject_cast<const QRadioButton*>(&widget) != nullptr) {
    const auto* box = qobject_cast<const QAbstractButton*>(&widget);
    check(box->text(), box->sizeHint().width(), box->width());
  } else if (auto* group = qobject_cast<const QGroupBox*>(&widget)) {
    check(group->title(), group->minimumSizeHint().width(), group->width());
  } else if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = combo->rect();
    option.editable = combo->isEditable();
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i) {
      check(combo->itemText(i), metrics.horizontalAdvance(combo->itemText(i)), room.width());
    }
  } else if (auto* tabs = qobject_cast<const QTabBar*>(&widget)) {
    // Tabs are as wide as their texts want, unless the bar is too narrow for all of them.
    check(QStringLiteral("all tabs"), tabs->sizeHint().width(), tabs->width());
  }
  return clipped;
}

// Where a control draws: a label (aligned to its top) only as far down as its text goes.
QRect Drawn(const QWidget& widget) {
  QRect rect = widget.geometry();
  if (auto* label = qobject_cast<const QLabel*>(&widget);
      label != nullptr && !label->text().isEmpty()) {
    const int text_height =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->fontMetrics().height();
    rect.setHeight(std::min(rect.height(), text_height));
  }
  return rect;
}

bool ShowsText(const QWidget& widget) {
  return qobject_cast<const QLabel*>(&widget) != nullptr ||
         qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
         qobject_cast<const QComboBox*>(&widget) != nullptr;
}

// Every text of `dialog` that does not fit, and every two controls of one parent over each
// other (a group box goes round its controls and counts for neither).
std::vector<std::string> Faults(const QWidget& dialog) {
  std::vector<std::string> faults;
  const QList<QWidget*> widgets = dialog.findChildren<QWidget*>();
  for (const QWidget* widget : widgets) {
    if (!widget->isVisibleTo(&dialog)) continue;
    for (std::string& clipped : ClippedTexts(*widget)) faults.push_back(std::move(clipped));
  }
  for (int i = 0; i < widgets.size(); ++i) {
    const QWidget* one = widgets[i];
    if (!ShowsText(*one) || !one->isVisibleTo(&dialog) || one->parentWidget() == nullptr ||
        qobject_cast<const QDialogButtonBox*>(one->parentWidget()) != nullptr) {
      continue;
    }
    for (int j = i + 1; j < widgets.size(); ++j) {
      const QWidget* other = widgets[j];
      if (!ShowsText(*other) || !other->isVisibleTo(&dialog) ||
          other->parentWidget() != one->parentWidget()) {
        continue;
      }
      if (Drawn(*one).intersects(Drawn(*other))) {
        faults.push_back(NameOf(*one) + " and " + NameOf(*other) + " overlap");
      }
    }
    // Inside its parent.
    if (!one->parentWidget()->rect().contains(one->geometry())) {
      faults.push_back(NameOf(*one) + " sticks out of " + NameOf(*one->parentWidget()));
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

// Every text the sheet shows, by the control that shows it, with every page shown.
using Texts = std::vector<std::pair<std::string, std::string>>;

// Whether `widget` lies on a page of the sheet that is not `root` itself (pages are looked at
// one by one).
bool InsideAPageBelow(const QWidget& widget, const QWidget& root) {
  for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &root;
       up = up->parentWidget()) {
    if (qobject_cast<const CSpellOptionsPage*>(up) != nullptr) return true;
  }
  return false;
}

void Collect(const QWidget& root, const std::string& where, Texts& texts) {
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&root) || InsideAPageBelow(*widget, root)) continue;
    const std::string name = where + "/" + NameOf(*widget);
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
      texts.emplace_back(name, Utf8(label->text()));
    } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      texts.emplace_back(name, Utf8(button->text()));
    } else if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
      texts.emplace_back(name, Utf8(group->title()));
    } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
      for (int i = 0; i < combo->count(); ++i) {
        texts.emplace_back(name + "#" + std::to_string(i), Utf8(combo->itemText(i)));
      }
    } else if (auto* tabs = qobject_cast<const QTabBar*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i) {
        texts.emplace_back(name + "#" + std::to_string(i), Utf8(tabs->tabText(i)));
      }
    }
  }
}

class SheetTextsTest : public OptionsTest {
 protected:
  // The sheet in the language asked for, with each page shown once, the About page last (so
  // every page has put in its own texts); `look` sees it then. The store is loaded first: its
  // language would choose the resources otherwise.
  void LookAtTheSheet(bool german, const std::function<void(CSpellOptionsSheet&)>& look) {
    WriteUserSettings(StoreKind::kRegistry);
    std::unique_ptr<settings::CSpellOptions> store = MakeStore(StoreKind::kRegistry);
    std::optional<qt::testing::ScopedGermanResources> resources;
    if (german) resources.emplace();
    RunSheet(*store, [&](CSpellOptionsSheet& sheet) {
      for (int page = sheet.PageCount() - 1; page >= 0; --page) sheet.SetCurrentPage(page);
      look(sheet);
      sheet.reject();
    });
  }
};

class DialogTextsTest : public SheetTextsTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool German() const { return GetParam(); }
};

TEST_P(DialogTextsTest, EveryTextOfTheSheetFits) {
  LookAtTheSheet(German(), [](CSpellOptionsSheet& sheet) {
    std::vector<std::string> faults = Faults(sheet);
    for (int page = 0; page < sheet.PageCount(); ++page) {
      for (std::string& fault : Faults(*sheet.Page(page))) faults.push_back(std::move(fault));
    }
    EXPECT_TRUE(faults.empty()) << Joined(faults);
  });
}

TEST_P(DialogTextsTest, EveryTextOfTheValidatorAndTheEditorsFits) {
  std::optional<qt::testing::ScopedGermanResources> german;
  if (German()) german.emplace();
  for (int id : {102, 103, 148}) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    std::unique_ptr<QDialog> dialog = qt::BuildDialog(id);
    ASSERT_NE(dialog, nullptr);
    const std::vector<std::string> faults = Faults(*dialog);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "German" : "English");
                         });

TEST_F(SheetTextsTest, TheGermanSheetSaysNothingInEnglish) {
  auto texts_of = [this](bool german) {
    Texts texts;
    LookAtTheSheet(german, [&](CSpellOptionsSheet& sheet) {
      Collect(sheet, "sheet", texts);
      for (int page = 0; page < sheet.PageCount(); ++page) {
        Collect(*sheet.Page(page), "page " + std::to_string(page), texts);
      }
    });
    return texts;
  };
  const Texts english = texts_of(false);
  const Texts german = texts_of(true);
  ASSERT_EQ(english.size(), german.size());
  // Names, numbers and what reads the same in both languages.
  const std::set<std::string> the_same = {"&OK",          "OK",      "Lexicon", "Merriam Webster",
                                          "CUSTOM",       "medical", "work",    "English (US)",
                                          "English (UK)", "Deutsch", ""};
  std::vector<std::string> english_left;
  for (std::size_t i = 0; i < english.size(); ++i) {
    ASSERT_EQ(english[i].first, german[i].first);
    const std::string& text = german[i].second;
    if (text == english[i].second && !the_same.count(text) && text.find("Scrivla ") != 0 &&
        text.find("http") != 0 && text.find("Copyright") != 0) {
      english_left.push_back(german[i].first + " \"" + text + "\"");
    }
  }
  EXPECT_TRUE(english_left.empty()) << Joined(english_left);
}

}  // namespace
}  // namespace scrivla::ui::options
