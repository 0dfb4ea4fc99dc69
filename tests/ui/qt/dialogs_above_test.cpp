#include "ui/qt/dialogs_above.h"

#include <QDialog>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace scrivla::ui::qt {
namespace {

bool StaysOnTop(QWidget& widget) {
  return widget.windowHandle() != nullptr &&
         widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// The filter is process-wide, which is why this test has a program of its own.
TEST(KeepDialogsAbove, OnlyDialogsWithoutAParentOfOursAreKeptAbove) {
  KeepDialogsAbove();
  KeepDialogsAbove();  // a second call changes nothing

  QDialog alone;
  alone.show();
  EXPECT_TRUE(StaysOnTop(alone));

  QMessageBox box;
  box.setText("text");
  box.show();
  EXPECT_TRUE(StaysOnTop(box));

  QWidget main_window;
  main_window.show();
  EXPECT_FALSE(StaysOnTop(main_window)) << "not a dialog";

  QDialog child(&main_window);
  child.show();
  EXPECT_FALSE(StaysOnTop(child)) << "a dialog of ours stays above its parent anyway";
}

}  // namespace
}  // namespace scrivla::ui::qt
