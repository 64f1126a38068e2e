// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/failure_report.h"
#include "adapter/core/line_tail.h"
#include "legacy_command_lines.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::adapter::ChildEnd;
using zendrix::adapter::EmulatorOutcome;
using zendrix::adapter::FailureReport;
using zendrix::adapter::LineTail;
using zendrix::adapter::StartContext;
using Kind = zendrix::adapter::EmulatorOutcome::Kind;

// Checks the steps from an emulator's end to the words a user reads: outcomeOf turns a child's end
// into an EmulatorOutcome, reportFailure joins that with the last error lines and the StartContext
// into a report or nothing, and reportText writes the report out. LineTail, which keeps the last
// lines, is tested by itself. No emulator is started: ends are built by hand and output comes from
// literals or fixtures, so each step is tested apart from the others. The metatype declarations
// let these types be columns of test data.
Q_DECLARE_METATYPE(EmulatorOutcome)
Q_DECLARE_METATYPE(ChildEnd)
Q_DECLARE_METATYPE(Kind)

namespace {

using zendrix::testing::fromStd;
using zendrix::testing::toStd;

// What Debian's emulator 0.251 wrote on its standard error, one a line.
QStringList emulatorSaid(const char* fixture)
{
    QFile file(QString::fromUtf8(ZENDRIX_ADAPTER_FIXTURES) + u"/"_s + QString::fromUtf8(fixture));
    // Ends the whole run, because an empty tail would let the rows that expect no report pass
    // without testing anything.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(file.fileName()));
    // Text that ends in a newline splits into one string too many: "a\nb\n" gives "a", "b" and "".
    // Only that last one is dropped below, so blank lines the emulator wrote stay.
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Builds an outcome by hand, without outcomeOf. The code is the exit status for Exited and the
// signal's number for Killed; the other kinds are given 0.
EmulatorOutcome outcome(Kind kind, int code, bool stopRequested = false)
{
    EmulatorOutcome result;
    result.kind = kind;
    result.code = code;
    result.stopRequested = stopRequested;
    // Every signal but SIGSEGV is called "Killed" here, SIGINT too. That is enough, since the rows
    // with those signals expect no report and so no name.
    if (kind == Kind::Killed)
        result.signalName = code == SIGSEGV ? "Segmentation fault" : "Killed";
    // The summary expected for this kind quotes this text word for word, so the two change
    // together.
    if (kind == Kind::NotFound)
        result.problem = "there is no mame on PATH apart from zendrix-mame itself, and no "
                         "/usr/games/mame";
    if (kind == Kind::CannotStart)
        result.problem = "Exec format error";
    return result;
}

// The folder list is separated by semicolons and has an empty entry on purpose (";;"): the reports
// are expected to list three folders, not four.
const StartContext pacmanContext{"/usr/games/mame", "pacman",
                                 "/media/stick;/home/pat/mame/roms;;/usr/share/games/mame/roms"};

} // namespace

// The class holds no state, so each test builds its own input and can be run alone by its name.
class FailureReportTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheLastLines_data();
    void keepsTheLastLines();
    void tellsNothingWhenThereIsNoFailure_data();
    void tellsNothingWhenThereIsNoFailure();
    void tellsWhatWentWrong_data();
    void tellsWhatWentWrong();
    void tellsWhichWordWasRefused_data();
    void tellsWhichWordWasRefused();
    void writesTheReportAsText();
    void outcomeOfAChildsEnd_data();
    void outcomeOfAChildsEnd();
    void showsANamesControlCharactersAsSymbols_data();
    void showsANamesControlCharactersAsSymbols();
};

