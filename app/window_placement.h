// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace zendrix {

// Where a top-level window goes on the screen. The design gives each window a fixed place; a
// window keeps it when the window and its frame fit inside the screen's available area (the
// desktop's panels excluded), and otherwise moves just enough to lie inside it. A window larger
// than the area keeps its top-left corner inside, so that its title bar and menus stay reachable.
//
// `wanted` is the window's own area, `frame` the window manager's frame around it; the result is
// the window's area after the move.
QRect keptInside(const QRect& wanted, const QMargins& frame, const QRect& available);

// The frame the window manager draws around top-level `window`, as far as it is known yet (none
// before the window is first shown).
QMargins frameMargins(const QWidget* window);

// Gives top-level `window` the geometry `wanted`, kept inside the available area of the screen
// that holds the middle of `wanted` (else the primary screen). `frame` is the frame expected
// around the window; where the window's own frame is not known yet, the window is kept inside
// once more, with its frame, when the frame is first known.
void placeOnScreen(QWidget* window, const QRect& wanted, const QMargins& frame);

} // namespace zendrix
