// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/adapter_main.h"
#include "adapter/failure_window.h"
#include "handoff/mame_handoff.h"
#include "packaging/version.h"
#include "tests/support/accessible_text.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <span>

// The adapter as main.cpp builds it, but its failure window, once shown, writes what it says
// through the accessibility interface to the file named by ZENDRIX_MAME_TEST_WINDOW_TEXT and
// closes; without that variable it stays open as usual.
int main(int argc, char* argv[])
{
    const zendrix::adapter::AdapterSettings settings{
        zendrix::handoff::fallbackEmulator,
        std::chrono::milliseconds(ZENDRIX_MAME_CONFIG_TIME_LIMIT_MS), zendrix::version};
    return zendrix::adapter::runAdapter(
        std::span(argv, static_cast<std::size_t>(argc)), settings,
        [](const zendrix::adapter::FailureReport& report) {
            const char* record = std::getenv("ZENDRIX_MAME_TEST_WINDOW_TEXT");
            if (record == nullptr) {
                zendrix::adapter::showFailureWindow(report);
                return;
            }
            zendrix::adapter::showFailureWindow(
                report, [record](zendrix::adapter::FailureWindow& window) {
                    QFile file(QString::fromLocal8Bit(record));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(zendrix::testing::accessibleText(window).toUtf8());
                    window.accept();
                });
        });
}
