#pragma once

#include <functional>
#include <ostream>

#include <QDialog>
#include <QString>
#include <QWidget>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace scrivla::ui::qt::testing {

// Runs `action` with the modal window once one is shown (from the event loop of its exec()),
// so a test can look at a box or a dialog and end it the way a person would. Fails the test if
// no modal window comes up while the event loop turns. With `above`, waits for a modal window
// other than that one (a box shown over a dialog that is already up).
void WhenModalShown(std::function<void(QWidget&)> action, const QWidget* above = nullptr);

// After a step that should end `dialog` (at once or by a posted event): if it is still shown
// once the event loop has turned a while, fails the test and ends the dialog with -2, so that
// a fault shows as a failure instead of a test waiting for ever.
void FailIfStillShown(QDialog& dialog);

}  // namespace scrivla::ui::qt::testing

namespace scrivla::ui::qt::testing {

// The German resource library as the resource source for the object's lifetime (one settings
// record alive meanwhile); the own resources again afterwards.
class ScopedGermanResources {
 public:
  ScopedGermanResources();
  ScopedGermanResources(const ScopedGermanResources&) = delete;
  ScopedGermanResources& operator=(const ScopedGermanResources&) = delete;
  ~ScopedGermanResources();
  bool loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

}  // namespace scrivla::ui::qt::testing
