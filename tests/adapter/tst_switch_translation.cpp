// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/emulator_command.h"
#include "adapter/core/emulator_config.h"
#include "legacy_command_lines.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::adapter::EmulatorConfig;
using zendrix::adapter::OptionNames;
using namespace zendrix::testing;

namespace {

using zendrix::testing::fromStd;
using zendrix::testing::toStd;

QString fixturePath(const QString& name)
{
    return QString::fromUtf8(ZENDRIX_ADAPTER_FIXTURES) + u'/' + name;
}

// Ends the whole run when the file cannot be opened, since an empty text would otherwise parse as
// a build without options and fail far from the cause. Opened without the Text flag, the bytes
// reach the parser as stored.
QByteArray readFixture(const QString& name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// The parser gets a view, not a copy, so the bytes are held in a named local that lives until it
// has returned.
EmulatorConfig configOf(const QString& fixture)
{
    const QByteArray text = readFixture(fixture);
    return zendrix::adapter::parseShowConfig(std::string_view(text.constData(), text.size()));
}

// An overload beside the fromStd of zendrix::testing; the using-declarations above keep both
// visible, where this one alone would hide the other inside this namespace. Names come out in the
// container's own order, and the expected lists rely on it: a text with waitvsync before rompath
// is expected as rompath, waitvsync.
QStringList fromStd(const OptionNames& names)
{
    QStringList result;
    for (const std::string& name : names)
        result.append(QString::fromStdString(name));
    return result;
}

// What sets the two recorded option lists apart for these tests is triplebuffer, which only the
// second has.
const QString debianBuild = u"showconfig-0.251-sdl.txt"_s;
const QString tripleBufferBuild = u"showconfig-with-triplebuffer.txt"_s;

// The emulator's arguments for the front-end's, with nothing picked in the environment.
// The arguments less the console's word, which every present-day build lists and which
// tst_emulator_command checks.
QStringList translated(const QStringList& legacy, const std::optional<EmulatorConfig>& config)
{
    const zendrix::adapter::EmulatorCommand command =
        zendrix::adapter::buildEmulatorCommand(toStd(legacy), config, {});
    QStringList arguments = fromStd(command.arguments);
    // The word is removed only when command.console is set and it stands last, so a -console in
    // another place stays and fails the comparison. The empty check has to come before last(),
    // which needs an element.
    if (command.console && !arguments.isEmpty() && arguments.last() == u"-console"_s)
        arguments.removeLast();
    return arguments;
}

} // namespace

// Goes from the parser on small texts, to the parser on whole recorded lists, to the translation.
// When several tests fail together, start with the earliest, because translatesForEachBuild
// depends on the parser too.
class SwitchTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSettings_data();
    void readsTheSettings();
    void fixturesHoldEveryOptionLine_data();
    void fixturesHoldEveryOptionLine();
    void translatesForEachBuild_data();
    void translatesForEachBuild();
    void keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown_data();
    void keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown();
};

void SwitchTranslationTest::readsTheSettings_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("romPath");
    // Stands for a text without a rompath line, which must stay distinct from a rompath line whose
    // value is empty.
    const QString none = u"(none)"_s;

    QTest::newRow("headings, blank lines and comments are no options")
        << u"#\n# CORE SEARCH PATH OPTIONS\n#\nhomepath                  .\n\n# rompath x\n"_s
        << QStringList{u"homepath"_s} << none;
    QTest::newRow("rompath as configured")
        << u"rompath                   $HOME/mame/roms;/usr/share/games/mame/roms\n"_s
        << QStringList{u"rompath"_s} << u"$HOME/mame/roms;/usr/share/games/mame/roms"_s;
    // The quotes and the carriage return go, while the space and the semicolon inside the value
    // stay.
    QTest::newRow("a value with spaces comes quoted")
        << u"rompath                   \"/srv/my roms;roms\"\r\n"_s << QStringList{u"rompath"_s}
        << u"/srv/my roms;roms"_s;
    // Here rompath ends the text with neither value nor newline: it still counts as an option, and
    // its path is empty rather than absent.
    QTest::newRow("an empty value, the last line without newline")
        << u"waitvsync 0\nrompath"_s << QStringList{u"rompath"_s, u"waitvsync"_s} << QString();
    QTest::newRow("tabs and carriage returns")
        << u"sound\tauto\r\nresolution0\r\n"_s << QStringList{u"resolution0"_s, u"sound"_s} << none;
    // Nothing here may count: a name must begin its line, and a dash or an equals sign in the word
    // spoils it instead of cutting it short to foo or x.
    QTest::newRow("indented lines and words that only start like a name")
        << u"  ror 0\n-rol 1\nfoo-bar 1\nx=1\n"_s << QStringList{} << none;
}

