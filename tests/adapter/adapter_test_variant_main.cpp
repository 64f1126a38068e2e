// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/adapter_main.h"
#include "adapter/window/display_probe.h"
#include "adapter/window/failure_window.h"
#include "handoff/mame_handoff.h"
#include "packaging/version.h"
#include "tests/support/accessible_text.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

// The milliseconds in the variable `name`, or `otherwise` when it is not set.
std::chrono::milliseconds limitFrom(const char* name, std::chrono::milliseconds otherwise)
{
    const char* value = std::getenv(name);
    return value == nullptr ? otherwise : std::chrono::milliseconds(std::atoll(value));
}

// Pads as SDL would report them: one a line, the joystick's index, a space and its mapping.
std::vector<zendrix::adapter::PadButtons> padsFrom(const std::string& text)
{
    std::vector<zendrix::adapter::PadButtons> pads;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            pads.push_back(zendrix::adapter::padButtonsOfMapping(line.substr(space + 1),
                                                                 std::atoi(line.c_str())));
        at = end + 1;
    }
    return pads;
}

} // namespace

// The adapter as main.cpp builds it, but with the time limits that tests wait out of their own
// (the build's when unset): ZENDRIX_MAME_TEST_CONFIG_LIMIT_MS, how long the emulator may take to
// show its settings, ZENDRIX_MAME_TEST_STOP_GRACE_MS, how long it may go on after a
// termination, ZENDRIX_MAME_TEST_SILENCE_LIMIT_MS, how long an audit's emulator call may neither
// write nor work, and ZENDRIX_MAME_TEST_WINDOW_LIMIT_MS, how long a display may take to answer. Its
// failure window, once shown, writes what it says through the accessibility interface to the file
// named by ZENDRIX_MAME_TEST_WINDOW_TEXT and closes; without that variable it stays open as usual.
// ZENDRIX_MAME_TEST_PADS, when set, gives the game controllers in place of SDL's (padsFrom()).
int main(int argc, char* argv[])
{
    zendrix::adapter::AdapterSettings settings{
        zendrix::handoff::fallbackEmulator,
        std::chrono::milliseconds(ZENDRIX_MAME_CONFIG_TIME_LIMIT_MS),
        zendrix::adapter::auditSilenceLimit, zendrix::version};
    settings.configTimeLimit =
        limitFrom("ZENDRIX_MAME_TEST_CONFIG_LIMIT_MS", settings.configTimeLimit);
    settings.stopGrace = limitFrom("ZENDRIX_MAME_TEST_STOP_GRACE_MS", settings.stopGrace);
    if (const char* pads = std::getenv("ZENDRIX_MAME_TEST_PADS"))
        settings.readPads = [text = std::string(pads)] {
            return padsFrom(text);
        };
    settings.auditSilenceLimit =
        limitFrom("ZENDRIX_MAME_TEST_SILENCE_LIMIT_MS", settings.auditSilenceLimit);
    const std::chrono::milliseconds windowLimit = limitFrom(
        "ZENDRIX_MAME_TEST_WINDOW_LIMIT_MS", zendrix::adapter::defaultWindowSystemTimeLimit);
    return zendrix::adapter::runAdapter(
        std::span(argv, static_cast<std::size_t>(argc)), settings,
        [windowLimit](const zendrix::adapter::FailureReport& report) {
            const char* record = std::getenv("ZENDRIX_MAME_TEST_WINDOW_TEXT");
            if (record == nullptr) {
                zendrix::adapter::showFailureWindow(report, windowLimit);
                return;
            }
            zendrix::adapter::showFailureWindow(
                report, windowLimit, [record](zendrix::adapter::FailureWindow& window) {
                    QFile file(QString::fromLocal8Bit(record));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(zendrix::testing::accessibleText(window).toUtf8());
                    window.accept();
                });
        });
}