void FailureReportTest::showsANamesControlCharactersAsSymbols_data()
{
    // Bytes and not a QString, because the last row holds a byte that is not valid UTF-8, which a
    // QString could not carry to the report.
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QString>("shown");
    // The symbol for a control character below 0x20 is U+2400 plus its code: newline 0x0A becomes
    // U+240A, escape 0x1B becomes U+241B and tab 0x09 becomes U+2409.
    QTest::newRow("newline") << QByteArray("pac\nman") << u"pac\u240Aman"_s;
    // Only the escape character itself is replaced; "[31m" stays as plain text and no longer
    // colours a terminal.
    QTest::newRow("escape sequence") << QByteArray("pac\x1b[31mman") << u"pac\u241B[31mman"_s;
    QTest::newRow("tab") << QByteArray("pac\tman") << u"pac\u2409man"_s;
    // Delete is 0x7F, outside the range that the sum covers, and has a symbol of its own, U+2421.
    QTest::newRow("delete") << QByteArray("pac\x7fman") << u"pac\u2421man"_s;
    // The bytes E2 80 A8 are U+2028. It is no ASCII control character but does break a line, so it
    // is shown as the newline symbol U+2424.
    QTest::newRow("carriage return and a line separator")
        << QByteArray("pac\r\xe2\x80\xa8man") << u"pac\u240D\u2424man"_s;
    // What is no control character stays as it is; a stray byte shows as U+FFFD.
    QTest::newRow("decomposed accent, Arabic, a stray byte")
        << QByteArray("pa\x63\xcc\xa7\xd8\xb9\xff") << u"pac\u0327\u0639\uFFFD"_s;
}

// The title, the summary, the emulator's lines that repeat the name and the text for standard
// error show each control character of the name as a symbol, as the front-end's lists do.
void FailureReportTest::showsANamesControlCharactersAsSymbols()
{
    QFETCH(QByteArray, machine);
    QFETCH(QString, shown);
    StartContext context{"/usr/games/mame", machine.toStdString(), "/roms"};
    // For the newline row this single entry holds a line break inside the name; the report must
    // still give one line, with the symbol in it.
    const std::vector<std::string> said{"Unknown system '" + machine.toStdString() + "'"};
    const std::optional<FailureReport> report = zendrix::adapter::reportFailure(
        outcome(Kind::Exited, zendrix::adapter::unknownSystemStatus), said, context);
    // Leaves the test when there is no report, so the lines below may dereference it.
    QVERIFY(report);
    QCOMPARE(QString::fromStdString(report->title), shown + u" did not start"_s);
    QVERIFY2(QString::fromStdString(report->summary).contains(shown), report->summary.c_str());
    QCOMPARE(fromStd(report->emulatorLines), QStringList{u"Unknown system '"_s + shown + u"'"_s});
    // The loop casts each byte to unsigned char, because the UTF-8 bytes of the symbols are 0x80
    // and above and would be negative, thus below 0x20, where char is signed.
    const std::string text = zendrix::adapter::reportText(*report);
    QVERIFY(QString::fromStdString(text).contains(shown));
    // Nothing but the report's own line breaks.
    for (const char c : text)
        QVERIFY2(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f), text.c_str());
}

void FailureReportTest::keepsTheLastLines_data()
{
    // Each piece is one call of append, as a pipe may deliver text cut at any place.
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("maxLineBytes");
    QTest::addColumn<QStringList>("expected");
    // "tw" and "o\n" come in separate pieces and must be joined into "two".
    QTest::newRow("lines in pieces") << QStringList{u"one\ntw"_s, u"o\n"_s, u"three\n"_s} << 200
                                     << 100 << QStringList{u"one"_s, u"two"_s, u"three"_s};
    // Five lines with room for two: the oldest are dropped and "4" and "5" stay.
    QTest::newRow("only the last ones")
        << QStringList{u"1\n2\n3\n4\n5\n"_s} << 2 << 100 << QStringList{u"4"_s, u"5"_s};
    QTest::newRow("a last line without newline")
        << QStringList{u"a\nb"_s} << 200 << 100 << QStringList{u"a"_s, u"b"_s};
    // Three lines: the carriage return before a newline is removed, and lines left empty by that
    // still count as lines.
    QTest::newRow("carriage returns and empty lines")
        << QStringList{u"a\r\n\r\n\n"_s} << 200 << 100 << QStringList{u"a"_s, QString(), QString()};
    // With 4 bytes a line, "abcdef" and "ghij" make one line cut to "abcd". What is over the limit
    // is dropped up to the newline and does not begin a line of its own; "kl" then starts afresh.
    QTest::newRow("a long line is cut, in any piece")
        << QStringList{u"abcdef"_s, u"ghij\nkl\n"_s} << 200 << 4 << QStringList{u"abcd"_s, u"kl"_s};
    // finish must not add an empty line when nothing was appended.
    QTest::newRow("nothing") << QStringList{} << 200 << 100 << QStringList{};
}

