#include "adapter/adapter_main.h"
#include "adapter/failure_window.h"

#include <chrono>
#include <cstddef>
#include <span>

// zendrix-mame ROMNAME [legacy switches...]
// The build sets where the emulator is expected without PATH, how long it may take to show its
// settings and the version, so that the tests can build a variant of their own.
int main(int argc, char* argv[])
{
    const zendrix::adapter::AdapterSettings settings{
        ZENDRIX_MAME_FALLBACK, std::chrono::milliseconds(ZENDRIX_MAME_CONFIG_TIME_LIMIT_MS),
        ZENDRIX_VERSION};
    return zendrix::adapter::runAdapter(std::span(argv, static_cast<std::size_t>(argc)), settings,
                                        [](const zendrix::adapter::FailureReport& report) {
                                            zendrix::adapter::showFailureWindow(report);
                                        });
}