void SwitchTranslationTest::readsTheSettings()
{
    QFETCH(QString, config);
    QFETCH(QStringList, options);
    QFETCH(QString, romPath);
    const EmulatorConfig parsed = zendrix::adapter::parseShowConfig(config.toStdString());
    QCOMPARE(fromStd(parsed.options), options);
    QCOMPARE(parsed.romPath ? QString::fromStdString(*parsed.romPath) : u"(none)"_s, romPath);
}

void SwitchTranslationTest::fixturesHoldEveryOptionLine_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("hasTripleBuffer");
    QTest::addColumn<QString>("romPath");
    QTest::newRow("Debian 0.251")
        << debianBuild << false
        << u"$HOME/mame/roms;/usr/local/share/games/mame/roms;/usr/share/games/mame/roms"_s;
    QTest::newRow("with triple buffering")
        << tripleBufferBuild << true << u"/srv/arcade roms;$HOME/mame/roms"_s;
}

// Every line of the fixtures that is neither blank nor a comment names an option, so the parser
// must find as many names as there are such lines, and the ones the translation needs.
void SwitchTranslationTest::fixturesHoldEveryOptionLine()
{
    QFETCH(QString, fixture);
    QFETCH(bool, hasTripleBuffer);
    QFETCH(QString, romPath);
    const EmulatorConfig config = configOf(fixture);

    // Counts the option lines without the parser's help, to check the parser by. The piece after a
    // final newline is empty and so is not counted.
    const QList<QByteArray> lines = readFixture(fixture).split('\n');
    const auto optionLines = std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) {
        return !line.isEmpty() && !line.startsWith('#');
    });
    // QCOMPARE wants both values to have the same type, hence the two casts.
    QCOMPARE(qsizetype(config.options.size()), qsizetype(optionLines));

    for (const char* needed : {"samplerate", "waitvsync", "resolution", "sound", "keepaspect",
                               "effect", "ror", "rol", "flipx", "flipy", "rompath"})
        QVERIFY2(config.options.contains(needed), needed);
    QCOMPARE(config.options.contains("triplebuffer"), hasTripleBuffer);
    // Mostly words of the front-end's own switches. CORE is different: finding it would show that
    // a heading such as "# CORE SEARCH PATH OPTIONS" had been read as an option.
    for (const char* gone : {"tweak", "scanlines", "stereo", "ym3812opl", "depth", "monitor",
                             "soundcard", "sr", "vsync", "stretch", "CORE"})
        QVERIFY2(!config.options.contains(gone), gone);
    // Leaves the test when there is no path, so the next line never dereferences an empty
    // optional.
    QVERIFY(config.romPath);
    QCOMPARE(QString::fromStdString(*config.romPath), romPath);
}

