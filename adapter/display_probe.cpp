// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/display_probe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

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
// waits for the server without a time limit, so it waits in a thread of its own, which is left
// behind, blocked on the server's socket until the program ends, when the server never answers.
bool xServerAnswers(const std::string& display)
{
    const auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    std::thread([answer, display] {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        answer->set_value(xcb_connection_has_error(connection) == 0);
        xcb_disconnect(connection);
    }).detach();
    return answered.wait_for(windowSystemTimeLimit) == std::future_status::ready && answered.get();
}

// Written out rather than taken from libwayland-client: a connection to the compositor's socket,
// found as that library finds it, is all its wl_display_connect() makes.
bool compositorAnswers(const std::string& display)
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
    const int socketEnd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketEnd < 0)
        return false;
    const bool connected =
        connect(socketEnd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socketEnd);
    return connected;
}

// Each window system is asked once, and only when a platform needs it.
class WindowSystems
{
public:
    bool xReached()
    {
        if (!m_x)
            m_x = !m_xDisplay.empty() && xServerAnswers(m_xDisplay);
        return *m_x;
    }
    bool waylandReached()
    {
        if (!m_wayland)
            m_wayland = !m_waylandDisplay.empty() && compositorAnswers(m_waylandDisplay);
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
    std::string m_xDisplay = environmentText("DISPLAY");
    std::string m_waylandDisplay = environmentText("WAYLAND_DISPLAY");
    std::optional<bool> m_x;
    std::optional<bool> m_wayland;
};

} // namespace

std::optional<std::string> windowPlatforms()
{
    WindowSystems systems;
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
