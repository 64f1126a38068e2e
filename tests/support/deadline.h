// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How long a test waits for something another process or the event loop does. Generous, so
// that a busy machine only makes a test slower, never makes it fail; a passing test never waits
// this long.
namespace zendrix::testing {
inline constexpr int deadlineMs = 60'000;
} // namespace zendrix::testing
