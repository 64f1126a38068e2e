// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/command_line.h"
#include "launch/control_readings.h"
#include "names/name_codec.h"
#include "tests/support/opening_state.h"
#include "tests/support/stray_byte.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zendrix::ControlReadings;
using zendrix::testing::initialOptions;
using zendrix::testing::openingReadings;

// Checks how readings of the window's controls become the command line that is shown and the
// arguments a program is started with. The tests begin with openingReadings(), change a few fields
// and compare both forms: showConfigCommandLine() gives one string in which every space counts,
// startGameArguments() a list without empty entries. The expected options build on initialOptions,
// which ends in a space, so that rows can append to it directly. This declaration lets a data
// column hold whole ControlReadings; it has to stand outside any namespace and before the first
// such use.
Q_DECLARE_METATYPE(zendrix::ControlReadings)

namespace {

// The other readings stay as the window opens, so the options part of every row that uses this is
// exactly initialOptions.
ControlReadings withFiles(const QString& executableName, const QString& romFileName)
{
    ControlReadings readings = openingReadings();
    readings.executableName = executableName;
    readings.romFileName = romFileName;
    return readings;
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void cutsAndJoinsTheFileNames_data();
    void cutsAndJoinsTheFileNames();
    void noneAndAutoChoices_data();
    void noneAndAutoChoices();
    void commandLineForm();
};

// Each ROM file name, the ROM name it gives, the command line that "Show Config" builds from it
// with the window's options as it opens, and the arguments that "Start Game" gives: the ROM name
// as one argument, whatever it holds, and none when it is empty.
void CommandLineTest::cutsAndJoinsTheFileNames_data()
{
    QTest::addColumn<QString>("executableName");
    QTest::addColumn<QString>("romFileName");
    QTest::addColumn<QString>("romName");

    const QString mame = u"mame"_s;
    QTest::addRow("no ROM selected") << mame << QString() << QString();
    QTest::addRow("one character") << mame << u"a"_s << u"a"_s;
    QTest::addRow("three characters") << mame << u"abc"_s << u"abc"_s;
    // The cut takes four characters as soon as there are four, even if nothing remains; "abc"
    // above is too short and stays whole.
    QTest::addRow("exactly four") << mame << u"abcd"_s << QString();
    QTest::addRow("five") << mame << u"abcde"_s << u"a"_s;
    QTest::addRow("no extension: four characters go all the same")
        << mame << u"noextension"_s << u"noexten"_s;
    // The cut does not look for the dot: ".7z" is three characters, so the "e" before it goes too.
    QTest::addRow("short extension") << mame << u"game.7z"_s << u"gam"_s;
    QTest::addRow("space kept, no quotes") << mame << u"pac man.zip"_s << u"pac man"_s;
    QTest::addRow("switches among the words")
        << mame << u"pong -wavwrite victim.zip"_s << u"pong -wavwrite victim"_s;
    QTest::addRow("decomposed accent and a space")
        << mame << u"Cafe\u0301 Racer.zip"_s << u"Cafe\u0301 Racer"_s;
    QTest::addRow("Arabic words and a switch") << mame << u"\u0644\u0639\u0628\u0629 -listxml.zip"_s
                                               << u"\u0644\u0639\u0628\u0629 -listxml"_s;
    QTest::addRow("accented letters")
        << mame << u"Ærøskøbing-straße.zip"_s << u"Ærøskøbing-straße"_s;
    QTest::addRow("kana") << mame << u"ゲーム.zip"_s << u"ゲーム"_s;
    // U+1F3AE lies outside the Basic Multilingual Plane: one character, two UTF-16 units.
    QTest::addRow("emoji before the extension")
        << mame << u"pac\U0001F3AE.zip"_s << u"pac\U0001F3AE"_s;
    // Five characters in six UTF-16 units. Cutting four units would leave "a."; cutting four
    // characters leaves "a".
    QTest::addRow("emoji within the last four") << mame << u"a.zi\U0001F3AE"_s << u"a"_s;
    // Three characters in four units, so a length counted in units would wrongly empty this name.
    QTest::addRow("three characters with an emoji")
        << mame << u"ab\U0001F3AE"_s << u"ab\U0001F3AE"_s;
    QTest::addRow("four characters with an emoji") << mame << u"abc\U0001F3AE"_s << QString();
    // Ten units: the four emoji cut off take eight of them, and the one left keeps both of its
    // halves.
    QTest::addRow("five emoji") << mame << u"\U0001F3AE\U0001F3AE\U0001F3AE\U0001F3AE\U0001F3AE"_s
                                << u"\U0001F3AE"_s;
    // A name that is not valid UTF-8 holds each stray byte as one code point
    // (names/name_codec.h): one character.
    QTest::addRow("stray byte before the extension")
        << mame << zendrix::decodeName("bad\xff.zip") << u"bad"_s + zendrix::testing::stray(0xff);
    // Six characters: both stray bytes, the dot and the "z" are the four that go.
    QTest::addRow("stray bytes within the last four")
        << mame << zendrix::decodeName("ab\xff\xfe.z") << u"ab"_s;
    // The stray byte, the dot, "z" and "i" go. The emoji just before them must not lose its second
    // unit.
    QTest::addRow("stray byte after an emoji")
        << mame << zendrix::decodeName("a\xf0\x9f\x8e\xae\xff.zi") << u"a\U0001F3AE"_s;
    QTest::addRow("looks like a switch") << mame << u"-listxml.zip"_s << u"-listxml"_s;
    // Characters that mean something to a shell come through unquoted and unescaped in both forms;
    // the ROM name is still a single entry of the argument list.
    QTest::addRow("shell separator") << mame << u"x;touch pwned.zip"_s << u"x;touch pwned"_s;
    QTest::addRow("shell substitution") << mame << u"$(id).zip"_s << u"$(id)"_s;
    QTest::addRow("quotes") << mame << u"\"it's\".zip"_s << u"\"it's\""_s;
    QTest::addRow("markup") << mame << u"<b>bold.zip"_s << u"<b>bold"_s;
    QTest::addRow("ampersand") << mame << u"a&b.zip"_s << u"a&b"_s;
    // With no executable the expected command line begins with the separating space.
    QTest::addRow("no executable selected") << QString() << u"pacman.zip"_s << u"pacman"_s;
    QTest::addRow("executable with a space") << u"my mame"_s << u"pacman.zip"_s << u"pacman"_s;
}

void CommandLineTest::cutsAndJoinsTheFileNames()
{
    QFETCH(QString, executableName);
    QFETCH(QString, romFileName);
    QFETCH(QString, romName);

    // The cut is compared on its own first, so a wrong cut is not mistaken for a fault in the
    // joining below.
    QCOMPARE(zendrix::cutRomName(romFileName), romName);
    const ControlReadings readings = withFiles(executableName, romFileName);
    // Both separating spaces stay whatever is empty: with no ROM selected, two spaces stand
    // between "mame" and the options.
    QCOMPARE(zendrix::showConfigCommandLine(readings),
             executableName + u' ' + romName + u' ' + initialOptions);
    // An empty ROM name must give no argument at all, not an empty one.
    const QStringList romArgument = romName.isEmpty() ? QStringList() : QStringList{romName};
    QCOMPARE(zendrix::startGameArguments(readings),
             romArgument + initialOptions.split(u' ', Qt::SkipEmptyParts));
}

// "None" and "Auto" add no argument to the started program and one space, at their slot's
// place, to the shown command line.
void CommandLineTest::noneAndAutoChoices_data()
{
    QTest::addColumn<ControlReadings>("readings");
    // Split at its spaces before the comparison, so only the words in it matter, unlike the next
    // column, which is compared space by space.
    QTest::addColumn<QString>("startGameOptions");
    QTest::addColumn<QString>("showConfigOptions");

    ControlReadings noRotation = openingReadings();
    noRotation.norot = true;
    QTest::addRow("orientation None") << noRotation << initialOptions << initialOptions + u" "_s;

    // Three such choices at once give three spaces, one for each slot.
    ControlReadings allNone = openingReadings();
    allNone.norot = true;
    allNone.noflip = true;
    allNone.autodep = true;
    QTest::addRow("None, None and Auto") << allNone << initialOptions << initialOptions + u"   "_s;

    ControlReadings noFlipDeep = openingReadings();
    noFlipDeep.noflip = true;
    noFlipDeep.depthb = true;
    // The flip's slot comes before the depth's, so its space stands in front of "-depth 16 " and
    // not at the end.
    QTest::addRow("flip None before a depth")
        << noFlipDeep << initialOptions + u"-depth 16 "_s << initialOptions + u" -depth 16 "_s;

    // "-rol " brings its own closing space and Auto adds another, which makes two at the end.
    ControlReadings autoAfterRotation = openingReadings();
    autoAfterRotation.anticlock = true;
    autoAfterRotation.autodep = true;
    QTest::addRow("rotation then Auto")
        << autoAfterRotation << initialOptions + u"-rol "_s << initialOptions + u"-rol  "_s;
}

void CommandLineTest::noneAndAutoChoices()
{
    QFETCH(ControlReadings, readings);
    QFETCH(QString, startGameOptions);
    QFETCH(QString, showConfigOptions);

    // The rows vary only the switches. The names are set here, on the fetched copy, and are the
    // same for all rows.
    readings.executableName = u"mame"_s;
    readings.romFileName = u"pacman.zip"_s;
    QCOMPARE(zendrix::startGameArguments(readings),
             QStringList{u"pacman"_s} + startGameOptions.split(u' ', Qt::SkipEmptyParts));
    QCOMPARE(zendrix::showConfigCommandLine(readings), u"mame pacman "_s + showConfigOptions);
}

void CommandLineTest::commandLineForm()
{
    // The three parts are joined as given, with one space between them; the closing space of the
    // options is not trimmed.
    QCOMPARE(zendrix::assembleCommandLine(u"mame"_s, u"pacman"_s, u"-tweak "_s),
             u"mame pacman -tweak "_s);
    // Three empty parts still leave the two separators.
    QCOMPARE(zendrix::assembleCommandLine(QString(), QString(), QString()), u"  "_s);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
