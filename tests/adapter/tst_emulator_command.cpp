// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/emulator_command.h"
#include "adapter/core/emulator_config.h"
#include "handoff/mame_handoff.h"
#include "legacy_command_lines.h"

#include <QStringList>
#include <QTest>

#include <map>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::adapter::EmulatorCommand;
using zendrix::adapter::EmulatorConfig;
using zendrix::adapter::RomPick;

namespace {

using zendrix::testing::fromStd;
using zendrix::testing::toStd;

// A build that knows what the translation needs, with the given rompath (none for "(none)").
std::optional<EmulatorConfig> configWithRomPath(const QString& romPath)
{
    // The option names carry no leading dash. "waitvsync" is among them, so a legacy -novsync can
    // become -nowaitvsync. The set has neither "console" nor "ror", which matters to the rows that
    // expect or lack those switches.
    EmulatorConfig config;
    config.options = {"effect", "keepaspect", "resolution", "rompath", "waitvsync"};
    // An empty string is assigned like any other value: a build that was read and has an empty
    // rompath is a different case from settings that could not be read.
    if (romPath != u"(none)"_s)
        config.romPath = romPath.toStdString();
    return config;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data, calls that one first and
// then runs the test once per row. A new test needs both names to match, and each QFETCH must name
// a column with the type it was added with.
class EmulatorCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void cutsFourCharacters_data();
    void cutsFourCharacters();
    void namesTheMachine_data();
    void namesTheMachine();
    void searchesThePickedFolderFirst_data();
    void searchesThePickedFolderFirst();
    void expandsTheConfiguredSearchPath_data();
    void expandsTheConfiguredSearchPath();
    void refusesWhatNoEmulatorMayBeGiven_data();
    void refusesWhatNoEmulatorMayBeGiven();
    void givesTheConsoleOnlyWhenListed_data();
    void givesTheConsoleOnlyWhenListed();
};

void EmulatorCommandTest::givesTheConsoleOnlyWhenListed_data()
{
    // Option names as the build lists them, without the dash. The legacy command line is the same
    // for every row, pong with -novsync, so differences in the result come from these options and
    // from whether they were read.
    QTest::addColumn<QStringList>("options");
    // Whether the settings could be read at all.
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("console");
    // Both options are listed, so -novsync turns into -nowaitvsync and -console is appended behind
    // it.
    QTest::newRow("listed") << QStringList{u"console"_s, u"waitvsync"_s} << true
                            << QStringList{u"pong"_s, u"-nowaitvsync"_s, u"-console"_s} << true;
    // The vsync switch is still translated, as it depends on its own option and not on the
    // console.
    QTest::newRow("not listed") << QStringList{u"waitvsync"_s} << true
                                << QStringList{u"pong"_s, u"-nowaitvsync"_s} << false;
    // With no settings there is no list to check against, so -novsync is dropped rather than
    // passed on under a name the build may not know.
    QTest::newRow("settings not read") << QStringList{} << false << QStringList{u"pong"_s} << false;
}

// The console is asked for only where the build lists it, and last, after the switches.
void EmulatorCommandTest::givesTheConsoleOnlyWhenListed()
{
    QFETCH(QStringList, options);
    QFETCH(bool, read);
    QFETCH(QStringList, expected);
    QFETCH(bool, console);
    // Left without a value when the settings were not read, which the builder must tell apart from
    // a configuration that lists no options.
    std::optional<EmulatorConfig> config;
    if (read) {
        config.emplace();
        for (const QString& option : options)
            config->options.insert(option.toStdString());
    }
    // The empty last argument means that no folder or file was picked, so no -rompath is expected
    // in any row.
    const EmulatorCommand command = zendrix::adapter::buildEmulatorCommand(
        toStd(QStringList{u"pong"_s, u"-novsync"_s}), config, {});
    QCOMPARE(fromStd(command.arguments), expected);
    QCOMPARE(command.console, console);
    // The bytes are copied by pointer and length, so the comparison does not rely on a terminating
    // zero. The newline belongs to the expected line. This check does not depend on the row.
    QCOMPARE(QByteArray(zendrix::adapter::consoleExitLine.data(),
                        static_cast<qsizetype>(zendrix::adapter::consoleExitLine.size())),
             QByteArray("manager.machine:exit()\n"));
}

// The cut counts characters, not the length of the extension: whatever the last four are, they go,
// and a name with fewer than four is left alone.
void EmulatorCommandTest::cutsFourCharacters_data()
{
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("extension of three letters") << QByteArray("pacman.zip") << QByteArray("pacman");
    // The extension with its dot is three characters, so the cut takes the last letter of the name
    // too: nine characters less four leaves "galag". namesTheMachine() covers how that letter is
    // won back.
    QTest::newRow("extension of two letters") << QByteArray("galaga.7z") << QByteArray("galag");
    QTest::newRow("exactly four") << QByteArray("a.7z") << QByteArray();
    QTest::newRow("fewer than four stay whole") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // "ä" is two bytes, "😀" four: each is one character, as the front-end counts them.
    QTest::newRow("letters of several bytes")
        << QByteArray("sp\xc3\xa4t.\xf0\x9f\x98\x80zp") << QByteArray("sp\xc3\xa4t");
    // Eight bytes but four characters, so nothing is left. Counting bytes would leave two letters.
    QTest::newRow("four characters of several bytes")
        << QByteArray("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4") << QByteArray();
    // A byte that is not part of valid UTF-8 is one character, as the front-end's name codec
    // counts it, whatever bytes follow.
    QTest::newRow("stray bytes, one character each")
        << QByteArray("pa\x80\x80.7z") << QByteArray("pa\x80");
    // \xe2 opens a sequence of three bytes, but the dot comes where the third should be. The cut
    // takes the four characters of ".zip" and must keep both stray bytes.
    QTest::newRow("a sequence cut short is stray bytes")
        << QByteArray("ab\xe2\x82.zip") << QByteArray("ab\xe2\x82");
    QTest::newRow("an overlong form is stray bytes")
        << QByteArray("x\xc0\xaf.zip") << QByteArray("x\xc0\xaf");
    // The last four characters are \xff, the dot, 7 and z, so the stray byte is cut as one
    // character and "ab" remains.
    QTest::newRow("a stray byte among the last four")
        << QByteArray("ab\xff.7z") << QByteArray("ab");
}

void EmulatorCommandTest::cutsFourCharacters()
{
    QFETCH(QByteArray, fileName);
    QFETCH(QByteArray, expected);
    // The name passes through as raw bytes. Going by way of QString would replace the invalid ones
    // and spoil the rows with stray bytes.
    QCOMPARE(QByteArray::fromStdString(zendrix::handoff::cutRomName(fileName.toStdString())),
             expected);
}

// The picked file gives the machine name when its own name, cut by four characters, equals the ROM
// name. An archive then loses its real extension and a folder loses nothing. In other cases the
// ROM name stands.
void EmulatorCommandTest::namesTheMachine_data()
{
    QTest::addColumn<QByteArray>("romName");
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<bool>("fileIsFolder");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no file named")
        << QByteArray("galag") << QByteArray() << false << QByteArray("galag");
    QTest::newRow(".zip") << QByteArray("pacman") << QByteArray("pacman.zip") << false
                          << QByteArray("pacman");
    // "galaga.7z" cut by four is "galag", the ROM name given, so the name comes from the file
    // without ".7z" and has its last letter again.
    QTest::newRow(".7z loses no letter")
        << QByteArray("galag") << QByteArray("galaga.7z") << false << QByteArray("galaga");
    // The extension is recognised in any letter case, while the name keeps the case it has on
    // disk.
    QTest::newRow(".7Z in capitals")
        << QByteArray("GALAG") << QByteArray("GALAGA.7Z") << false << QByteArray("GALAGA");
    QTest::newRow(".ZIP in capitals")
        << QByteArray("DKONG") << QByteArray("DKONG.ZIP") << false << QByteArray("DKONG");
    // "galaxian" cut by four is "gala", which matches. A folder has no extension to remove, so the
    // whole name is the set.
    QTest::newRow("a folder set keeps its whole name")
        << QByteArray("gala") << QByteArray("galaxian") << true << QByteArray("galaxian");
    // The same file name with the folder flag unset would give "mrdo"; the flag alone keeps the
    // ".zip".
    QTest::newRow("a folder named like an archive")
        << QByteArray("mrdo") << QByteArray("mrdo.zip") << true << QByteArray("mrdo.zip");
    QTest::newRow("another kind of file keeps the ROM name")
        << QByteArray("pacman") << QByteArray("pacman.rar") << false << QByteArray("pacman");
    // "galaga.7z" would be cut to "galag", not "dkong", so the file does not speak for this ROM
    // name and must not replace it.
    QTest::newRow("a ROM name that is not the file's")
        << QByteArray("dkong") << QByteArray("galaga.7z") << false << QByteArray("dkong");
    QTest::newRow("the file's whole name given")
        << QByteArray("galaga") << QByteArray("galaga.7z") << false << QByteArray("galaga");
    // "f.7z" is exactly four characters and is cut to nothing, so an empty ROM name matches it and
    // the file still yields "f".
    QTest::newRow("four characters left no ROM name")
        << QByteArray() << QByteArray("f.7z") << false << QByteArray("f");
    // The empty ROM name matches here as well, but "abcd" has no archive extension to remove, so
    // the machine stays without a name.
    QTest::newRow("four characters, no extension")
        << QByteArray() << QByteArray("abcd") << false << QByteArray();
    // The front-end cut two stray bytes as two characters: the set is still found.
    QTest::newRow("stray bytes") << QByteArray("pa\x80") << QByteArray("pa\x80\x80.7z") << false
                                 << QByteArray("pa\x80\x80");
    // Three characters are too few to be cut, so the names match whole. Removing the extension
    // would leave nothing, and the name is kept as it is.
    QTest::newRow("a file named just .7z")
        << QByteArray(".7z") << QByteArray(".7z") << false << QByteArray(".7z");
}

void EmulatorCommandTest::namesTheMachine()
{
    QFETCH(QByteArray, romName);
    QFETCH(QByteArray, fileName);
    QFETCH(bool, fileIsFolder);
    QFETCH(QByteArray, expected);
    const RomPick pick{"/roms", fileName.toStdString(), fileIsFolder};
    QCOMPARE(QByteArray::fromStdString(zendrix::adapter::machineName(romName.toStdString(), pick)),
             expected);
}

void EmulatorCommandTest::searchesThePickedFolderFirst_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("fileName");
    // The configured rompath; "(none)" when the settings could not be read.
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<bool>("notice");

