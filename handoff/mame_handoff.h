// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The contract between the front-end and zendrix-mame, written once for both sides: which
// programs the front-end starts through an adapter, and which adapter (the emulator families),
// the variables that carry what the command line cannot, how a ROM name is made from a ROM file's
// name and which ROM names no program is given, the legacy switches: the only words the
// front-end writes after the ROM name and the only ones the adapter takes there, and how the
// adapter's requests are asked and answer (the titles, the audit), and the text rules both
// follow (valid UTF-8, the ASCII helpers). Plain C++, so that the adapter's core, which has no
// Qt, includes it as launch/ does. Names are bytes here; the front-end's text of a name is its
// lossless decoding (names/name_codec.h), whose idea of valid UTF-8 is the one below.

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zendrix::handoff {

// ---- The emulator families ----

// An emulator that the front-end starts through an adapter of Zendrix's, which speaks for it.
struct EmulatorFamily
{
    // The file names its builds install: a program picked under one of them is started through
    // the adapter, which tells it from an emulator of the legacy switches.
    std::span<const std::string_view> programNames;
    // The adapter's file name, the same in the build tree and once installed, where it lies
    // beside the front-end.
    std::string_view adapterName;
    // The variable that names the emulator the adapter starts, as a path: the front-end sets it
    // to the picked program when it starts that program through the adapter or asks the adapter
    // about it.
    const char* emulatorVariable;
    // The file name the adapter looks for in the folders of PATH when no variable names the
    // emulator.
    std::string_view searchedName;
};

inline constexpr std::string_view mameProgramNames[] = {"mame", "mame64"};

// Every family, one a row.
inline constexpr EmulatorFamily emulatorFamilies[] = {
    // Today's emulator.
    {mameProgramNames, "zendrix-mame", "ZENDRIX_MAME", "mame"},
};

// The family zendrix-mame speaks for.
inline constexpr const EmulatorFamily& mame = emulatorFamilies[0];

// The family whose builds install a program of this file name; nothing for another name.
inline const EmulatorFamily* familyOfProgram(std::string_view fileName)
{
    for (const EmulatorFamily& family : emulatorFamilies)
        if (std::ranges::find(family.programNames, fileName) != family.programNames.end())
            return &family;
    return nullptr;
}

// The family whose adapter has this file name; nothing for another name.
inline const EmulatorFamily* familyOfAdapter(std::string_view fileName)
{
    for (const EmulatorFamily& family : emulatorFamilies)
        if (family.adapterName == fileName)
            return &family;
    return nullptr;
}

// ---- The variables of a game ----

// Set by the front-end for every game it starts, even when empty, so that no value of its own
// environment passes for them: the ROM browser's folder and the picked file's own name.
inline constexpr const char* romFolderVariable = "ZENDRIX_ROM_FOLDER";
inline constexpr const char* romFileVariable = "ZENDRIX_ROM_FILE";

#ifdef ZENDRIX_MAME_FALLBACK
// Where the adapter looks for the emulator when no folder of PATH holds one. The build's
// ZENDRIX_MAME_FALLBACK, defined only for each build of the adapter's program, which also
// writes it into that build's man page.
inline constexpr const char* fallbackEmulator = ZENDRIX_MAME_FALLBACK;
#endif

// ---- Text ----

// The one home of the ASCII helpers, which both programs use, the front-end's natural sort among
// them: the standard's follow the locale and take an int.

// An ASCII capital letter in lower case; any other byte, one of a UTF-8 sequence included, as it
// is; as char or unsigned char, whichever the bytes are.
template <typename Byte>
requires(sizeof(Byte) == 1) constexpr Byte asciiLower(Byte byte)
{
    return static_cast<Byte>(byte + (static_cast<unsigned char>(byte - 'A') < 26 ? 'a' - 'A' : 0));
}

// Whether the byte is one of the ASCII digits 0 to 9.
constexpr bool isAsciiDigit(unsigned char byte)
{
    return byte >= '0' && byte <= '9';
}

// Whether two texts are the same but for the letter case of ASCII letters.
inline bool equalIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    return std::ranges::equal(left, right,
                              [](char a, char b) { return asciiLower(a) == asciiLower(b); });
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

// Writes `codePoint` (at most U+10FFFF, no surrogate) as UTF-8 into `out`; returns how many
// bytes, 1 to 4.
inline std::size_t encodeUtf8(char32_t codePoint, char (&out)[4])
{
    const auto byte = [](char32_t value) {
        return static_cast<char>(value);
    };
    if (codePoint < 0x80) {
        out[0] = byte(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = byte(0xC0 | (codePoint >> 6));
        out[1] = byte(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = byte(0xE0 | (codePoint >> 12));
        out[1] = byte(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = byte(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | (codePoint >> 18));
    out[1] = byte(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = byte(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = byte(0x80 | (codePoint & 0x3F));
    return 4;
}

// The visible symbol a control character of a name is shown as, in the front-end's lists and
// in zendrix-mame's reports alike, so that a newline cannot split a name in two nor an escape
// sequence reach a terminal: U+0000..U+001F as U+2400..U+241F, DEL as U+2421 and the line
// breaks U+0085, U+2028 and U+2029 as U+2424. Any other code point is itself.
inline constexpr char32_t shownCodePoint(char32_t codePoint)
{
    if (codePoint < 0x20)
        return 0x2400 + codePoint;
    if (codePoint == 0x7F)
        return 0x2421;
    if (codePoint == 0x85 || codePoint == 0x2028 || codePoint == 0x2029)
        return 0x2424;
    return codePoint;
}

// A name's bytes as a person is to see them, in UTF-8: each code point as shownCodePoint() shows
// it and each stray byte as U+FFFD, as the front-end's lists show that name.
inline std::string shownName(std::string_view bytes)
{
    std::string shown;
    shown.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t codePoint = 0xFFFD;
        const std::size_t length = utf8SequenceAt(bytes, at, codePoint);
        char encoded[4];
        shown.append(encoded,
                     encodeUtf8(length == 0 ? 0xFFFD : shownCodePoint(codePoint), encoded));
        at += std::max<std::size_t>(length, 1);
    }
    return shown;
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

// Whether a program would take the ROM name for one of its options rather than a game's name:
// it begins with "-" (today's emulator writes files for "-createconfig" and lists for
// "-listxml"). No game's name does, and no program is given such a name: the front-end starts
// nothing, and the adapter refuses it.
inline bool readsAsOption(std::string_view romName)
{
    return romName.starts_with('-');
}

// The machine that a ROM file of this name runs: the one name that Start Game's route gives the
// emulator for it, that the file's title is looked up by and that the audit checks. The front-end
// puts cutRomName() on the command line, and the adapter, told the file's name beside it, mends
// the cut for the archives the emulator reads: the name less ".zip" or ".7z" in any letter case,
// so that "galaga.7z" gives "galaga", not "galag"; the whole name for a folder (a set unpacked
// into a folder of its name); for any other file the cut itself, which is what the emulator is
// given. No game runs when it is empty (the cut of a name of four characters, such as "pong") or
// reads as an option (runsAGame()).
inline std::string machineOfRomFile(std::string_view romFileName, bool isFolder = false)
{
    if (isFolder)
        return std::string(romFileName);
    for (const std::string_view extension : {std::string_view(".zip"), std::string_view(".7z")})
        if (romFileName.size() > extension.size() &&
            equalIgnoringAsciiCase(romFileName.substr(romFileName.size() - extension.size()),
                                   extension))
            return std::string(romFileName.substr(0, romFileName.size() - extension.size()));
    return cutRomName(romFileName);
}

// Whether a machine name of machineOfRomFile() is a game that Start Game runs: a file that gives
// none has no title and is not audited.
inline bool runsAGame(std::string_view machine)
{
    return !machine.empty() && !readsAsOption(machine);
}

// ---- The titles: zendrix-mame --titles ----
//
// The front-end asks the adapter for the machines its emulator knows and their titles. It starts
// `zendrix-mame --titles`, with the picked emulator in the family's emulatorVariable (none when
// the adapter itself was picked), and reads its standard output to the end. The adapter writes
// one line a machine, in the emulator's order: the short name, a tab and the title, in UTF-8,
// each line ending in "\n", then ends with status 0. A title holds no tab and no newline. When it
// has no list it writes nothing to standard output, one line on standard error says why, and it
// ends with another status. Before the machines it may tell where the emulator saves its
// snapshots (snapshotFolderLine()): a line with nothing before its tab, which names no machine,
// so that a reader that knows no such line passes it over.

inline constexpr std::string_view titlesOption = "--titles";

// Today's emulator lists 45,000 machines in about 2.5 MB; an answer many times that size is no
// list: neither the adapter nor the front-end reads on past this.
inline constexpr std::size_t titlesAnswerLimit = std::size_t(64) << 20;

// One line of the titles' answer, the "\n" taken off.
struct TitleLine
{
    std::string_view name;
    std::string_view title;
};

// Nothing for a line that names no machine: no tab, or nothing before it.
inline std::optional<TitleLine> parseTitleLine(std::string_view line)
{
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0)
        return std::nullopt;
    return TitleLine{line.substr(0, tab), line.substr(tab + 1)};
}

// Appends the line of one machine; a tab or a newline in its title becomes a space.
inline void appendTitleLine(std::string& answer, std::string_view name, std::string_view title)
{
    answer.append(name);
    answer.push_back('\t');
    for (const char character : title)
        answer.push_back(character == '\t' || character == '\n' ? ' ' : character);
    answer.push_back('\n');
}

// The line that tells the snapshot folder: a tab, snapshotFolderWord, a tab and the folder's
// absolute path, as bytes of the file system, then "\n". A path that holds a newline, or that is
// not absolute, is not told.
inline constexpr std::string_view snapshotFolderWord = "snapshots";

inline void appendSnapshotFolderLine(std::string& answer, std::string_view folder)
{
    if (folder.empty() || folder.front() != '/' || folder.find('\n') != std::string_view::npos)
        return;
    answer.push_back('\t');
    answer.append(snapshotFolderWord);
    answer.push_back('\t');
    answer.append(folder);
    answer.push_back('\n');
}

// The folder a line of the titles' answer tells, the "\n" taken off; nothing for another line.
inline std::optional<std::string_view> parseSnapshotFolderLine(std::string_view line)
{
    if (line.size() < snapshotFolderWord.size() + 3 || line.front() != '\t' ||
        line.substr(1, snapshotFolderWord.size()) != snapshotFolderWord ||
        line[snapshotFolderWord.size() + 1] != '\t' || line[snapshotFolderWord.size() + 2] != '/')
        return std::nullopt;
    return line.substr(snapshotFolderWord.size() + 2);
}

// ---- The audit: zendrix-mame --audit ----
//
// The front-end asks the adapter which of its ROM files will play. It starts `zendrix-mame
// --audit` with the ROM folder in romFolderVariable and the emulator in the family's
// emulatorVariable, as for a game, and writes machine names to its standard input, one a line
// ending in "\n"; an empty line ends a batch. Batches are checked in order, the first started
// first, a batch's names spread over several emulator calls side by side. Read its output while
// writing: it reads no more while much of its output waits. The end of standard input ends the
// audit once every name read, of a batch ended or not, is told; a stop is a signal (SIGTERM,
// SIGHUP, SIGINT). For each name it is given it writes one line to its standard output as soon
// as the emulator has told of the name's set: the name as given, a tab and the verdict, which
// holds no tab and no newline, so that a name is what comes before the last tab. A name given
// again while its verdict is owed is told once; given after that, it is told again. A line too
// long for any machine's name (more than 255 bytes) is told "Unknown", passed on as it comes.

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

// Why a name is "Not checked" when the emulator, or the adapter, stopped answering: the adapter
// writes it of a call it ended, the front-end of a request it ended.
inline constexpr std::string_view didNotAnswerPhrase = "the emulator did not answer";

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

// The verdict a whole verdict's text begins with: one of the words, then nothing or ": ";
// nothing for a text that is no verdict.
inline std::optional<Verdict> parseVerdict(std::string_view text)
{
    for (const Verdict verdict : {Verdict::Ready, Verdict::Incomplete, Verdict::Unreadable,
                                  Verdict::Unknown, Verdict::Checking, Verdict::NotChecked}) {
        const std::string_view word = verdictWord(verdict);
        if (text.starts_with(word) &&
            (text.size() == word.size() || text.substr(word.size()).starts_with(": ")))
            return verdict;
    }
    return std::nullopt;
}

// Nothing for a line that is not one of the audit's: no tab, or a verdict that begins with
// none of the words.
inline std::optional<AuditLine> parseAuditLine(std::string_view line)
{
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    const std::string_view text = line.substr(tab + 1);
    const std::optional<Verdict> verdict = parseVerdict(text);
    if (!verdict)
        return std::nullopt;
    return AuditLine{line.substr(0, tab), *verdict, text};
}

// ---- The legacy switches ----

// Every switch that the front-end writes after the ROM name, as the switch tables of its option
// controls give it (launch/switch_tables.cpp pairs each with its control) but without the space
// that ends it on the command line. A switch is one word, or a word and its value with one
// space between them, which a program is given as two arguments. zendrix-mame takes these and
// nothing else after the ROM name.
namespace legacy {

// A check box's switches in its two states.
struct StateSwitches
{
    std::string_view checked;
    std::string_view unchecked;
};

// A drop-down box's switches, in the order of its items.
inline constexpr std::string_view soundCards[] = {
    "-soundcard 0", "-soundcard 1", "-soundcard 3", "-soundcard 4",
    "-soundcard 5", "-soundcard 6", "-soundcard 7",
};
inline constexpr std::string_view screenModes[] = {
    "-320x200", "-320x240", "-400x300", "-640x400", "-640x480", "-800x600", "-1024x768",
};
inline constexpr std::string_view monitors[] = {
    "-monitor standard",
    "-monitor pal",
    "-monitor ntsc",
    "-monitor arcade",
};
inline constexpr std::string_view sampleRates[] = {"-sr 8000", "-sr 11025", "-sr 22050",
                                                   "-sr 44100"};

inline constexpr StateSwitches tweak{"-tweak", "-notweak"};
inline constexpr StateSwitches stretch{"-stretch", "-nostretch"};
inline constexpr StateSwitches scanlines{"-scanlines", "-noscanlines"};
inline constexpr StateSwitches vsync{"-vsync", "-novsync"};
inline constexpr StateSwitches tripleBuffer{"-triplebuffer", "-notriplebuffer"};
// Spelt with a capital S, as the emulator expected it.
inline constexpr StateSwitches stereo{"-Stereo", "-nostereo"};
inline constexpr StateSwitches ym3812{"-ym3812opl", "-noym3812opl"};

// The option buttons' switches; a "None" or "Auto" button has none.
inline constexpr std::string_view rotateRight = "-ror";
inline constexpr std::string_view rotateLeft = "-rol";
inline constexpr std::string_view flipX = "-flipx";
inline constexpr std::string_view flipY = "-flipy";
inline constexpr std::string_view depth8 = "-depth 8";
inline constexpr std::string_view depth16 = "-depth 16";

// The switches that come first after the ROM name: the front-end joins its slots with the Tweak
// check box's first (launch/command_line.h holds it to this), and that box gives a switch in both
// states. So an argument list that begins with one of them had no ROM name (a ROM file name of
// four characters leaves an empty one, which adds no argument).
inline constexpr StateSwitches firstSwitches = tweak;

inline constexpr StateSwitches checkBoxes[] = {tweak,        stretch, scanlines, vsync,
                                               tripleBuffer, stereo,  ym3812};
inline constexpr std::string_view optionButtons[] = {rotateRight, rotateLeft, flipX,
                                                     flipY,       depth8,     depth16};

// All of them.
inline constexpr auto all = [] {
    constexpr std::size_t count = std::size(soundCards) + std::size(screenModes) +
                                  std::size(monitors) + std::size(sampleRates) +
                                  2 * std::size(checkBoxes) + std::size(optionButtons);
    std::array<std::string_view, count> switches{};
    std::size_t at = 0;
    for (const std::span<const std::string_view> group :
         {std::span<const std::string_view>(soundCards),
          std::span<const std::string_view>(screenModes),
          std::span<const std::string_view>(monitors),
          std::span<const std::string_view>(sampleRates),
          std::span<const std::string_view>(optionButtons)})
        for (const std::string_view switchText : group)
            switches[at++] = switchText;
    for (const StateSwitches& box : checkBoxes) {
        switches[at++] = box.checked;
        switches[at++] = box.unchecked;
    }
    return switches;
}();

} // namespace legacy

// How many of `arguments`, from the first, make one legacy switch: 1 for a word alone, 2 for a
// word and its value, 0 when they begin with none. The word may be in any letter case, as the
// legacy emulator read its switches; the value must be one that its control gives, as written.
// An argument that holds a space is never a switch, nor part of one.
inline std::size_t legacySwitchLength(std::span<const std::string> arguments)
{
    if (arguments.empty())
        return 0;
    for (const std::string_view switchText : legacy::all) {
        const std::size_t space = switchText.find(' ');
        if (space == std::string_view::npos) {
            if (equalIgnoringAsciiCase(arguments[0], switchText))
                return 1;
        } else if (arguments.size() >= 2 &&
                   equalIgnoringAsciiCase(arguments[0], switchText.substr(0, space)) &&
                   arguments[1] == switchText.substr(space + 1)) {
            return 2;
        }
    }
    return 0;
}

} // namespace zendrix::handoff
