// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zendrix::adapter {

// Qt ends the whole process (status 134) when the window system it picks cannot be reached, a
// DISPLAY left from a session that is gone or an ssh connection that was closed; so the adapter
// finds out first whether a window can be opened at all.

// How long an X server may take, by default, to accept a connection, and a compositor to answer
// a round trip. One that takes longer counts as gone: it would hold the adapter, and so the
// session, with it.
inline constexpr std::chrono::seconds defaultWindowSystemTimeLimit{5};

// The platforms Qt may use for a window, as its -platform option takes them; nothing when no
// window can be opened. Without DISPLAY and WAYLAND_DISPLAY there is none. The platforms named
// by QT_QPA_PLATFORM (separated by ";") are kept in their order where they can be reached: "xcb"
// when the X server of DISPLAY accepts a connection within `timeLimit`, "wayland" (and the like)
// when the compositor of WAYLAND_DISPLAY answers a round trip within it, any other, such as
// "offscreen", as it needs neither. Without QT_QPA_PLATFORM, Qt's own choice (an empty text)
// when both systems can be reached, else the one that can. The X server is asked from a child
// process made by fork(), which is killed when its time is up: ask while this process has one
// thread, before its Qt application exists.
std::optional<std::string> windowPlatforms(std::chrono::milliseconds timeLimit);

} // namespace zendrix::adapter