    // In these rows -notweak leaves nothing in the new command, and -novsync becomes -nowaitvsync
    // where the settings were read.
    const QStringList legacy{u"galag"_s, u"-notweak"_s, u"-novsync"_s};
    // Without a picked folder no -rompath is given, but the command still reports the configured
    // path, with its variables unexpanded.
    QTest::newRow("no folder picked")
        << legacy << QString() << QString() << u"$HOME/roms;/usr/share/roms"_s
        << QStringList{u"galag"_s, u"-nowaitvsync"_s} << u"$HOME/roms;/usr/share/roms"_s << false;
    QTest::newRow("folder before the configured ones")
        << legacy << u"/media/stick/arcade"_s << u"galaga.7z"_s
        << u"/home/pat/mame/roms;/usr/share/roms"_s
        << QStringList{u"galaga"_s, u"-rompath"_s,
                       u"/media/stick/arcade;/home/pat/mame/roms;/usr/share/roms"_s,
                       u"-nowaitvsync"_s}
        << u"/media/stick/arcade;/home/pat/mame/roms;/usr/share/roms"_s << false;
    // An empty configured path adds no semicolon after the picked folder.
    QTest::newRow("nothing configured")
        << legacy << u"/roms"_s << u"galaga.7z"_s << QString()
        << QStringList{u"galaga"_s, u"-rompath"_s, u"/roms"_s, u"-nowaitvsync"_s} << u"/roms"_s
        << false;
    // -rompath is given even though the options are unknown, while -novsync is dropped because
    // nothing confirms that waitvsync exists.
    QTest::newRow("settings not read: the folder alone, no switch that needs an option")
        << legacy << u"/roms"_s << u"galaga.7z"_s << u"(none)"_s
        << QStringList{u"galaga"_s, u"-rompath"_s, u"/roms"_s} << u"/roms"_s << false;
    QTest::newRow("folder with spaces and a dollar, as it is")
        << legacy << u"/srv/my $HOME roms"_s << QString() << u"/a"_s
        << QStringList{u"galag"_s, u"-rompath"_s, u"/srv/my $HOME roms;/a"_s, u"-nowaitvsync"_s}
        << u"/srv/my $HOME roms;/a"_s << false;
    // The semicolon separates folders in a search path, so this one would be read as "/srv/a" and
    // "b". It is left out, the configured path stays in force and a notice tells of it. The file
    // still names the machine.
    QTest::newRow("folder with a semicolon cannot be given")
        << legacy << u"/srv/a;b"_s << u"galaga.7z"_s << u"/a"_s
        << QStringList{u"galaga"_s, u"-nowaitvsync"_s} << u"/a"_s << true;
    // The first word is a switch, so there is no machine name and the command begins with
    // -rompath. -ror is kept although the test's configuration does not list it.
    QTest::newRow("no ROM name, folder picked")
        << QStringList{u"-notweak"_s, u"-ror"_s} << u"/roms"_s << QString() << u"/a"_s
        << QStringList{u"-rompath"_s, u"/roms;/a"_s, u"-ror"_s} << u"/roms;/a"_s << false;
}

