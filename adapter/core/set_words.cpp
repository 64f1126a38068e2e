// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/set_words.h"

namespace zendrix::adapter {

// Splits at the last '/', so "/roms/a/x.zip" gives "x.zip in /roms/a".
std::string fileInFolder(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    // For a file directly under the root the part before the slash is empty, so "/" is written
    // out: "/x.zip" gives "x.zip in /".
    return std::string(path.substr(slash + 1)) + " in " +
           (slash == 0 ? std::string("/") : std::string(path.substr(0, slash)));
}

std::string unreadableArchiveSentence(std::string_view path, bool namingFolder)
{
    const std::size_t slash = path.rfind('/');
    const std::string shown = namingFolder || slash == std::string_view::npos
                                  ? fileInFolder(path)
                                  : std::string(path.substr(slash + 1));
    // Every name that does not end in ".7z" is called a ZIP archive.
    return shown + " is not a readable " + (path.ends_with(".7z") ? "7z" : "ZIP") + " archive.";
}

std::string knowsNoGameSentence(std::string_view machine)
{
    if (machine.empty())
        return "the emulator knows no such game.";
    return "the emulator knows no game called " + std::string(machine) + '.';
}

std::string missingOrWrongPhrase(std::optional<std::size_t> count)
{
    // No count and a count of 0 differ: the first gives the phrase without a number, the second "0
    // files ...".
    if (!count)
        return "files the game needs are missing or wrong";
    if (*count == 1)
        return "1 file the game needs is missing or wrong";
    return std::to_string(*count) + " files the game needs are missing or wrong";
}

std::string verdictText(handoff::Verdict verdict, std::string_view about)
{
    std::string text(handoff::verdictWord(verdict));
    // `about` is added unchanged, so its full stop, if wanted, must already be in it.
    if (!about.empty())
        text.append(": ").append(about);
    return text;
}

std::string capitalised(std::string text)
{
    // The explicit range keeps the result independent of the locale and leaves digits, capitals
    // and the bytes of UTF-8 letters alone.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

} // namespace zendrix::adapter
