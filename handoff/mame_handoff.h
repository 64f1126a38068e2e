// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The contract between the front-end and zendrix-mame, written once for both sides: which
// programs the front-end starts through the adapter, the variables that carry what the command
// line cannot, how a ROM name is made from a ROM file's name, and how the adapter's audit is
// asked and answers. Plain C++, so that the adapter's core, which has no Qt, includes it as
// launch/ does. Names are bytes here; the front-end's text of a name is its lossless decoding
// (names/name_codec.h), whose idea of valid UTF-8 is the one below.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zendrix::handoff {

// The adapter's file name, the same in the build tree and once installed.
inline constexpr std::string_view adapterName = "zendrix-mame";

// Set by the front-end for every game it starts, even when empty, so that no value of its own
// environment passes for them: the ROM browser's folder and the picked file's own name.
inline constexpr const char* romFolderVariable = "ZENDRIX_ROM_FOLDER";
inline constexpr const char* romFileVariable = "ZENDRIX_ROM_FILE";
// The emulator the adapter starts, as a path; the front-end sets it to the picked program when
// it starts that program through the adapter.
inline constexpr const char* emulatorVariable = "ZENDRIX_MAME";

#ifdef ZENDRIX_MAME_FALLBACK
// Where the adapter looks for the emulator when no folder of PATH holds one. The build's
// ZENDRIX_MAME_FALLBACK, defined only for each build of the adapter's program, which also
// writes it into that build's man page.
inline constexpr const char* fallbackEmulator = ZENDRIX_MAME_FALLBACK;
#endif

// Today's emulator by the file names its builds install: a program picked under one of them is
// started through the adapter, which tells it from an emulator of the legacy switches.
inline bool isEmulatorName(std::string_view fileName)
{
    return fileName == "mame" || fileName == "mame64";
}

// The length of the valid UTF-8 sequence that starts at `at` (below bytes.size()), and its code
// point; 0 when the byte there starts none, a stray byte. ASCII is a sequence of one. Overlong
// forms, surrogates and values past U+10FFFF are not valid.
inline std::size_t utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& codePoint)
{
    const auto byteAt = [bytes](std::size_t index) {
        return static_cast<unsigned char>(bytes[index]);
    };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byteAt(at + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byteAt(at + i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

// The ROM name the front-end puts on the command line: the ROM file's name less its last four
// characters, whatever they are. A character is a valid UTF-8 sequence or a stray byte, one
// each; a name of fewer than four characters cannot be cut and is returned whole.
inline std::string cutRomName(std::string_view romFileName)
{
    constexpr std::size_t dropped = 4;
    // The starts of the last `dropped` characters, found from the front: a byte is stray or not
    // by what precedes it.
    std::size_t starts[dropped] = {};
    std::size_t count = 0;
    for (std::size_t at = 0; at < romFileName.size(); ++count) {
        starts[count % dropped] = at;
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceAt(romFileName, at, codePoint);
        at += length == 0 ? 1 : length;
    }
    if (count < dropped)
        return std::string(romFileName);
    return std::string(romFileName.substr(0, starts[count % dropped]));
}

// ---- The audit: zendrix-mame --audit ----
//
// The front-end asks the adapter which of its ROM files will play. It starts `zendrix-mame
// --audit` with the ROM folder in romFolderVariable and the emulator in emulatorVariable, as for
// a game, and writes machine names to its standard input, one a line ending in "\n"; an empty
// line ends a batch, which the audit starts at once, in order, one emulator call at a time. The
// end of standard input stops the audit, and the emulator call under way with it: keep it open
// until every line is in. For each distinct name of a batch the audit writes one line to its
// standard output once the call that checked it has ended: the name as given, a tab and the
// verdict, which holds no tab and no newline, so that a name is what comes before the last tab.

inline constexpr std::string_view auditOption = "--audit";

// How a verdict begins: one of these words, then nothing or ": " and what it is about.
enum class Verdict
{
    // Every file the emulator needs is there, or the game needs none.
    Ready,
    // Files are missing or wrong: how many, up to five of them and the archive of each.
    Incomplete,
    // The set's own file is no archive the emulator can read.
    Unreadable,
    // The emulator knows no game of that name.
    Unknown,
    // Not yet known: the front-end's word while it waits; the audit never writes it.
    Checking,
    // The audit could not tell, and why: "Not checked: the emulator did not answer".
    NotChecked,
};

inline constexpr std::string_view verdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Ready:
        return "Ready";
    case Verdict::Incomplete:
        return "Incomplete";
    case Verdict::Unreadable:
        return "Unreadable";
    case Verdict::Unknown:
        return "Unknown";
    case Verdict::Checking:
        return "Checking";
    case Verdict::NotChecked:
        return "Not checked";
    }
    return {};
}

// One line of the audit's output, the "\n" taken off.
struct AuditLine
{
    std::string_view name;
    Verdict verdict = Verdict::Unknown;
    // The whole verdict, its word included, as it is shown.
    std::string_view text;
};

// Nothing for a line that is not one of the audit's: no tab, or a verdict that begins with
// none of the words.
inline std::optional<AuditLine> parseAuditLine(std::string_view line)
{
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    const std::string_view text = line.substr(tab + 1);
    for (const Verdict verdict : {Verdict::Ready, Verdict::Incomplete, Verdict::Unreadable,
                                  Verdict::Unknown, Verdict::Checking, Verdict::NotChecked}) {
        const std::string_view word = verdictWord(verdict);
        if (text.starts_with(word) &&
            (text.size() == word.size() || text.substr(word.size()).starts_with(": ")))
            return AuditLine{line.substr(0, tab), verdict, text};
    }
    return std::nullopt;
}

} // namespace zendrix::handoff