// The picked folder comes first in the search path, the configured ones after it.
void EmulatorCommandTest::searchesThePickedFolderFirst()
{
    QFETCH(QStringList, legacy);
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    QFETCH(QString, configured);
    QFETCH(QStringList, expected);
    QFETCH(QString, searched);
    QFETCH(bool, notice);
    const std::optional<EmulatorConfig> config =
        configured == u"(none)"_s ? std::nullopt : configWithRomPath(configured);
    const EmulatorCommand command = zendrix::adapter::buildEmulatorCommand(
        toStd(legacy), config, RomPick{folder.toStdString(), fileName.toStdString(), false});
    QCOMPARE(fromStd(command.arguments), expected);
    // This check returns from the test when it fails, so the optional is not dereferenced empty on
    // the next line.
    QVERIFY(command.romPath);
    QCOMPARE(QString::fromStdString(*command.romPath), searched);
    QCOMPARE(!command.notice.empty(), notice);
    if (notice)
        QVERIFY(command.notice.find(folder.toStdString()) != std::string::npos);
}

void EmulatorCommandTest::expandsTheConfiguredSearchPath_data()
{
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Debian's") << u"$HOME/mame/roms;/usr/share/games/mame/roms"_s
                              << u"/home/pat/mame/roms;/usr/share/games/mame/roms"_s;
    // The closing brace ends the name, so the x after it is plain text: "/srv/games" and "x" make
    // "/srv/gamesx".
    QTest::newRow("braces") << u"${HOME}/roms;${GAMES}x"_s << u"/home/pat/roms;/srv/gamesx"_s;
    // The dot ends GAMES, giving "/srv/games.old". The underscore does not, so GAMES_2 is another
    // variable, unset here, and leaves "/a". HOMEX is unset too and leaves an empty last folder.
    QTest::newRow("a name runs to its last letter, digit or underscore")
        << u"$GAMES.old;$GAMES_2/a;$HOMEX"_s << u"/srv/games.old;/a;"_s;
    QTest::newRow("unset variables are empty") << u"/x/$NOPE/y"_s << u"/x//y"_s;
    // Each semicolon starts a new folder, so a tilde counts after one as well as at the very
    // beginning, alone or before a slash.
    QTest::newRow("a tilde that starts a folder")
        << u"~/roms;~;nothere;~/a"_s << u"/home/pat/roms;/home/pat;nothere;/home/pat/a"_s;
    // A tilde followed by a name is not looked up as that user's home, and one inside or at the
    // end of a folder is plain text.
    QTest::newRow("a tilde elsewhere stays") << u"/x~/y;~pat/roms;a~"_s << u"/x~/y;~pat/roms;a~"_s;
    // A slash, a semicolon, empty braces and a brace that is never closed all fail to give a name,
    // so the text is copied unchanged, even for "${HOME".
    QTest::newRow("dollars that start no name stay")
        << u"/a$/b;$;${;${}/c;${HOME"_s << u"/a$/b;$;${;${}/c;${HOME"_s;
    QTest::newRow("empty") << QString() << QString();
}

