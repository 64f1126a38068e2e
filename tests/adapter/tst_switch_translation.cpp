#include "adapter/switch_translation.h"
#include "legacy_command_lines.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::adapter::OptionNames;
using namespace zendrix::testing;

namespace {

QString fixturePath(const QString& name)
{
    return QString::fromUtf8(ZENDRIX_ADAPTER_FIXTURES) + u'/' + name;
}

QByteArray readFixture(const QString& name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

OptionNames optionsOf(const QString& fixture)
{
    const QByteArray text = readFixture(fixture);
    return zendrix::adapter::parseUsageOptions(std::string_view(text.constData(), text.size()));
}

std::vector<std::string> toStd(const QStringList& list)
{
    std::vector<std::string> result;
    for (const QString& item : list)
        result.push_back(item.toStdString());
    return result;
}

QStringList fromStd(const std::vector<std::string>& list)
{
    QStringList result;
    for (const std::string& item : list)
        result.append(QString::fromStdString(item));
    return result;
}

QStringList fromStd(const OptionNames& names)
{
    QStringList result;
    for (const std::string& name : names)
        result.append(QString::fromStdString(name));
    return result;
}

const QString debianBuild = u"showusage-0.251-sdl.txt"_s;
const QString tripleBufferBuild = u"showusage-with-triplebuffer.txt"_s;

} // namespace

class SwitchTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void readsOptionNamesFromUsage_data();
    void readsOptionNamesFromUsage();
    void fixturesHoldEveryOptionLine_data();
    void fixturesHoldEveryOptionLine();
    void translatesForEachBuild_data();
    void translatesForEachBuild();
    void keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown_data();
    void keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown();
};

void SwitchTranslationTest::readsOptionNamesFromUsage_data()
{
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("heading, blank line and description are no options")
        << u"Usage:  mame [machine] [media] [software] [options]\n\nOptions:\n\n#\n"
           "# CORE SOUND OPTIONS\n#\n-samplerate          set sound output sample rate\n"_s
        << QStringList{u"samplerate"_s};
    QTest::newRow("name alone on its line, last line without newline")
        << u"-window\n-video"_s << QStringList{u"video"_s, u"window"_s};
    QTest::newRow("carriage returns")
        << u"-sound   method\r\n-waitvsync\r\n"_s << QStringList{u"sound"_s, u"waitvsync"_s};
    QTest::newRow("name running into its description")
        << u"-beam_intensity_weightset vector beam intensity weight\n"_s
        << QStringList{u"beam_intensity_weightset"_s};
    QTest::newRow("aliases after the name") << u"-triplebuffer;tb   enable\n-readconfig, -rc\n"_s
                                            << QStringList{u"readconfig"_s, u"triplebuffer"_s};
    QTest::newRow("indented or dash-only lines") << u"  -ror   rotate\n-\n- x\n"_s << QStringList{};
    QTest::newRow("a word that only starts like a name")
        << u"-foo-bar x\n-x=1\n-resolution0 first screen\n"_s << QStringList{u"resolution0"_s};
}

void SwitchTranslationTest::readsOptionNamesFromUsage()
{
    QFETCH(QString, usage);
    QFETCH(QStringList, expected);
    const std::string text = usage.toStdString();
    QCOMPARE(fromStd(zendrix::adapter::parseUsageOptions(text)), expected);
}

void SwitchTranslationTest::fixturesHoldEveryOptionLine_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("hasTripleBuffer");
    QTest::newRow("Debian 0.251") << debianBuild << false;
    QTest::newRow("with triple buffering") << tripleBufferBuild << true;
}

// Every line of the fixtures that starts with a dash names an option, so the parser must find
// as many names as there are such lines, and the ones the translation needs.
void SwitchTranslationTest::fixturesHoldEveryOptionLine()
{
    QFETCH(QString, fixture);
    QFETCH(bool, hasTripleBuffer);
    const OptionNames names = optionsOf(fixture);

    const QList<QByteArray> lines = readFixture(fixture).split('\n');
    const auto optionLines = std::count_if(
        lines.begin(), lines.end(), [](const QByteArray& line) { return line.startsWith('-'); });
    QCOMPARE(qsizetype(names.size()), qsizetype(optionLines));

    for (const char* needed : {"samplerate", "waitvsync", "resolution", "sound", "keepaspect",
                               "effect", "ror", "rol", "flipx", "flipy", "showusage"})
        QVERIFY2(names.contains(needed), needed);
    QCOMPARE(names.contains("triplebuffer"), hasTripleBuffer);
    for (const char* gone : {"tweak", "scanlines", "stereo", "ym3812opl", "depth", "monitor",
                             "soundcard", "sr", "vsync", "stretch", "Usage"})
        QVERIFY2(!names.contains(gone), gone);
}

