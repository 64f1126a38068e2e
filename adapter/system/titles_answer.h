// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zendrix::adapter {

// Answers --titles (handoff/mame_handoff.h): runs `emulator -listfull` and writes its machines to
// standard output in the form of titleListing() (title_listing.h); returns 0 then. The emulator
// runs in this process's own process group, so that whoever stops this request as a group stops
// the emulator with it; its standard input and error are /dev/null, and nothing bounds how long
// it may take, but it is killed as soon as nothing reads this process's standard output any more
// (a front-end that ended). When it cannot be started, ends with another status than 0 (an
// emulator of the legacy switches that refuses -listfull), is killed, writes more than
// handoff::titlesAnswerLimit, or lists no machine, nothing is written to standard output, one
// line on standard error says why, and the status is cannotStartStatus (adapter_main.h) when it
// could not be started, else 1. While the machines are listed, `snapshots` is asked, on a thread
// of its own, where the emulator saves its snapshots; the line of
// handoff::appendSnapshotFolderLine() tells it before the machines, when it is known. The answer
// waits for it, however the list ended: it must be bounded in time.
using SnapshotFolderLookup = std::function<std::optional<std::string>()>;
int printMachineTitles(const std::string& emulator, const SnapshotFolderLookup& snapshots);

} // namespace zendrix::adapter