void FailureReportTest::keepsTheLastLines()
{
    QFETCH(QStringList, pieces);
    QFETCH(int, maxLines);
    QFETCH(int, maxLineBytes);
    QFETCH(QStringList, expected);
    LineTail tail(static_cast<std::size_t>(maxLines), static_cast<std::size_t>(maxLineBytes));
    for (const QString& piece : pieces)
        tail.append(piece.toStdString());
    // Comes after the last piece and before lines is read, for the text that no newline ended.
    tail.finish();
    QCOMPARE(fromStd(tail.lines()), expected);
}

void FailureReportTest::tellsNothingWhenThereIsNoFailure_data()
{
    QTest::addColumn<EmulatorOutcome>("end");
    QTest::newRow("status 0, also when the user quit") << outcome(Kind::Exited, 0);
    // A requested stop outweighs both a failing status and, in the next row, a kill.
    QTest::newRow("a stop was asked for, then status 1") << outcome(Kind::Exited, 1, true);
    QTest::newRow("a stop was asked for, then killed") << outcome(Kind::Killed, SIGKILL, true);
    // In these three rows no stop was asked for: the signal alone marks the end as wanted.
    QTest::newRow("killed by an interrupt") << outcome(Kind::Killed, SIGINT);
    QTest::newRow("killed by a termination") << outcome(Kind::Killed, SIGTERM);
    QTest::newRow("killed by a hang-up") << outcome(Kind::Killed, SIGHUP);
}

void FailureReportTest::tellsNothingWhenThereIsNoFailure()
{
    QFETCH(EmulatorOutcome, end);
    // These lines together with status 2 do make a report in tellsWhatWentWrong. Using them here
    // shows that the way the emulator ended decides, not what it wrote.
    const std::vector<std::string> tail = toStd(emulatorSaid("stderr-missing-files.txt"));
    QVERIFY(!zendrix::adapter::reportFailure(end, tail, pacmanContext));
}

