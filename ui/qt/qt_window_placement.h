#pragma once

#include <QRect>
#include <QWidget>

#include "settings/spell_options.h"

namespace scrivla::ui::qt {

// The platform's window placement record on Qt. The normal-position rectangle is the window's
// frame (title bar included) in workspace coordinates: relative to the top-left corner of the
// primary screen's available area. The show state is 1 (normal), 2 (minimised) or 3
// (maximised); the minimised and maximised positions are not tracked and read -1, -1.
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;

// The size of the window with its frame, also before it is first shown (then with the frame
// the window system announces; none where a window manager tells only once it is shown).
QSize FrameSize(QWidget& window);
// The window's placement now (length 44).
settings::WindowPlacement PlacementOf(const QWidget& window);
// Puts the window's frame at the record's normal position, with the record's size as the
// size of the frame (a window of fixed size keeps its own). The window is kept on a screen: a
// rectangle outside every screen's available area is moved into the nearest one. The
// window is shown normal whatever the record's show state: a modal dialog must not open
// minimised out of reach, and a fixed-size one cannot be maximised.
void ApplyPlacement(QWidget& window, const settings::WindowPlacement& placement);
// Centres the window's frame over the owner's frame (over the screen when there is no
// owner), kept within the available area of the screen it is centred on.
void CentreOver(QWidget& window, const QWidget* owner);

}  // namespace scrivla::ui::qt
