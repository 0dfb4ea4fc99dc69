#pragma once

#include <functional>

#include <QWidget>

namespace scrivla::ui::qt::testing {

// Runs `action` with the modal window once one is shown (from the event loop of its exec()),
// so a test can look at a box or a dialog and end it the way a person would. Fails the test if
// no modal window comes up while the event loop turns. With `above`, waits for a modal window
// other than that one (a box shown over a dialog that is already up).
void WhenModalShown(std::function<void(QWidget&)> action, const QWidget* above = nullptr);

}  // namespace scrivla::ui::qt::testing