void FailureReportTest::tellsWhatWentWrong_data()
{
    QTest::addColumn<EmulatorOutcome>("end");
    QTest::addColumn<QStringList>("tail");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("emulatorLines");
    QTest::addColumn<QStringList>("searchedFolders");
    // A few words the advice must hold.
    QTest::addColumn<QString>("adviceHolds");

    // The rows below expect mid(3): the fixture's first three lines are left out of the report and
    // the rest is kept in order.
    const QStringList missing = emulatorSaid("stderr-missing-files.txt");
    QTest::newRow("missing files")
        << outcome(Kind::Exited, 2) << missing << u"pacman"_s
        << u"The emulator could not start pacman: files the game needs are missing or wrong."_s
        << missing.mid(3)
        << QStringList{u"/media/stick"_s, u"/home/pat/mame/roms"_s, u"/usr/share/games/mame/roms"_s}
        << u"Put the complete ROM set pacman.zip into one of these folders (on Debian: "
           "~/mame/roms)"_s;
    // Without a name the summary says "the game" and the advice names no zip file, while lines and
    // folders are the same as in the row above.
    QTest::newRow("missing files, no ROM name")
        << outcome(Kind::Exited, 2) << missing << QString()
        << u"The emulator could not start the game: files the game needs are missing or wrong."_s
        << missing.mid(3)
        << QStringList{u"/media/stick"_s, u"/home/pat/mame/roms"_s, u"/usr/share/games/mame/roms"_s}
        << u"Put the game's ROM set into one of these folders"_s;

    // The noise put before the fixture's lines must not reach the report. The name is misspelt so
    // that the advice has to draw galaga.zip from the emulator's suggestions.
    const QStringList unknown = emulatorSaid("stderr-unknown-system.txt");
    QTest::newRow("unknown name, with the emulator's suggestions")
        << outcome(Kind::Exited, 5) << QStringList{u"ALSA lib: noise"_s} + unknown << u"galagx"_s
        << u"The emulator knows no game called galagx."_s << unknown << QStringList{}
        << u"galaga.zip"_s;
    // With nothing said there are no suggestions to offer, so the advice explains the leading "-"
    // instead.
    QTest::newRow("a name the adapter refused, nothing said")
        << outcome(Kind::Exited, 5) << QStringList{} << u"-createconfig"_s
        << u"The emulator knows no game called -createconfig."_s << QStringList{} << QStringList{}
        << u"No game's name begins with \"-\": the emulator would take it for one of its "
           "options, so it was not started. Pick the file of a game the emulator knows, or rename "
           "yours after its game"_s;

    // Of the noise and the fixture only the line about the option is kept.
    QTest::newRow("a rejected option")
        << outcome(Kind::Exited, 6)
        << QStringList{u"Warning: noise"_s} + emulatorSaid("stderr-unknown-option.txt") << u"pong"_s
        << u"The emulator refused an option it was given."_s
        << QStringList{u"Error: unknown option: -notweak"_s} << QStringList{}
        << u"comes from the emulator's own settings: correct it there (~/.mame/mame.ini)"_s;

    // Blank lines at both ends of the tail are dropped and the one between "a" and "b" stays, so
    // five lines become three.
    QTest::newRow("another status: the whole tail")
        << outcome(Kind::Exited, 3) << QStringList{QString(), u"a"_s, QString(), u"b"_s, QString()}
        << u"pong"_s << u"The emulator stopped with status 3 (a fatal error)."_s
        << QStringList{u"a"_s, QString(), u"b"_s} << QStringList{}
        << u"The emulator's own lines above say what went wrong."_s;
    // Status 3 above has an explanation in brackets; a status without one is told by its number
    // alone, and the advice can't point to lines that don't exist.
    QTest::newRow("a status it has no words for, nothing said")
        << outcome(Kind::Exited, 7) << QStringList{} << u"pong"_s
        << u"The emulator stopped with status 7."_s << QStringList{} << QStringList{}
        << u"wrote nothing"_s;
    QTest::newRow("a crash")
        << outcome(Kind::Killed, SIGSEGV) << QStringList{u"last words"_s} << u"pong"_s
        << u"The emulator stopped unexpectedly: it was killed by signal 11 (Segmentation fault)."_s
        << QStringList{u"last words"_s} << QStringList{} << u"Start the game again."_s;
    QTest::newRow("not found")
        << outcome(Kind::NotFound, 0) << QStringList{} << QString()
        << u"The emulator cannot be found: there is no mame on PATH apart from zendrix-mame "
           "itself, and no /usr/games/mame."_s
        << QStringList{} << QStringList{} << u"sudo apt-get install mame"_s;
    // The summary joins two sources: the emulator's path from the context and the problem from the
    // outcome.
    QTest::newRow("cannot start")
        << outcome(Kind::CannotStart, 0) << QStringList{} << u"pong"_s
        << u"The emulator /usr/games/mame cannot be started: Exec format error."_s << QStringList{}
        << QStringList{} << u"ZENDRIX_MAME"_s;
}

