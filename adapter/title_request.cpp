// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/title_request.h"

#include "adapter/adapter_main.h"
#include "adapter/child_process.h"
#include "adapter/title_listing.h"
#include "handoff/mame_handoff.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zendrix::adapter {

namespace {

constexpr std::string_view programName = handoff::adapterName;

// Today's emulator lists 45,000 machines in 2.5 MB; an answer many times that size is no list.
constexpr std::size_t answerLimit = 64u << 20;

struct ListAnswer
{
    std::string output;
    // Empty when the emulator ran to its end; otherwise why there is no answer.
    std::string problem;
    bool started = false;
};

std::string endText(int status)
{
    if (WIFEXITED(status))
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
}

// Runs the emulator with -listfull and reads its standard output to the end. Written here rather
// than taken from child_process.h, whose capture puts the child in a group of its own and does
// not say how it ended: here the status tells a refused command, and the group is the caller's.
ListAnswer readListFull(const std::string& emulator)
{
    ListAnswer answer;
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        answer.problem = std::strerror(errno);
        return answer;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string listFlag = "-listfull";
    std::string program = emulator;
    std::vector<char*> argv{program.data(), listFlag.data(), nullptr};
    std::vector<char*> environment = environmentWithoutDisplay();
    pid_t child = 0;
    const int spawnError =
        posix_spawn(&child, emulator.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        answer.problem = std::strerror(spawnError);
        return answer;
    }
    answer.started = true;

    std::array<char, 65536> buffer{};
    bool tooLong = false;
    for (;;) {
        const ssize_t count = read(pipeEnds[0], buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (answer.output.size() + std::size_t(count) > answerLimit) {
            tooLong = true;
            kill(child, SIGKILL);
            break;
        }
        answer.output.append(buffer.data(), std::size_t(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (tooLong)
        answer.problem = "wrote more than " + std::to_string(answerLimit >> 20) + " MB";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        answer.problem = endText(status);
    return answer;
}

} // namespace

int printMachineTitles(const std::string& emulator)
{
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
    std::cout << *listing;
    std::cout.flush();
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace zendrix::adapter
