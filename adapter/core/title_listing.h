// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zendrix::adapter {

// The machines of the emulator's -listfull answer in the adapter's own simple form, which is all
// the front-end reads: the answer of --titles (handoff/mame_handoff.h), in the emulator's order. A
// line of the answer counts when it is a name, blanks and a title in double quotes (quotes inside
// the title are kept, as the emulator writes them); the heading and anything else is passed over. A
// tab in a title becomes a space, a carriage return at a line's end is dropped. Nothing when the
// answer lists no machine.
std::optional<std::string> titleListing(std::string_view listFull);

} // namespace zendrix::adapter