void SwitchTranslationTest::translatesForEachBuild_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QStringList>("onDebianBuild");
    QTest::addColumn<QStringList>("onTripleBufferBuild");

    const auto same = [](const char* name, const QString& legacy, const QString& expected) {
        QTest::newRow(name) << words(legacy) << words(expected) << words(expected);
    };

    // Every switch of the front-end's tables, one at a time after the front-end's first switch,
    // which stands for no ROM name and gives nothing.
    const auto alone = [](const char* name, const QString& legacy, const QString& expected) {
        // The leading -notweak keeps the switch under test out of first place, where it would be
        // taken for a ROM name and vanish.
        QTest::newRow(name) << words(u"-notweak "_s + legacy) << words(expected) << words(expected);
    };
    // Card 0 means silence, which the emulator can express. The loop below expects the other card
    // numbers to give nothing, not even a leftover digit.
    alone("-soundcard 0", u"-soundcard 0"_s, u"-sound none"_s);
    for (const char* card : {"1", "3", "4", "5", "6", "7"})
        QTest::addRow("-soundcard %s", card)
            << QStringList{u"-notweak"_s, u"-soundcard"_s, QString::fromUtf8(card)} << QStringList{}
            << QStringList{};
    for (const char* mode :
         {"320x200", "320x240", "400x300", "640x400", "640x480", "800x600", "1024x768"})
        QTest::addRow("-%s", mode) << QStringList{u"-notweak"_s, u'-' + QString::fromUtf8(mode)}
                                   << QStringList{u"-resolution"_s, QString::fromUtf8(mode)}
                                   << QStringList{u"-resolution"_s, QString::fromUtf8(mode)};
    for (const char* monitor : {"standard", "pal", "ntsc", "arcade"})
        QTest::addRow("-monitor %s", monitor)
            << QStringList{u"-notweak"_s, u"-monitor"_s, QString::fromUtf8(monitor)}
            << QStringList{} << QStringList{};
    alone("-tweak", u"-tweak"_s, {});
    alone("-notweak", u"-notweak"_s, {});
    // The sense is reversed: stretching means giving up the aspect ratio, so -stretch becomes the
    // "no" form and -nostretch the plain one.
    alone("-stretch", u"-stretch"_s, u"-nokeepaspect"_s);
    alone("-nostretch", u"-nostretch"_s, u"-keepaspect"_s);
    alone("-scanlines", u"-scanlines"_s, u"-effect scanlines"_s);
    alone("-noscanlines", u"-noscanlines"_s, u"-effect none"_s);
    alone("-vsync", u"-vsync"_s, u"-waitvsync"_s);
    alone("-novsync", u"-novsync"_s, u"-nowaitvsync"_s);
    QTest::newRow("-triplebuffer")
        << words(u"-notweak -triplebuffer"_s) << QStringList{} << words(u"-triplebuffer"_s);
    QTest::newRow("-notriplebuffer")
        << words(u"-notweak -notriplebuffer"_s) << QStringList{} << words(u"-notriplebuffer"_s);
    alone("-Stereo", u"-Stereo"_s, {});
    alone("-nostereo", u"-nostereo"_s, {});
    alone("-ym3812opl", u"-ym3812opl"_s, {});
    alone("-noym3812opl", u"-noym3812opl"_s, {});
    for (const char* rate : {"8000", "11025", "22050", "44100"})
        QTest::addRow("-sr %s", rate)
            << QStringList{u"-notweak"_s, u"-sr"_s, QString::fromUtf8(rate)}
            << QStringList{u"-samplerate"_s, QString::fromUtf8(rate)}
            << QStringList{u"-samplerate"_s, QString::fromUtf8(rate)};
    alone("-ror", u"-ror"_s, u"-ror"_s);
    alone("-rol", u"-rol"_s, u"-rol"_s);
    alone("-flipx", u"-flipx"_s, u"-flipx"_s);
    alone("-flipy", u"-flipy"_s, u"-flipy"_s);
    alone("-depth 8", u"-depth 8"_s, {});
    alone("-depth 16", u"-depth 16"_s, {});

    // Whole command lines as the front-end's process start splits them.
    QTest::newRow("initial state")
        << words(u"pacman "_s + initialStateSwitches())
        << words(u"pacman -effect none -keepaspect "
                 "-nowaitvsync"_s)
        << words(u"pacman -effect none -keepaspect -nowaitvsync -triplebuffer"_s);
    // The two expected lines differ only by -triplebuffer after -nowaitvsync, so leaving it out
    // must not disturb the order of the rest.
    QTest::newRow("every group chosen")
        << words(u"pacman "_s + everyGroupChosenSwitches())
        << words(u"pacman -effect none -keepaspect -nowaitvsync -samplerate 22050 -resolution "
                 "640x480 -ror -flipx"_s)
        << words(u"pacman -effect none -keepaspect -nowaitvsync -triplebuffer -samplerate 22050 "
                 "-resolution 640x480 -ror -flipx"_s);
    QTest::newRow("every other state")
        << words(u"galaga "_s + otherStatesSwitches())
        << words(u"galaga -effect scanlines -nokeepaspect -waitvsync -sound none -samplerate "
                 "44100 -resolution 1024x768 -rol -flipy"_s)
        << words(u"galaga -effect scanlines -nokeepaspect -waitvsync -notriplebuffer -sound none "
                 "-samplerate 44100 -resolution 1024x768 -rol -flipy"_s);
    // A four-character ROM file name leaves no ROM name, and none is made up.
    QTest::newRow("no ROM name") << words(initialStateSwitches())
                                 << words(u"-effect none -keepaspect -nowaitvsync"_s)
                                 << words(u"-effect none -keepaspect -nowaitvsync -triplebuffer"_s);
    same("nothing at all", {}, {});

    // Values: a dropped switch takes its value with it, never the next switch.
    same("dropped values leave their neighbours", u"dkong -depth 16 -ror -monitor pal -flipy"_s,
         u"dkong -ror -flipy"_s);
    // A bare -samplerate would have no rate to go with it, so the whole switch is dropped and only
    // what came before remains.
    same("a value switch at the end without its value", u"dkong -ror -sr"_s, u"dkong -ror"_s);
    same("-soundcard at the end without its value", u"dkong -soundcard"_s, u"dkong"_s);
    same("-monitor without a value", u"-notweak -monitor"_s, {});

    // What the table does not know never reaches the emulator.
    same("unknown switches and values", u"dkong -rompath /roms -notweak -cheat -sr 8000 x"_s,
         u"dkong -samplerate 8000"_s);
    // Each word misses the form of -640x480 by one thing: an absent number, a third part, a letter
    // o in place of the zero, or no dash.
    same("screen-mode look-alikes", u"dkong -640x -x480 -640x480x2 -64ox480 640x480"_s, u"dkong"_s);
    same("a ROM name that reads like a value", u"22050 -novsync"_s, u"22050 -nowaitvsync"_s);

    // The first argument is the ROM name, whatever it looks like, unless it is the front-end's
    // first switch; one that begins with "-" is never given to the emulator.
    same("a ROM name that reads like a screen mode", u"-640x480 -notweak -ror"_s, u"-ror"_s);
    // Taken as the ROM name, -sr must not swallow -notweak as its value; the mode switch after
    // that is then read as usual.
    same("a ROM name that reads like a switch with a value", u"-sr -notweak -1024x768"_s,
         u"-resolution 1024x768"_s);
    same("a ROM name that reads like a dropped switch", u"-depth -notweak -ror"_s, u"-ror"_s);
    same("-tweak first: no ROM name", u"-tweak -vsync"_s, u"-waitvsync"_s);
    same("-NoTweak first: no ROM name", u"-NoTweak -640x480"_s, u"-resolution 640x480"_s);
    same("-tweak later is dropped", u"pacman -sr 8000 -tweak"_s, u"pacman -samplerate 8000"_s);

    // Today's emulator refuses "-ROR"; the legacy one took any letter case.
    same("letter case of legacy switches", u"dkong -ROR -FlipX -NOVSYNC -SR 8000 -640X480"_s,
         u"dkong -ror -flipx -nowaitvsync -samplerate 8000 -resolution 640x480"_s);
}