void FailureReportTest::tellsWhatWentWrong()
{
    QFETCH(EmulatorOutcome, end);
    QFETCH(QStringList, tail);
    QFETCH(QString, machine);
    QFETCH(QString, summary);
    QFETCH(QStringList, emulatorLines);
    QFETCH(QStringList, searchedFolders);
    QFETCH(QString, adviceHolds);
    // A copy in which only the name changes, so every row has the same folders to offer. Rows that
    // expect no searched folders thus show that only the report on missing files lists them.
    StartContext context = pacmanContext;
    context.machine = machine.toStdString();
    const std::optional<FailureReport> report =
        zendrix::adapter::reportFailure(end, toStd(tail), context);
    QVERIFY(report);
    QCOMPARE(QString::fromStdString(report->summary), summary);
    QCOMPARE(fromStd(report->emulatorLines), emulatorLines);
    QCOMPARE(fromStd(report->searchedFolders), searchedFolders);
    // Compares a part only, so the rest of the advice can be reworded without touching the rows.
    QVERIFY2(QString::fromStdString(report->advice).contains(adviceHolds), report->advice.c_str());
}

void FailureReportTest::tellsWhichWordWasRefused_data()
{
    QTest::addColumn<QString>("romName");
    QTest::addColumn<QString>("word");
    // Chooses between two explanations: false treats the word as a piece of the ROM name, true as
    // an argument of its own after the name.
    QTest::addColumn<bool>("followsASwitch");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("advice");
    // The name is the whole text with the refused word inside it, and both title and summary quote
    // it in full.
    QTest::newRow("among the words of the ROM name")
        << u"pong -wavwrite victim"_s << u"-wavwrite"_s << false
        << u"pong -wavwrite victim did not start"_s
        << u"\"pong -wavwrite victim\" cannot be a game's name."_s
        << u"After the ROM name zendrix-mame takes only the switches that Zendrix writes, and "
           "\"-wavwrite\" is none of them, so the emulator was not started. A front-end that "
           "splits the command line at spaces gives the words of a ROM file's name so. Rename "
           "the file after its game's short name, for instance galaga.zip for Galaga; on Debian, "
           "ROM sets go into ~/mame/roms."_s;
    QTest::newRow("Arabic words")
        << u"\u0644\u0639\u0628\u0629 -listxml"_s << u"-listxml"_s << false
        << u"\u0644\u0639\u0628\u0629 -listxml did not start"_s
        << u"\"\u0644\u0639\u0628\u0629 -listxml\" cannot be a game's name."_s
        << u"\"-listxml\" is none of them"_s;
    // Here the word is no part of the name, so the summary blames the word and mentions pong only
    // as the game that was not started.
    QTest::newRow("after a switch")
        << u"pong"_s << u"-rompath"_s << true << u"pong did not start"_s
        << u"\"-rompath\" is none of Zendrix's switches, so the emulator was not started on pong."_s
        << u"After the ROM name zendrix-mame takes only the switches that Zendrix writes "
           "(zendrix-mame(6) lists them). Leave \"-rompath\" out."_s;
    // Without a name the title falls back to "The game" and the summary loses its " on pong"
    // ending.
    QTest::newRow("no ROM name") << QString() << u"-aviwrite"_s << true
                                 << u"The game did not start"_s
                                 << u"\"-aviwrite\" is none of Zendrix's switches, so the emulator "
                                    "was not started."_s
                                 << u"Leave \"-aviwrite\" out."_s;
}

