// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/window/display_probe.h"

#include "process/file_descriptor.h"
#include "process/spawn.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace zendrix::adapter {

namespace {

std::string environmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Connects as Qt's X platform does, authentication included, and hangs up again. xcb_connect
// waits for the server without a time limit, and nothing can cut its wait short, so it waits in
// a child process of this one, whose status says whether it connected: a child that has not
// ended by the deadline is killed, and reaped, with the server's socket it held.
bool xServerAnswers(const std::string& display, std::chrono::milliseconds timeLimit)
{
    const auto deadline = process::Clock::now() + timeLimit;
    const pid_t asker = fork();
    if (asker < 0)
        return false;
    if (asker == 0) {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        _exit(xcb_connection_has_error(connection) == 0 ? 0 : 1);
    }
    process::Child child = process::Child::adopt(asker, false);
    if (!child.waitUntil(deadline))
        return false; // killed and reaped as it goes
    const process::End end = child.wait();
    return end.exited && end.code == 0;
}

// Every Wayland message is words in the machine's byte order: the object, then the message's size
// in bytes (header included) in the upper half and its opcode in the lower. The display is object
// 1; the callback that its sync request (opcode 0) makes is the first new object, 2.
constexpr std::uint32_t displayObject = 1;
constexpr std::uint32_t callbackObject = 2;

// Sends wl_display.sync on a connected socket and waits, until `deadline`, for the
// wl_callback.done event that answers it. False when the compositor says nothing in time,
// hangs up or reports an error instead.
bool answersSync(int socketEnd, std::chrono::steady_clock::time_point deadline)
{
    const std::array<std::uint32_t, 3> sync{displayObject, 12u << 16, callbackObject};
    if (send(socketEnd, sync.data(), sizeof sync, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof sync))
        return false;
    std::vector<unsigned char> received;
    for (;;) {
        while (received.size() >= 8) {
            std::array<std::uint32_t, 2> header{};
            std::memcpy(header.data(), received.data(), sizeof header);
            const std::size_t size = header[1] >> 16;
            const std::uint32_t opcode = header[1] & 0xFFFF;
            if (size < 8)
                return false;
            // wl_callback.done answers; a wl_display.error (opcode 0 too) means no window.
            if (header[0] == callbackObject && opcode == 0)
                return true;
            if (header[0] == displayObject && opcode == 0)
                return false;
            if (received.size() < size)
                break;
            received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(size));
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{socketEnd, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        std::array<unsigned char, 4096> buffer{};
        const ssize_t count = recv(socketEnd, buffer.data(), buffer.size(), 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            return false;
        received.insert(received.end(), buffer.begin(), buffer.begin() + count);
    }
}

// A round trip with the compositor, as Qt's Wayland platform makes one before it opens a window,
// but within the time limit: a compositor that takes the connection and never answers, or one
// that was stopped, would hold Qt's round trip, and so the adapter, for ever. Written out rather
// than taken from libwayland-client, whose round trip has no time limit: a connection to the
// socket, found as that library finds it, and one request and its answer are all it takes.
bool compositorAnswers(const std::string& display, std::chrono::milliseconds timeLimit)
{
    std::string path = display;
    if (!display.starts_with('/')) {
        const std::string runtimeFolder = environmentText("XDG_RUNTIME_DIR");
        if (runtimeFolder.empty())
            return false;
        path = runtimeFolder + '/' + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    // Not blocking, so that a compositor whose queue of connections is full holds nothing either.
    const process::FileDescriptor socketEnd(
        socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socketEnd.get() < 0)
        return false;
    return connect(socketEnd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
               0 &&
           answersSync(socketEnd.get(), deadline);
}

// Each window system is asked once, and only when a platform needs it.
class WindowSystems
{
public:
    explicit WindowSystems(std::chrono::milliseconds timeLimit) : m_timeLimit(timeLimit) {}

    bool xReached()
    {
        if (!m_x)
            m_x = !m_xDisplay.empty() && xServerAnswers(m_xDisplay, m_timeLimit);
        return *m_x;
    }
    bool waylandReached()
    {
        if (!m_wayland)
            m_wayland =
                !m_waylandDisplay.empty() && compositorAnswers(m_waylandDisplay, m_timeLimit);
        return *m_wayland;
    }
    bool anyNamed() const { return !m_xDisplay.empty() || !m_waylandDisplay.empty(); }

    // A platform of Qt's by its name, which may carry options after a ":".
    bool platformReached(std::string_view platform)
    {
        const std::string_view name = platform.substr(0, platform.find(':'));
        if (name == "xcb")
            return xReached();
        if (name.starts_with("wayland"))
            return waylandReached();
        return true;
    }

private:
    std::chrono::milliseconds m_timeLimit;
    std::string m_xDisplay = environmentText("DISPLAY");
    std::string m_waylandDisplay = environmentText("WAYLAND_DISPLAY");
    std::optional<bool> m_x;
    std::optional<bool> m_wayland;
};

} // namespace

std::optional<std::string> windowPlatforms(std::chrono::milliseconds timeLimit)
{
    WindowSystems systems(timeLimit);
    if (!systems.anyNamed())
        return std::nullopt;
    const std::string chosen = environmentText("QT_QPA_PLATFORM");
    if (chosen.empty()) {
        const bool x = systems.xReached();
        const bool wayland = systems.waylandReached();
        if (x && wayland)
            return std::string();
        if (x || wayland)
            return std::string(x ? "xcb" : "wayland");
        return std::nullopt;
    }
    std::string reached;
    std::string_view rest = chosen;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view platform = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (platform.empty() || !systems.platformReached(platform))
            continue;
        if (!reached.empty())
            reached += ';';
        reached += platform;
    }
    if (reached.empty())
        return std::nullopt;
    return reached;
}

} // namespace zendrix::adapter
