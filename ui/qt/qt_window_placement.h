#pragma once

#include <QRect>
#include <QWidget>

#include "settings/spell_options.h"

namespace scrivla::ui::qt {

// The platform's window placement record on Qt. The normal-position rectangle is the window's
// frame (title bar and borders included) in workspace coordinates: relative to the top-left
// corner of the primary screen's available area. A record read from a window and applied to a
// window of the same size puts the frame, and so the client area, back at the same place, with
// or without a window manager that draws frames. The show state is 1 (normal), 2 (minimised)
// or 3 (maximised); the minimised and maximised positions are not tracked and read -1, -1.
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;

// The size of the window with its frame. Before a window is first shown a window manager has
// not told its frame yet: then the frame of the last window of this process that was shown
// with one counts (none before the first).
QSize FrameSize(QWidget& window);
// The window's placement now (length 44).
settings::WindowPlacement PlacementOf(const QWidget& window);
// Puts the window's frame at the record's normal position, with the record's size as the
// size of the frame (a window of fixed size keeps its own). The window is kept on a screen: a
// frame outside every screen's available area is moved into the nearest one. The window is
// shown normal whatever the record's show state: a modal dialog must not open minimised out of
// reach, and a fixed-size one cannot be maximised.
void ApplyPlacement(QWidget& window, const settings::WindowPlacement& placement);
// Centres the window's frame over the owner's frame (over the primary screen's available area
// when there is no shown owner), kept within the available area of the screen it is centred
// on.
void CentreOver(QWidget& window, const QWidget* owner);
// Keeps a modal window in view for as long as it lives: a window manager that minimises it
// anyway (openbox offers minimise on every window, whatever its hints say) sees it shown
// normal again at once. Its owner may be a window nobody sees, and while it waits nothing else
// of the program could bring it back.
void KeepInView(QWidget& window);

}  // namespace scrivla::ui::qt
