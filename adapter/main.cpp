// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/adapter_main.h"
#include "adapter/window/display_probe.h"
#include "adapter/window/failure_window.h"
#include "handoff/mame_handoff.h"
#include "packaging/version.h"

#include <chrono>
#include <cstddef>
#include <span>

// zendrix-mame ROMNAME [legacy switches...]
// The build sets where the emulator is expected without PATH and how long it may take to show
// its settings, so that the tests can build a variant of their own; the audit's silence limit
// is the adapter's own (audit_request.h).
int main(int argc, char* argv[])
{
    const zendrix::adapter::AdapterSettings settings{
        zendrix::handoff::fallbackEmulator,
        std::chrono::milliseconds(ZENDRIX_MAME_CONFIG_TIME_LIMIT_MS),
        zendrix::adapter::auditSilenceLimit, zendrix::version};
    return zendrix::adapter::runAdapter(std::span(argv, static_cast<std::size_t>(argc)), settings,
                                        [](const zendrix::adapter::FailureReport& report) {
                                            zendrix::adapter::showFailureWindow(
                                                report,
                                                zendrix::adapter::defaultWindowSystemTimeLimit);
                                        });
}
