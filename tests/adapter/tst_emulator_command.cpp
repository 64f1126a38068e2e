// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/emulator_command.h"
#include "adapter/emulator_config.h"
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
    EmulatorConfig config;
    config.options = {"effect", "keepaspect", "resolution", "rompath", "waitvsync"};
    if (romPath != u"(none)"_s)
        config.romPath = romPath.toStdString();
    return config;
}

} // namespace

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
    void neverGivesAMachineThatReadsAsAnOption_data();
    void neverGivesAMachineThatReadsAsAnOption();
};

void EmulatorCommandTest::cutsFourCharacters_data()
{
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("extension of three letters") << QByteArray("pacman.zip") << QByteArray("pacman");
    QTest::newRow("extension of two letters") << QByteArray("galaga.7z") << QByteArray("galag");
    QTest::newRow("exactly four") << QByteArray("a.7z") << QByteArray();
    QTest::newRow("fewer than four stay whole") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // "ä" is two bytes, "😀" four: each is one character, as the front-end counts them.
    QTest::newRow("letters of several bytes")
        << QByteArray("sp\xc3\xa4t.\xf0\x9f\x98\x80zp") << QByteArray("sp\xc3\xa4t");
    QTest::newRow("four characters of several bytes")
        << QByteArray("\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4") << QByteArray();
    // A byte that is not part of valid UTF-8 is one character, as the front-end's name codec
    // counts it, whatever bytes follow.
    QTest::newRow("stray bytes, one character each")
        << QByteArray("pa\x80\x80.7z") << QByteArray("pa\x80");
    QTest::newRow("a sequence cut short is stray bytes")
        << QByteArray("ab\xe2\x82.zip") << QByteArray("ab\xe2\x82");
    QTest::newRow("an overlong form is stray bytes")
        << QByteArray("x\xc0\xaf.zip") << QByteArray("x\xc0\xaf");
    QTest::newRow("a stray byte among the last four")
        << QByteArray("ab\xff.7z") << QByteArray("ab");
}

void EmulatorCommandTest::cutsFourCharacters()
{
    QFETCH(QByteArray, fileName);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(zendrix::handoff::cutRomName(fileName.toStdString())),
             expected);
}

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
    QTest::newRow(".7z loses no letter")
        << QByteArray("galag") << QByteArray("galaga.7z") << false << QByteArray("galaga");
    QTest::newRow(".7Z in capitals")
        << QByteArray("GALAG") << QByteArray("GALAGA.7Z") << false << QByteArray("GALAGA");
    QTest::newRow(".ZIP in capitals")
        << QByteArray("DKONG") << QByteArray("DKONG.ZIP") << false << QByteArray("DKONG");
    QTest::newRow("a folder set keeps its whole name")
        << QByteArray("gala") << QByteArray("galaxian") << true << QByteArray("galaxian");
    QTest::newRow("a folder named like an archive")
        << QByteArray("mrdo") << QByteArray("mrdo.zip") << true << QByteArray("mrdo.zip");
    QTest::newRow("another kind of file keeps the ROM name")
        << QByteArray("pacman") << QByteArray("pacman.rar") << false << QByteArray("pacman");
    QTest::newRow("a ROM name that is not the file's")
        << QByteArray("dkong") << QByteArray("galaga.7z") << false << QByteArray("dkong");
    QTest::newRow("the file's whole name given")
        << QByteArray("galaga") << QByteArray("galaga.7z") << false << QByteArray("galaga");
    QTest::newRow("four characters left no ROM name")
        << QByteArray() << QByteArray("f.7z") << false << QByteArray("f");
    QTest::newRow("four characters, no extension")
        << QByteArray() << QByteArray("abcd") << false << QByteArray();
    // The front-end cut two stray bytes as two characters: the set is still found.
    QTest::newRow("stray bytes") << QByteArray("pa\x80") << QByteArray("pa\x80\x80.7z") << false
                                 << QByteArray("pa\x80\x80");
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

    const QStringList legacy{u"galag"_s, u"-notweak"_s, u"-novsync"_s};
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
    QTest::newRow("nothing configured")
        << legacy << u"/roms"_s << u"galaga.7z"_s << QString()
        << QStringList{u"galaga"_s, u"-rompath"_s, u"/roms"_s, u"-nowaitvsync"_s} << u"/roms"_s
        << false;
    QTest::newRow("settings not read: the folder alone, no switch that needs an option")
        << legacy << u"/roms"_s << u"galaga.7z"_s << u"(none)"_s
        << QStringList{u"galaga"_s, u"-rompath"_s, u"/roms"_s} << u"/roms"_s << false;
    QTest::newRow("folder with spaces and a dollar, as it is")
        << legacy << u"/srv/my $HOME roms"_s << QString() << u"/a"_s
        << QStringList{u"galag"_s, u"-rompath"_s, u"/srv/my $HOME roms;/a"_s, u"-nowaitvsync"_s}
        << u"/srv/my $HOME roms;/a"_s << false;
    QTest::newRow("folder with a semicolon cannot be given")
        << legacy << u"/srv/a;b"_s << u"galaga.7z"_s << u"/a"_s
        << QStringList{u"galaga"_s, u"-nowaitvsync"_s} << u"/a"_s << true;
    QTest::newRow("no ROM name, folder picked")
        << QStringList{u"-notweak"_s, u"-ror"_s} << u"/roms"_s << QString() << u"/a"_s
        << QStringList{u"-rompath"_s, u"/roms;/a"_s, u"-ror"_s} << u"/roms;/a"_s << false;
    QTest::newRow("the user's own -rompath comes later and wins")
        << QStringList{u"pacman"_s, u"-rompath"_s, u"/mine"_s} << u"/roms"_s << u"pacman.zip"_s
        << u"/a"_s
        << QStringList{u"pacman"_s, u"-rompath"_s, u"/roms;/a"_s, u"-rompath"_s, u"/mine"_s}
        << u"/roms;/a"_s << false;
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
    QTest::newRow("braces") << u"${HOME}/roms;${GAMES}x"_s << u"/home/pat/roms;/srv/gamesx"_s;
    QTest::newRow("a name runs to its last letter, digit or underscore")
        << u"$GAMES.old;$GAMES_2/a;$HOMEX"_s << u"/srv/games.old;/a;"_s;
    QTest::newRow("unset variables are empty") << u"/x/$NOPE/y"_s << u"/x//y"_s;
    QTest::newRow("a tilde that starts a folder")
        << u"~/roms;~;nothere;~/a"_s << u"/home/pat/roms;/home/pat;nothere;/home/pat/a"_s;
    QTest::newRow("a tilde elsewhere stays") << u"/x~/y;~pat/roms;a~"_s << u"/x~/y;~pat/roms;a~"_s;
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