void EmulatorCommandTest::expandsTheConfiguredSearchPath()
{
    QFETCH(QString, searchPath);
    QFETCH(QString, expected);
    const std::map<std::string, std::string> environment{{"HOME", "/home/pat"},
                                                         {"GAMES", "/srv/games"}};
    // The lookup is handed in, so the results do not hang on the environment the test runs in. An
    // unset variable is reported as no value, which the expansion turns into nothing.
    const auto variable = [&environment](const std::string& name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        if (found == environment.end())
            return std::nullopt;
        return found->second;
    };
    QCOMPARE(QString::fromStdString(
                 zendrix::adapter::expandSearchPath(searchPath.toStdString(), variable)),
             expected);
}

void EmulatorCommandTest::refusesWhatNoEmulatorMayBeGiven_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("refused");
    // What the refusal names and the word it refused, and whether that word follows a switch.
    QTest::addColumn<QString>("romName");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("followsASwitch");

    using zendrix::testing::words;
    // A null QString compares equal to an empty one, so it also serves for the empty strings of a
    // refusal.
    const QString none;
    // A name that reads as one of the emulator's options.
    QTest::newRow("a command of the emulator's")
        << QStringList{u"-createconfig"_s, u"-notweak"_s, u"-novsync"_s} << u"-createconfig.zip"_s
        << true << u"-createconfig"_s << none << false;
    // The first word stands where a ROM name is expected and is judged as one, although -sr is
    // also a switch of the front-end that takes a value.
    QTest::newRow("a ROM name alone that reads like a switch")
        << QStringList{u"-sr"_s, u"-notweak"_s, u"-ror"_s} << none << true << u"-sr"_s << none
        << false;
    QTest::newRow("two dashes") << QStringList{u"--help"_s} << none << true << u"--help"_s << none
                                << false;
    QTest::newRow("a dash alone") << QStringList{u"-"_s} << none << true << u"-"_s << none << false;
    // "-.7z" is four characters, so its cut name is empty like the missing ROM name. The machine
    // would be called "-", which is refused even though no word of the command line shows it.
    QTest::newRow("a machine name from the file, no ROM name")
        << QStringList{u"-notweak"_s} << u"-.7z"_s << true << u"-"_s << none << false;
    QTest::newRow("a dash inside the name") << QStringList{u"pac-man"_s, u"-notweak"_s}
                                            << u"pac-man.zip"_s << false << none << none << false;
    // The leading -notweak marks a command line without a ROM name. Were it taken for a name,
    // every such command line would be refused for its dash.
    QTest::newRow("the front-end's first switch is no ROM name")
        << QStringList{u"-notweak"_s, u"-ror"_s} << none << false << none << none << false;

    // A word after the ROM name that is none of the front-end's switches.
    QTest::newRow("words of a name split at its spaces")
        << words(u"pong -wavwrite victim -notweak -ror"_s) << u"pong -wavwrite victim.zip"_s << true
        << u"pong -wavwrite victim"_s << u"-wavwrite"_s << false;
    // No front-end switch follows, so all the words count as the name and are reported joined
    // again. The word reported is the first that does not belong, not the last.
    QTest::newRow("the last word of a split name")
        << words(u"pong -skip_gameinfo -autoboot_script x.lua"_s) << none << true
        << u"pong -skip_gameinfo -autoboot_script x.lua"_s << u"-skip_gameinfo"_s << false;
    // A word needs no dash to be refused: anything between the first word and the front-end's
    // first switch shows that the name was split.
    QTest::newRow("a word that is no switch at all")
        << words(u"pac man -notweak"_s) << none << true << u"pac man"_s << u"man"_s << false;
    // Once a front-end switch has been seen the name is complete, so "pong" alone is reported and
    // the refused word is marked as following a switch.
    QTest::newRow("after a switch") << words(u"pong -notweak -rompath /mine -ror"_s) << none << true
                                    << u"pong"_s << u"-rompath"_s << true;
    QTest::newRow("no ROM name") << words(u"-notweak -aviwrite x.avi"_s) << none << true << none
                                 << u"-aviwrite"_s << true;
    // A known switch with a value outside the front-end's own is refused as a whole, and the
    // switch is the word reported, not its value.
    QTest::newRow("a value no control gives") << words(u"pong -notweak -soundcard 2"_s) << none
                                              << true << u"pong"_s << u"-soundcard"_s << true;
    QTest::newRow("a depth no control gives")
        << words(u"pong -notweak -depth 24"_s) << none << true << u"pong"_s << u"-depth"_s << true;
    QTest::newRow("a screen mode no control gives") << words(u"pong -notweak -1280x1024"_s) << none
                                                    << true << u"pong"_s << u"-1280x1024"_s << true;
    // Values are compared exactly, unlike the switch words: "-Monitor pal" is accepted in a later
    // row, "-monitor PAL" is not.
    QTest::newRow("a value in another letter case")
        << words(u"pong -notweak -monitor PAL"_s) << none << true << u"pong"_s << u"-monitor"_s
        << true;
    // The command line ends where the value should be, which must lead to a refusal and not to a
    // read past the last argument.
    QTest::newRow("a switch without its value")
        << words(u"pong -notweak -sr"_s) << none << true << u"pong"_s << u"-sr"_s << true;
    // Arguments are not split again at spaces, so this is one unknown word and is reported whole.
    QTest::newRow("a switch and its value in one argument")
        << QStringList{u"pong"_s, u"-notweak"_s, u"-sr 8000"_s} << none << true << u"pong"_s
        << u"-sr 8000"_s << true;

    // What the front-end writes, and what it writes in another letter case.
    QTest::newRow("every control as the window opens")
        << words(u"pacman "_s + zendrix::testing::initialStateSwitches()) << u"pacman.zip"_s
        << false << none << none << false;
    QTest::newRow("every group chosen")
        << words(u"pacman "_s + zendrix::testing::everyGroupChosenSwitches()) << none << false
        << none << none << false;
    QTest::newRow("the other states")
        << words(u"pacman "_s + zendrix::testing::otherStatesSwitches()) << none << false << none
        << none << false;
    QTest::newRow("switch words in any letter case")
        << words(u"pacman -NOTWEAK -stereo -SR 8000 -Monitor pal -640X480"_s) << none << false
        << none << none << false;
    // The same text as in the split row, but in one argument an emulator takes it as a single name
    // and cannot read -wavwrite as an option.
    QTest::newRow("a ROM name with spaces is one argument")
        << QStringList{u"pong -wavwrite victim"_s, u"-notweak"_s} << u"pong -wavwrite victim.zip"_s
        << false << none << none << false;
}

// No emulator, of today or of the legacy switches, is given a name it would take for an option
// or a word it would take for one of its own options.
void EmulatorCommandTest::refusesWhatNoEmulatorMayBeGiven()
{
    QFETCH(QStringList, legacy);
    QFETCH(QString, fileName);
    QFETCH(bool, refused);
    QFETCH(QString, romName);
    QFETCH(QString, word);
    QFETCH(bool, followsASwitch);
    const std::optional<zendrix::adapter::ArgumentRefusal> refusal =
        zendrix::adapter::refuseArguments(toStd(legacy),
                                          RomPick{"/roms", fileName.toStdString(), false});
    QCOMPARE(bool(refusal), refused);
    // Accepted rows end here, as there is no refusal to look into.
    if (!refusal)
        return;
    QCOMPARE(QString::fromStdString(refusal->romName), romName);
    QCOMPARE(QString::fromStdString(refusal->word), word);
    QCOMPARE(refusal->followsASwitch, followsASwitch);
}

// Runs the tests on a QCoreApplication, so they need no display. The moc file is included below
// because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_GUILESS_MAIN(EmulatorCommandTest)
#include "tst_emulator_command.moc"