// Told as for a game the emulator does not know, but for the word that the adapter refused.
void FailureReportTest::tellsWhichWordWasRefused()
{
    QFETCH(QString, romName);
    QFETCH(QString, word);
    QFETCH(bool, followsASwitch);
    QFETCH(QString, title);
    QFETCH(QString, summary);
    QFETCH(QString, advice);
    // Starts from an empty context and not from pacmanContext, as these reports need neither the
    // emulator's path nor folders.
    StartContext context;
    context.machine = romName.toStdString();
    context.refusedWord = word.toStdString();
    context.refusedWordFollowsASwitch = followsASwitch;
    // Status 5 is also that of an unknown game in tellsWhatWentWrong; the refused word in the
    // context is what makes the report differ.
    const std::optional<FailureReport> report =
        zendrix::adapter::reportFailure(outcome(Kind::Exited, 5), {}, context);
    QVERIFY(report);
    QCOMPARE(QString::fromStdString(report->title), title);
    QCOMPARE(QString::fromStdString(report->summary), summary);
    QCOMPARE(fromStd(report->emulatorLines), QStringList());
    QVERIFY2(QString::fromStdString(report->advice).contains(advice), report->advice.c_str());
}

void FailureReportTest::writesTheReportAsText()
{
    const FailureReport report{"Summary.", {"line 1", "  line 2"}, {"/a", "/b"}, "Do this."};
    QCOMPARE(
        QString::fromStdString(zendrix::adapter::reportText(report)),
        u"Summary.\n\nThe emulator said:\n    line 1\n      line 2\n\nIt looked for the game's "
        "files in:\n    /a\n    /b\n\nWhat to do: Do this.\n"_s);
    // An empty list takes its heading and the blank line before it away as well.
    const FailureReport bare{"Summary.", {}, {}, "Do this."};
    QCOMPARE(QString::fromStdString(zendrix::adapter::reportText(bare)),
             u"Summary.\n\nWhat to do: Do this.\n"_s);
}

void FailureReportTest::outcomeOfAChildsEnd_data()
{
    // The values in a ChildEnd are, in order: whether it started, why it did not, whether it
    // exited by itself, the status or signal number, and whether a stop was passed on to it. Those
    // left out keep their defaults.
    QTest::addColumn<ChildEnd>("end");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("stopRequested");
    QTest::newRow("not started") << ChildEnd{false, "Exec format error"} << Kind::CannotStart << 0
                                 << QString() << u"Exec format error"_s << false;
    QTest::newRow("status 0") << ChildEnd{true, {}, true, 0} << Kind::Exited << 0 << QString()
                              << QString() << false;
    QTest::newRow("status 5") << ChildEnd{true, {}, true, 5} << Kind::Exited << 5 << QString()
                              << QString() << false;
    // The same number field is read as a signal here because the flag before it is false; the name
    // is the system's text for that signal.
    QTest::newRow("a crash") << ChildEnd{true, {}, false, SIGSEGV} << Kind::Killed << 11
                             << u"Segmentation fault"_s << QString() << false;
    // The kind stays Killed although a stop was asked for. The request travels beside it in
    // stopRequested, and reportFailure keeps silent because of that.
    QTest::newRow("killed after a termination it was passed")
        << ChildEnd{true, {}, false, SIGKILL, true} << Kind::Killed << 9 << u"Killed"_s << QString()
        << true;
    QTest::newRow("ended by itself after an interrupt it was passed")
        << ChildEnd{true, {}, true, 3, true} << Kind::Exited << 3 << QString() << QString() << true;
}

// How the child ended, as the report tells it.
void FailureReportTest::outcomeOfAChildsEnd()
{
    QFETCH(ChildEnd, end);
    QFETCH(Kind, kind);
    QFETCH(int, code);
    QFETCH(QString, signalName);
    QFETCH(QString, problem);
    QFETCH(bool, stopRequested);
    // This variable hides the helper function of the same name for the rest of the test.
    const EmulatorOutcome outcome = zendrix::adapter::outcomeOf(end);
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(outcome.code, code);
    QCOMPARE(QString::fromStdString(outcome.signalName), signalName);
    QCOMPARE(QString::fromStdString(outcome.problem), problem);
    QCOMPARE(outcome.stopRequested, stopRequested);
}

QTEST_GUILESS_MAIN(FailureReportTest)
#include "tst_failure_report.moc"