void EmulatorCommandTest::neverGivesAMachineThatReadsAsAnOption_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<bool>("readsAsOption");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a command of the emulator's")
        << QStringList{u"-createconfig"_s, u"-notweak"_s, u"-novsync"_s} << u"-createconfig.zip"_s
        << u"-createconfig"_s << true << QStringList{u"-rompath"_s, u"/roms"_s, u"-nowaitvsync"_s};
    QTest::newRow("another") << QStringList{u"-listxml"_s, u"-notweak"_s} << u"-listxml.zip"_s
                             << u"-listxml"_s << true << QStringList{u"-rompath"_s, u"/roms"_s};
    QTest::newRow("a ROM name alone that reads like a switch")
        << QStringList{u"-sr"_s, u"-notweak"_s, u"-ror"_s} << QString() << u"-sr"_s << true
        << QStringList{u"-rompath"_s, u"/roms"_s, u"-ror"_s};
    QTest::newRow("two dashes") << QStringList{u"--help"_s} << QString() << u"--help"_s << true
                                << QStringList{u"-rompath"_s, u"/roms"_s};
    QTest::newRow("a dash alone") << QStringList{u"-"_s} << QString() << u"-"_s << true
                                  << QStringList{u"-rompath"_s, u"/roms"_s};
    QTest::newRow("a dash inside the name")
        << QStringList{u"pac-man"_s, u"-notweak"_s} << u"pac-man.zip"_s << u"pac-man"_s << false
        << QStringList{u"pac-man"_s, u"-rompath"_s, u"/roms"_s};
    QTest::newRow("the front-end's first switch is no ROM name")
        << QStringList{u"-notweak"_s, u"-ror"_s} << QString() << QString() << false
        << QStringList{u"-rompath"_s, u"/roms"_s, u"-ror"_s};
}

// A ROM file picked as "-createconfig.zip" would have the emulator write its settings files
// into the current folder instead of starting a game.
void EmulatorCommandTest::neverGivesAMachineThatReadsAsAnOption()
{
    QFETCH(QStringList, legacy);
    QFETCH(QString, fileName);
    QFETCH(QString, machine);
    QFETCH(bool, readsAsOption);
    QFETCH(QStringList, expected);
    const EmulatorCommand command = zendrix::adapter::buildEmulatorCommand(
        toStd(legacy), configWithRomPath(u""_s), RomPick{"/roms", fileName.toStdString(), false});
    QCOMPARE(QString::fromStdString(command.machine), machine);
    QCOMPARE(command.machineReadsAsOption, readsAsOption);
    QCOMPARE(fromStd(command.arguments), expected);
}

QTEST_GUILESS_MAIN(EmulatorCommandTest)
#include "tst_emulator_command.moc"
