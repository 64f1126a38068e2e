// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/adapter_main.h"
#include "adapter/window/display_probe.h"
#include "adapter/window/failure_window.h"
#include "handoff/mame_handoff.h"
#include "packaging/version.h"
#include "tests/support/accessible_text.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <span>

namespace {

// The milliseconds in the variable `name`, or `otherwise` when it is not set.
std::chrono::milliseconds limitFrom(const char* name, std::chrono::milliseconds otherwise)
{
    const char* value = std::getenv(name);
    return value == nullptr ? otherwise : std::chrono::milliseconds(std::atoll(value));
}

} // namespace

// The adapter as main.cpp builds it, but with the time limits that tests wait out of their own
// (the build's when unset): ZENDRIX_MAME_TEST_CONFIG_LIMIT_MS, how long the emulator may take to
// show its settings, ZENDRIX_MAME_TEST_STOP_GRACE_MS, how long it may go on after a
// termination, ZENDRIX_MAME_TEST_SILENCE_LIMIT_MS, how long an audit's emulator call may neither
// write nor work, and ZENDRIX_MAME_TEST_WINDOW_LIMIT_MS, how long a display may take to answer. Its
// failure window, once shown, writes what it says through the accessibility interface to the file
// named by ZENDRIX_MAME_TEST_WINDOW_TEXT and closes; without that variable it stays open as usual.
int main(int argc, char* argv[])
{
    zendrix::adapter::AdapterSettings settings{
        zendrix::handoff::fallbackEmulator,
        std::chrono::milliseconds(ZENDRIX_MAME_CONFIG_TIME_LIMIT_MS), zendrix::version};
    settings.configTimeLimit =
        limitFrom("ZENDRIX_MAME_TEST_CONFIG_LIMIT_MS", settings.configTimeLimit);
    settings.stopGrace = limitFrom("ZENDRIX_MAME_TEST_STOP_GRACE_MS", settings.stopGrace);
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
