#include "adapter/adapter_main.h"

#include <chrono>
#include <cstddef>
#include <span>

// zendrix-mame ROMNAME [legacy switches...]
// The build sets where the emulator is expected without PATH and how long it may take to list
// its options, so that the tests can build a variant of their own.
int main(int argc, char* argv[])
{
    const zendrix::adapter::AdapterSettings settings{
        ZENDRIX_MAME_FALLBACK, std::chrono::milliseconds(ZENDRIX_MAME_USAGE_TIME_LIMIT_MS)};
    return zendrix::adapter::runAdapter(std::span(argv, static_cast<std::size_t>(argc)), settings);
}
