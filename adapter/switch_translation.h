#pragma once

#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zendrix::adapter {

// The options one build of the emulator knows, by name without the leading dash. The emulator
// accepts the "no" form of a boolean option without listing it, so only the plain name is held.
using OptionNames = std::set<std::string, std::less<>>;

// The option names listed in the emulator's -showusage text: every line that starts with a dash
// followed by a name. Section headings, blank lines and descriptions contribute nothing.
OptionNames parseUsageOptions(std::string_view usageText);

// Turns the front-end's legacy arguments (ROM name and switches) into the arguments of today's
// emulator. A legacy switch whose replacement needs an option that `knownOptions` lacks is
// dropped, together with its value; anything the translation table does not know, the ROM name
// included, passes through unchanged and in place.
std::vector<std::string> translateArguments(std::span<const std::string> legacyArguments,
                                            const OptionNames& knownOptions);

} // namespace zendrix::adapter
