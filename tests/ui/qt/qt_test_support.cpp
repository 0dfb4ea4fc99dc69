/*
 * Lets a test act on a modal window while the call that shows it is still blocking. Both helper
 * functions return at once and work through zero-delay timers, which also fire in the dialog's
 * nested event loop. A poll queues itself again until it succeeds or its turns run out, and then
 * records a failure. ScopedGermanResources switches the resource source for a scope.
 */
#include "tests/ui/qt/qt_test_support.h"

#include <memory>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include "resources/resource_source.h"
#include "tests/support/test_environment.h"

namespace scrivla::ui::qt::testing {
namespace {

using Action = std::shared_ptr<std::function<void(QWidget&)>>;

void Poll(const Action& action, const QPointer<const QWidget>& above, int turns_left) {
  QWidget* modal = QApplication::activeModalWidget();
  // With a null above, the first visible modal window will do; the same holds if that window is
  // destroyed meanwhile, as the QPointer then turns null.
  if (modal != nullptr && modal->isVisible() && modal != above.data()) {
    (*action)(*modal);
    return;
  }
  if (turns_left == 0) {
    ADD_FAILURE() << "no modal window was shown";
    return;
  }
  // Counting 1000 down to 0 gives 1001 looks before the failure.
  QTimer::singleShot(0, [action, above, turns_left] { Poll(action, above, turns_left - 1); });
}

}  // namespace

void WhenModalShown(std::function<void(QWidget&)> action, const QWidget* above) {
  // Shared, so the queued timers hold one action between them and it outlives this call.
  auto shared = std::make_shared<std::function<void(QWidget&)>>(std::move(action));
  QPointer<const QWidget> guarded(above);
  QTimer::singleShot(0, [shared, guarded] { Poll(shared, guarded, 1000); });
}

namespace {

void CheckEnded(const QPointer<QDialog>& dialog, int turns_left) {
  // A destroyed dialog counts as ended, just like a hidden one.
  if (dialog == nullptr || !dialog->isVisible()) return;
  if (turns_left > 0) {
    QTimer::singleShot(0, [dialog, turns_left] { CheckEnded(dialog, turns_left - 1); });
    return;
  }
  ADD_FAILURE() << "the dialog stayed open";
  // Forces the dialog's loop to end, so the test fails instead of hanging.
  dialog->done(-2);
}

}  // namespace

void FailIfStillShown(QDialog& dialog) {
  QPointer<QDialog> guarded(&dialog);
  QTimer::singleShot(0, [guarded] { CheckEnded(guarded, 100); });
}

ScopedGermanResources::ScopedGermanResources() {
  resources::AddSettingsRecord();
  resources::ApplyResourceLibraryEntry(scrivla::testing::TestEnvironment::BinFolder(),
                                       "ScrivlaDEU.so;1031");
  loaded_ = !resources::CurrentResourceSourceIsOwn();
  EXPECT_TRUE(loaded_) << "the German resource library did not load";
}

// Runs even if the library did not load, as the constructor's check is not fatal.
ScopedGermanResources::~ScopedGermanResources() { resources::ReleaseSettingsRecord(); }

}  // namespace scrivla::ui::qt::testing