void SwitchTranslationTest::translatesForEachBuild_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QStringList>("onDebianBuild");
    QTest::addColumn<QStringList>("onTripleBufferBuild");

    const auto same = [](const char* name, const QString& legacy, const QString& expected) {
        QTest::newRow(name) << words(legacy) << words(expected) << words(expected);
    };

    // Every switch of the front-end's tables, one at a time.
    same("-soundcard 0", u"-soundcard 0"_s, u"-sound none"_s);
    for (const char* card : {"1", "3", "4", "5", "6", "7"})
        QTest::addRow("-soundcard %s", card)
            << QStringList{u"-soundcard"_s, QString::fromUtf8(card)} << QStringList{}
            << QStringList{};
    for (const char* mode :
         {"320x200", "320x240", "400x300", "640x400", "640x480", "800x600", "1024x768"})
        QTest::addRow("-%s", mode) << QStringList{u'-' + QString::fromUtf8(mode)}
                                   << QStringList{u"-resolution"_s, QString::fromUtf8(mode)}
                                   << QStringList{u"-resolution"_s, QString::fromUtf8(mode)};
    for (const char* monitor : {"standard", "pal", "ntsc", "arcade"})
        QTest::addRow("-monitor %s", monitor)
            << QStringList{u"-monitor"_s, QString::fromUtf8(monitor)} << QStringList{}
            << QStringList{};
    same("-tweak", u"-tweak"_s, {});
    same("-notweak", u"-notweak"_s, {});
    same("-stretch", u"-stretch"_s, u"-nokeepaspect"_s);
    same("-nostretch", u"-nostretch"_s, u"-keepaspect"_s);
    same("-scanlines", u"-scanlines"_s, u"-effect scanlines"_s);
    same("-noscanlines", u"-noscanlines"_s, u"-effect none"_s);
    same("-vsync", u"-vsync"_s, u"-waitvsync"_s);
    same("-novsync", u"-novsync"_s, u"-nowaitvsync"_s);
    QTest::newRow("-triplebuffer")
        << words(u"-triplebuffer"_s) << QStringList{} << words(u"-triplebuffer"_s);
    QTest::newRow("-notriplebuffer")
        << words(u"-notriplebuffer"_s) << QStringList{} << words(u"-notriplebuffer"_s);
    same("-Stereo", u"-Stereo"_s, {});
    same("-nostereo", u"-nostereo"_s, {});
    same("-ym3812opl", u"-ym3812opl"_s, {});
    same("-noym3812opl", u"-noym3812opl"_s, {});
    for (const char* rate : {"8000", "11025", "22050", "44100"})
        QTest::addRow("-sr %s", rate) << QStringList{u"-sr"_s, QString::fromUtf8(rate)}
                                      << QStringList{u"-samplerate"_s, QString::fromUtf8(rate)}
                                      << QStringList{u"-samplerate"_s, QString::fromUtf8(rate)};
    same("-ror", u"-ror"_s, u"-ror"_s);
    same("-rol", u"-rol"_s, u"-rol"_s);
    same("-flipx", u"-flipx"_s, u"-flipx"_s);
    same("-flipy", u"-flipy"_s, u"-flipy"_s);
    same("-depth 8", u"-depth 8"_s, {});
    same("-depth 16", u"-depth 16"_s, {});

    // Whole command lines as the front-end's process start splits them.
    QTest::newRow("initial state")
        << words(u"pacman "_s + initialStateSwitches())
        << words(u"pacman -effect none -keepaspect "
                 "-nowaitvsync"_s)
        << words(u"pacman -effect none -keepaspect -nowaitvsync -triplebuffer"_s);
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
    same("a value switch at the end without its value", u"dkong -ror -sr"_s, u"dkong -ror"_s);
    same("-soundcard at the end without its value", u"dkong -soundcard"_s, u"dkong"_s);
    same("-monitor without a value", u"-monitor"_s, {});

    // What the table does not know passes through unchanged and in place.
    same("unknown switches and values", u"dkong -rompath /roms -notweak -cheat -sr 8000 x"_s,
         u"dkong -rompath /roms -cheat -samplerate 8000 x"_s);
    same("screen-mode look-alikes", u"-640x -x480 -640x480x2 -64ox480 640x480"_s,
         u"-640x -x480 -640x480x2 -64ox480 640x480"_s);
    same("a ROM name that reads like a value", u"22050 -novsync"_s, u"22050 -nowaitvsync"_s);

    // Today's emulator refuses "-ROR"; the legacy one took any letter case.
    same("letter case of legacy switches", u"-ROR -FlipX -NOVSYNC -SR 8000 -640X480"_s,
         u"-ror -flipx -nowaitvsync -samplerate 8000 -resolution 640x480"_s);
}

void SwitchTranslationTest::translatesForEachBuild()
{
    QFETCH(QStringList, legacy);
    QFETCH(QStringList, onDebianBuild);
    QFETCH(QStringList, onTripleBufferBuild);
    const std::vector<std::string> arguments = toStd(legacy);

    QCOMPARE(fromStd(zendrix::adapter::translateArguments(arguments, optionsOf(debianBuild))),
             onDebianBuild);
    QCOMPARE(fromStd(zendrix::adapter::translateArguments(arguments, optionsOf(tripleBufferBuild))),
             onTripleBufferBuild);
}

void SwitchTranslationTest::keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown_data()
{
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("initial state")
        << words(u"pacman "_s + initialStateSwitches()) << words(u"pacman"_s);
    QTest::newRow("every group chosen")
        << words(u"pacman "_s + everyGroupChosenSwitches()) << words(u"pacman -ror -flipx"_s);
    QTest::newRow("unknown switches")
        << words(u"pacman -cheat -soundcard 0 -rol"_s) << words(u"pacman -cheat -rol"_s);
}

// When the emulator's option list cannot be read, nothing is given that it might refuse.
void SwitchTranslationTest::keepsOnlyWhatNeedsNoOptionWhenNoneAreKnown()
{
    QFETCH(QStringList, legacy);
    QFETCH(QStringList, expected);
    QCOMPARE(fromStd(zendrix::adapter::translateArguments(toStd(legacy), OptionNames{})), expected);
}

QTEST_GUILESS_MAIN(SwitchTranslationTest)
#include "tst_switch_translation.moc"
