// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/pad_defaults.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace zendrix::adapter {

namespace {

// The button of a mapping's value "bN"; nothing for an axis, a hat or anything else.
std::optional<int> buttonOf(std::string_view value)
{
    if (value.size() < 2 || value.front() != 'b')
        return std::nullopt;
    int button = -1;
    const auto [end, error] =
        std::from_chars(value.data() + 1, value.data() + value.size(), button);
    if (error != std::errc() || end != value.data() + value.size() || button < 0)
        return std::nullopt;
    return button;
}

// The emulator's name of a joystick's button: its joysticks and buttons count from 1.
std::string joystickButton(int joystick, int button)
{
    return "JOYCODE_" + std::to_string(joystick + 1) + "_BUTTON" + std::to_string(button + 1);
}

// The emulator's own default for a player's coin and Start, kept beside the pad's: a sequence
// given in the file takes the default's place. Players past the fourth have none.
std::string keyboardDefault(std::string_view port, int player)
{
    if (player > 4)
        return {};
    const int key = port == "COIN" ? player + 4 : player;
    return "KEYCODE_" + std::to_string(key) + " OR ";
}

void appendPort(std::string& text, std::string_view type, std::string_view sequence)
{
    text += "\t\t\t<port type=\"";
    text += type;
    text += "\">\n\t\t\t\t<newseq type=\"standard\">";
    text += sequence;
    text += "</newseq>\n\t\t\t</port>\n";
}

} // namespace

bool listsAJoystick(std::string_view inputDevices)
{
    while (!inputDevices.empty()) {
        const std::size_t end = std::min(inputDevices.find('\n'), inputDevices.size());
        std::string_view line = inputDevices.substr(0, end);
        inputDevices.remove_prefix(std::min(end + 1, inputDevices.size()));
        if (line.starts_with("H: Handlers=")) {
            for (std::size_t at = line.find("js"); at != std::string_view::npos;
                 at = line.find("js", at + 1)) {
                if ((line[at - 1] == '=' || line[at - 1] == ' ') && at + 2 < line.size() &&
                    line[at + 2] >= '0' && line[at + 2] <= '9')
                    return true;
            }
        }
        if (!line.starts_with("B: KEY="))
            continue;
        // Words of 64 bits, the highest first: buttons 0x120 to 0x13e are bits 32 to 62 of the
        // fifth word from the end.
        line.remove_prefix(7);
        std::vector<std::string_view> words;
        while (!line.empty()) {
            const std::size_t space = line.find(' ');
            words.push_back(line.substr(0, space));
            line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        }
        if (words.size() < 5)
            continue;
        const std::string_view word = words[words.size() - 5];
        unsigned long long bits = 0;
        std::from_chars(word.data(), word.data() + word.size(), bits, 16);
        if (((bits >> 32) & 0x7fffffffULL) != 0)
            return true;
    }
    return false;
}

PadButtons padButtonsOfMapping(std::string_view mapping, int joystick)
{
    PadButtons pad;
    pad.joystick = joystick;
    // The GUID and the name come first.
    for (int field = 0; !mapping.empty(); ++field) {
        const std::size_t comma = mapping.find(',');
        const std::string_view item = mapping.substr(0, comma);
        mapping = comma == std::string_view::npos ? std::string_view() : mapping.substr(comma + 1);
        if (field < 2)
            continue;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = item.substr(0, colon);
        if (key == "back")
            pad.back = buttonOf(item.substr(colon + 1));
        else if (key == "start")
            pad.start = buttonOf(item.substr(colon + 1));
    }
    return pad;
}

std::optional<std::string> controllerDefaults(std::span<const PadButtons> pads)
{
    std::string ports;
    std::string cancel;
    for (const PadButtons& pad : pads) {
        if (pad.joystick < 0 || pad.joystick >= padPlayerLimit)
            continue;
        const int player = pad.joystick + 1;
        const std::string number = std::to_string(player);
        if (pad.back)
            appendPort(ports, "COIN" + number,
                       keyboardDefault("COIN", player) + joystickButton(pad.joystick, *pad.back));
        if (pad.start)
            appendPort(ports, "START" + number,
                       keyboardDefault("START", player) + joystickButton(pad.joystick, *pad.start));
        // Codes side by side are held together.
        if (pad.back && pad.start)
            cancel += " OR " + joystickButton(pad.joystick, *pad.back) + ' ' +
                      joystickButton(pad.joystick, *pad.start);
    }
    if (ports.empty())
        return std::nullopt;
    if (!cancel.empty())
        appendPort(ports, "UI_CANCEL", "KEYCODE_ESC" + cancel);
    return "<?xml version=\"1.0\"?>\n"
           "<mameconfig version=\"10\">\n"
           "\t<system name=\"default\">\n"
           "\t\t<input>\n" +
           ports +
           "\t\t</input>\n"
           "\t</system>\n"
           "</mameconfig>\n";
}

bool takesControllerDefaults(const EmulatorConfig& config)
{
    return config.options.contains("ctrlr") && config.options.contains("ctrlrpath") &&
           config.controller.empty();
}

} // namespace zendrix::adapter
