// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/titles_answer.h"

#include "adapter/core/title_listing.h"
#include "adapter/system/adapter_main.h"
#include "adapter/system/child_process.h"
#include "handoff/mame_handoff.h"
#include "process/spawn.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <optional>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace zendrix::adapter {

namespace {

constexpr std::string_view programName = handoff::mame.adapterName;

struct ListAnswer
{
    std::string output;
    // Empty when the emulator ran to its end; otherwise why there is no answer.
    std::string problem;
    bool started = false;
};

std::string endText(const process::End& end)
{
    if (end.exited)
        return "ended with status " + std::to_string(end.code);
    return "was killed by signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
}

// Whether what reads this process's standard output has gone: a pipe whose reader has closed
// it, as a front-end that ended does, or a terminal that hung up.
bool readerGone(const pollfd& output)
{
    return (output.revents & (POLLERR | POLLHUP)) != 0;
}

// Runs the emulator with -listfull in this process's group and reads its standard output to the
// end, or until nobody reads this process's own any more: the request is then asked by nobody,
// and the emulator is killed.
ListAnswer readListFull(const std::string& emulator)
{
    ListAnswer answer;
    process::Program listing{emulator, {emulator, "-listfull"}};
    listing.unset.assign(std::begin(displayVariables), std::end(displayVariables));
    listing.output = process::Stream::Pipe;
    listing.error = process::Stream::Null;
    listing.group = process::Group::Caller;
    process::Started started = process::spawn(listing);
    if (started.error != 0) {
        answer.problem = std::strerror(started.error);
        return answer;
    }
    answer.started = true;
    process::Child& child = started.child;

    std::array<char, 65536> buffer{};
    int watchedOutput = STDOUT_FILENO;
    for (;;) {
        // Nothing asked of standard output but whether it has gone.
        std::array<pollfd, 2> waited{pollfd{child.output.get(), POLLIN, 0},
                                     pollfd{watchedOutput, 0, 0}};
        if (poll(waited.data(), waited.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            answer.problem = std::strerror(errno);
            return answer; // the child is killed and reaped as it goes
        }
        // A standard output that is not open is not watched.
        if ((waited[1].revents & POLLNVAL) != 0)
            watchedOutput = -1;
        if (readerGone(waited[1])) {
            answer.problem = "was stopped: nothing reads the answer any more";
            return answer;
        }
        if (waited[0].revents == 0)
            continue;
        const ssize_t count = read(child.output.get(), buffer.data(), buffer.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            break;
        if (answer.output.size() + std::size_t(count) > handoff::titlesAnswerLimit) {
            answer.problem =
                "wrote more than " + std::to_string(handoff::titlesAnswerLimit >> 20) + " MB";
            return answer;
        }
        answer.output.append(buffer.data(), std::size_t(count));
    }
    const process::End end = child.wait();
    if (!end.exited || end.code != 0)
        answer.problem = endText(end);
    return answer;
}

} // namespace

int printMachineTitles(const std::string& emulator, const SnapshotFolderLookup& snapshots)
{
    // Asked beside the list, so that the answer does not wait for the settings after it.
    std::future<std::optional<std::string>> folder = std::async(std::launch::async, snapshots);
    const ListAnswer answer = readListFull(emulator);
    if (!answer.started) {
        std::cerr << programName << ": cannot start " << emulator << ": " << answer.problem << '\n';
        return cannotStartStatus;
    }
    std::optional<std::string> listing;
    if (answer.problem.empty())
        listing = titleListing(answer.output);
    if (!listing) {
        std::cerr << programName << ": " << emulator << " -listfull "
                  << (answer.problem.empty() ? "listed no machine" : answer.problem) << '\n';
        return EXIT_FAILURE;
    }
    std::string told;
    if (const std::optional<std::string> snapshotFolder = folder.get())
        handoff::appendSnapshotFolderLine(told, *snapshotFolder);
    std::cout << told << *listing;
    std::cout.flush();
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace zendrix::adapter
