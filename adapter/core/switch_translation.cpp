// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/switch_translation.h"

#include "handoff/mame_handoff.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace zendrix::adapter {

namespace {

enum class LegacyForm
{
    // One word, e.g. "-tweak".
    Word,
    // A word and the argument after it, e.g. "-sr 22050".
    WordAndValue,
    // A screen mode written as a switch, e.g. "-640x480"; its value is the mode without the dash.
    ScreenMode,
};

struct SwitchRule
{
    // Matched ignoring ASCII letter case: the legacy emulator did, and the front-end spells
    // "-Stereo" with a capital. Only descriptive for LegacyForm::ScreenMode.
    std::string_view legacy;
    LegacyForm form;
    // For LegacyForm::WordAndValue: the value the rule is limited to; empty for any value.
    std::string_view onlyValue;
    // The words given to the emulator, separated by spaces, "{}" standing for the legacy value.
    // Empty: the switch is dropped.
    std::string_view replacement;
    // The option the emulator build must know for the replacement to be given; empty when every
    // build has it. A build that lacks it would refuse the whole command line.
    std::string_view neededOption;
};

using enum LegacyForm;

// Every switch the front-end writes (handoff::legacy, the only ones the adapter takes) by the form
// it has. The first matching row wins.
constexpr std::array switchRules{
    // Rotation and flips mean what they always meant.
    SwitchRule{"-ror", Word, {}, "-ror", {}},
    SwitchRule{"-rol", Word, {}, "-rol", {}},
    SwitchRule{"-flipx", Word, {}, "-flipx", {}},
    SwitchRule{"-flipy", Word, {}, "-flipy", {}},
    SwitchRule{"-sr", WordAndValue, {}, "-samplerate {}", "samplerate"},
    SwitchRule{"-vsync", Word, {}, "-waitvsync", "waitvsync"},
    SwitchRule{"-novsync", Word, {}, "-nowaitvsync", "waitvsync"},
    SwitchRule{"-WxH", ScreenMode, {}, "-resolution {}", "resolution"},
    // Sound card 0 was silence; the other numbers chose DOS sound hardware, which today's
    // emulator picks by itself.
    SwitchRule{"-soundcard", WordAndValue, "0", "-sound none", "sound"},
    SwitchRule{"-soundcard", WordAndValue, {}, {}, {}},
    SwitchRule{"-stretch", Word, {}, "-nokeepaspect", "keepaspect"},
    SwitchRule{"-nostretch", Word, {}, "-keepaspect", "keepaspect"},
    // Debian's build ships a scanlines.png effect; a build without it warns and runs on.
    SwitchRule{"-scanlines", Word, {}, "-effect scanlines", "effect"},
    SwitchRule{"-noscanlines", Word, {}, "-effect none", "effect"},
    // Only some builds (Windows) can triple-buffer.
    SwitchRule{"-triplebuffer", Word, {}, "-triplebuffer", "triplebuffer"},
    SwitchRule{"-notriplebuffer", Word, {}, "-notriplebuffer", "triplebuffer"},
    // VGA register tweaking, a stereo switch, a real OPL chip, a colour depth and a monitor type
    // were choices of the DOS releases; today's emulator has no option for any of them.
    SwitchRule{"-tweak", Word, {}, {}, {}},
    SwitchRule{"-notweak", Word, {}, {}, {}},
    SwitchRule{"-stereo", Word, {}, {}, {}},
    SwitchRule{"-nostereo", Word, {}, {}, {}},
    SwitchRule{"-ym3812opl", Word, {}, {}, {}},
    SwitchRule{"-noym3812opl", Word, {}, {}, {}},
    SwitchRule{"-depth", WordAndValue, {}, {}, {}},
    SwitchRule{"-monitor", WordAndValue, {}, {}, {}},
};

using handoff::equalIgnoringAsciiCase;
using handoff::isAsciiDigit;

// "640x480" for "-640x480", nothing for anything that is not a dash and WIDTHxHEIGHT in digits.
std::optional<std::string> screenModeOf(std::string_view argument)
{
    if (!argument.starts_with('-'))
        return std::nullopt;
    const std::string_view mode = argument.substr(1);
    const std::size_t separator = mode.find_first_of("xX");
    if (separator == std::string_view::npos)
        return std::nullopt;
    const std::string_view width = mode.substr(0, separator);
    const std::string_view height = mode.substr(separator + 1);
    if (width.empty() || height.empty() || !std::ranges::all_of(width, isAsciiDigit) ||
        !std::ranges::all_of(height, isAsciiDigit))
        return std::nullopt;
    std::string result(mode);
    result[separator] = 'x';
    return result;
}

struct RuleMatch
{
    const SwitchRule* rule;
    std::string value;
    // How many arguments the legacy switch takes up, its value included.
    std::size_t argumentCount;
    // False for a switch that lacks the value it takes: nothing to translate, so it is dropped.
    bool complete = true;
};

std::optional<RuleMatch> matchRule(std::span<const std::string> arguments)
{
    const std::string& argument = arguments.front();
    for (const SwitchRule& rule : switchRules) {
        switch (rule.form) {
        case Word:
            if (equalIgnoringAsciiCase(argument, rule.legacy))
                return RuleMatch{&rule, {}, 1};
            break;
        case WordAndValue:
            if (!equalIgnoringAsciiCase(argument, rule.legacy))
                break;
            if (arguments.size() < 2)
                return RuleMatch{&rule, {}, 1, false};
            if (rule.onlyValue.empty() || arguments[1] == rule.onlyValue)
                return RuleMatch{&rule, arguments[1], 2};
            break;
        case ScreenMode:
            if (std::optional<std::string> mode = screenModeOf(argument))
                return RuleMatch{&rule, std::move(*mode), 1};
            break;
        }
    }
    return std::nullopt;
}

void appendReplacement(const RuleMatch& match, std::vector<std::string>& translated)
{
    std::string_view words = match.rule->replacement;
    while (!words.empty()) {
        const std::size_t end = std::min(words.find(' '), words.size());
        const std::string_view word = words.substr(0, end);
        translated.emplace_back(word == "{}" ? std::string_view(match.value) : word);
        words.remove_prefix(std::min(end + 1, words.size()));
    }
}

} // namespace

LegacyCommand splitLegacyArguments(std::span<const std::string> legacyArguments)
{
    LegacyCommand command;
    if (legacyArguments.empty())
        return command;
    const std::string& first = legacyArguments.front();
    const bool noRomName = equalIgnoringAsciiCase(first, handoff::legacy::firstSwitches.checked) ||
                           equalIgnoringAsciiCase(first, handoff::legacy::firstSwitches.unchecked);
    if (!noRomName) {
        command.romName = first;
        legacyArguments = legacyArguments.subspan(1);
    }
    command.switches.assign(legacyArguments.begin(), legacyArguments.end());
    return command;
}

std::vector<std::string> translateSwitches(std::span<const std::string> legacySwitches,
                                           const OptionNames& knownOptions)
{
    std::vector<std::string> translated;
    while (!legacySwitches.empty()) {
        const std::optional<RuleMatch> match = matchRule(legacySwitches);
        if (!match) {
            legacySwitches = legacySwitches.subspan(1);
            continue;
        }
        const std::string_view needed = match->rule->neededOption;
        if (match->complete && (needed.empty() || knownOptions.contains(needed)))
            appendReplacement(*match, translated);
        legacySwitches = legacySwitches.subspan(match->argumentCount);
    }
    return translated;
}

} // namespace zendrix::adapter