void SwitchTranslationTest::translatesForEachBuild()
{
    QFETCH(QStringList, legacy);
    QFETCH(QStringList, onDebianBuild);
    QFETCH(QStringList, onTripleBufferBuild);
    // The same command line runs against both builds. The fixtures are read afresh for every row,
    // and a failure on the first build ends the row before the second is tried.
    QCOMPARE(translated(legacy, configOf(debianBuild)), onDebianBuild);
    QCOMPARE(translated(legacy, configOf(tripleBufferBuild)), onTripleBufferBuild);
}

void SwitchTranslationTest::keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("initial state")
        << words(u"pacman "_s + initialStateSwitches()) << words(u"pacman"_s);
    // Rotation and flipping survive because they are given without asking the option list. The
    // -samplerate and -resolution that the same switches yield for a known build are left out.
    QTest::newRow("every group chosen")
        << words(u"pacman "_s + everyGroupChosenSwitches()) << words(u"pacman -ror -flipx"_s);
    // On a known build -soundcard 0 gives -sound none, but here it gives nothing, and its 0 must
    // go with it.
    QTest::newRow("unknown switches")
        << words(u"pacman -cheat -soundcard 0 -rol"_s) << words(u"pacman -rol"_s);
}

// When the emulator's option list cannot be read, nothing is given that it might refuse.
void SwitchTranslationTest::keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown()
{
    QFETCH(QStringList, legacy);
    QFETCH(QStringList, expected);
    // nullopt stands for the unreadable list. The ROM name is still expected, since it depends on
    // no option.
    QCOMPARE(translated(legacy, std::nullopt), expected);
}

// No GUI application object is created, so the tests run without a display. The .moc below
// supplies the meta-object code for the class defined here.
QTEST_GUILESS_MAIN(SwitchTranslationTest)
#include "tst_switch_translation.moc"
