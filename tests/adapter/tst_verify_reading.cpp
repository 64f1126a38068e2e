// SPDX-License-Identifier: GPL-3.0-or-later
// The audit's reading of the emulator's -verifyroms, its verdicts, and its input, without a
// process: the lines are those Debian's emulator 0.251 wrote for real sets, written out.

#include "adapter/core/audit_input.h"
#include "adapter/core/verify_reading.h"
#include "handoff/mame_handoff.h"
#include "legacy_command_lines.h"

#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::adapter::AuditInput;
using zendrix::adapter::VerifyReading;
using zendrix::handoff::Verdict;

// Checks, from literal text and without starting an emulator, how the audit reads what it is fed
// and what it plans from that. Most tests are tables: a _data slot fills rows, and the slot of the
// same name runs once per row, fetching the columns by name. Emulator lines go one by one into a
// VerifyReading, whose findings verdictOf turns into a sentence, so wording and order are compared
// too. Names to audit go through AuditInput, whose callbacks are recorded as strings so that their
// order can be compared. The remaining tables call free functions for names, call planning and
// finished audit lines. Each run builds its own reader, so rows share no state.
Q_DECLARE_METATYPE(Verdict)

namespace {

using zendrix::testing::fromStd;
using zendrix::testing::toStd;

// What Debian's emulator wrote for a dkong.zip that holds c_5et_g.bin with three bytes.
const QStringList dkongWithOneShortFile{
    u"dkong       : c_5et_g.bin (4096 bytes) - INCORRECT LENGTH: 3 bytes"_s,
    u"dkong       : c_5ct_g.bin (4096 bytes) - NOT FOUND"_s,
    u"dkong       : c_5bt_g.bin (4096 bytes) - NOT FOUND"_s,
    u"dkong       : c_5at_g.bin (4096 bytes) - NOT FOUND"_s,
    u"dkong       : s_3i_b.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : s_3j_b.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : v_5h_b.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : v_3pt.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : l_4m_b.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : l_4n_b.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : l_4r_b.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : l_4s_b.bin (2048 bytes) - NOT FOUND"_s,
    u"dkong       : c-2k.bpr (256 bytes) - NOT FOUND"_s,
    u"dkong       : c-2j.bpr (256 bytes) - NOT FOUND"_s,
    u"dkong       : v-5e.bpr (256 bytes) - NOT FOUND"_s,
    u"romset dkong is bad"_s,
    u"1 romsets found, 0 were OK."_s};

// The same complaint ten times over. The row that uses it expects one sentence about the archive,
// so repeats must not add up or change the verdict.
const QStringList pacmanNotAnArchive(10, u"unzip: /media/stick/pacman.zip couldn't find ECD"_s);

// How the verdicts name archives: as the search path holds them, here neogeo as a 7z archive.
std::string archiveName(const std::string& set)
{
    // One set differs from the rest so that a verdict with ".zip" built in would fail: the mslug
    // row expects neogeo.7z where other rows expect a ZIP.
    return set == "neogeo" ? set + ".7z" : set + ".zip";
}

} // namespace

// The class is defined in a .cpp file, so the .moc include at the end is needed to compile the
// code that Q_OBJECT asks for. Qt Test finds the tests as private slots; a slot moved out of that
// section would silently not run.
class VerifyReadingTest : public QObject
{
    Q_OBJECT

private slots:
    void judgesTheEmulatorsLines_data();
    void judgesTheEmulatorsLines();
    void tellsWhichSetsAreComplete_data();
    void tellsWhichSetsAreComplete();
    void refusesWhatIsNoMachineName_data();
    void refusesWhatIsNoMachineName();
    void plansTheCalls_data();
    void plansTheCalls();
    void sharesABatchOut_data();
    void sharesABatchOut();
    void cutsABatchIntoCalls_data();
    void cutsABatchIntoCalls();
    // This one has no _data slot: its steps build on each other in a single AuditInput, so they
    // cannot be separate rows.
    void readsBatchesAsTheyCome();
    void passesLongLinesOn_data();
    void passesLongLinesOn();
    void readsTheAuditsLines_data();
    void readsTheAuditsLines();
};

void VerifyReadingTest::judgesTheEmulatorsLines_data()
{
    // The names of the call, its search folders, the lines, the name looked at and its verdict.
    QTest::addColumn<QStringList>("asked");
    // The lines are given in the order they are read. The two columns after this one pick a single
    // machine, so a row can hold other machines' lines that must not leak into its verdict.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("verdict");
    const QStringList alone{u"pacman"_s};

    // Never seen here, as no set at hand is whole: the emulator's own words for one that is.
    QTest::newRow("good") << alone << QStringList{u"romset pacman is good"_s} << u"pacman"_s
                          << u"Ready"_s;
    // "best available" counts as Ready just as "good" does, and the closing count of romsets
    // changes nothing.
    QTest::newRow("best available: a game without ROM files")
        << QStringList{u"pong"_s}
        << QStringList{u"romset pong is best available"_s, u"1 romsets found, 1 were OK."_s}
        << u"pong"_s << u"Ready"_s;
    // A file with no good dump known does not count against the game, even when the line also says
    // NOT FOUND. Taking NOT FOUND alone as a fault would make namco56 Incomplete.
    QTest::newRow("no good dump known, not found and found")
        << QStringList{u"namco56"_s, u"2spicy"_s}
        << QStringList{u"namco56     : 56xx.bin (1024 bytes) - NOT FOUND - NO GOOD DUMP KNOWN"_s,
                       u"romset namco56 is best available"_s,
                       u"2spicy      : 317-0491-com.bin (8192 bytes) - NO GOOD DUMP KNOWN"_s}
        << u"namco56"_s << u"Ready"_s;
    // The wrong file and the 14 missing ones make 15. The sentence names the first five and sums
    // up the rest, 15 - 5 = 10, as "others".
    QTest::newRow("incorrect length, and the rest missing")
        << QStringList{u"dkong"_s} << dkongWithOneShortFile << u"dkong"_s
        << u"Incomplete: 15 files the game needs are missing or wrong: c_5et_g.bin (wrong length), "
           "c_5ct_g.bin (missing from dkong.zip), c_5bt_g.bin (missing from dkong.zip), "
           "c_5at_g.bin (missing from dkong.zip), s_3i_b.bin (missing from dkong.zip) and 10 "
           "others."_s;
    // The EXPECTED and FOUND lines carry no machine name and must not count as files, so five
    // lines give two faults. The round brackets after NOT FOUND say whose archive lacks the file,
    // hence puckman.zip; the square brackets in the romset line name no file.
    QTest::newRow("incorrect checksum, its two lines after it, a file of its parent")
        << alone
        << QStringList{u"pacman      : pacman.6e (4096 bytes) - INCORRECT CHECKSUM:"_s,
                       u"EXPECTED: CRC(c1e6ab10) SHA1(e87e059c5be45753f7e9f33dff851f16d6751181)"_s,
                       u"   FOUND: CRC(3e1077c1)"_s,
                       u"pacman      : 82s123.7f (32 bytes) - NOT FOUND (puckman)"_s,
                       u"romset pacman [puckman] is bad"_s}
        << u"pacman"_s
        << u"Incomplete: 2 files the game needs are missing or wrong: pacman.6e (wrong checksum) "
           "and 82s123.7f (missing from puckman.zip)."_s;
    // Wrong files come first, whatever the emulator's order.
    QTest::newRow("a clone whose parent is missing")
        << QStringList{u"galagao"_s}
        << QStringList{u"galagao     : gg1-2.3m (4096 bytes) - NOT FOUND"_s,
                       u"galagao     : gg1-3.2m (4096 bytes) - NOT FOUND (galaga)"_s,
                       u"galagao     : gg1-1.3p (4096 bytes) - INCORRECT LENGTH: 3 bytes"_s,
                       u"romset galagao [galaga] is bad"_s}
        << u"galagao"_s
        << u"Incomplete: 3 files the game needs are missing or wrong: gg1-1.3p (wrong length), "
           "gg1-2.3m (missing from galagao.zip) and gg1-3.2m (missing from galaga.zip)."_s;
    // Two machines in one reading: 51xx.bin belongs to galaga and must stay out of mslug's count
    // of 1. The singular wording, "1 file the game needs is", is checked here as well.
    QTest::newRow("a BIOS's file, a device's, named as the search path holds them")
        << QStringList{u"mslug"_s, u"galaga"_s}
        << QStringList{u"mslug       : sfix.sfix (131072 bytes) - NOT FOUND (neogeo)"_s,
                       u"romset mslug [neogeo] is bad"_s,
                       u"galaga      : 51xx.bin (1024 bytes) - NOT FOUND (namco51)"_s,
                       u"romset galaga is bad"_s}
        << u"mslug"_s
        << u"Incomplete: 1 file the game needs is missing or wrong: sfix.sfix (missing from "
           "neogeo.7z)."_s;
    // Of the four file lines three count. The optional file that is missing is dropped, but the
    // one of the wrong length is kept and moves to the front; the two missing files keep their
    // order behind it.
    QTest::newRow("optional files")
        << QStringList{u"990189v"_s}
        << QStringList{u"990189v     : 990-469.u32 (2048 bytes) - NOT FOUND (990189)"_s,
                       u"990189v     : demo1000.u13 (2048 bytes) - NOT FOUND BUT OPTIONAL"_s,
                       u"990189v     : demo1800.u11 (2048 bytes) - INCORRECT LENGTH: 3 bytes"_s,
                       u"990189v     : 990-469.u33 (4096 bytes) - NOT FOUND (990189)"_s,
                       u"romset 990189v [990189] is bad"_s}
        << u"990189v"_s
        << u"Incomplete: 3 files the game needs are missing or wrong: demo1800.u11 (wrong "
           "length), 990-469.u32 (missing from 990189.zip) and 990-469.u33 (missing from "
           "990189.zip)."_s;
    // Without a size in brackets the name ends at " - NOT FOUND", although it holds dots and
    // underscores itself. The verdict adds .chd and speaks of a folder instead of an archive:
    // lindbios where brackets name it, otherwise the machine's own, 2spicy. The line about the
    // .bin file has no good dump and is left out of the 2.
    QTest::newRow("disk images, which have no size")
        << QStringList{u"2spicy"_s}
        << QStringList{u"2spicy      : mda-c0004a_revb_lindyellow_v2.4.20_mvl31a_boot_2.01 - NOT "
                       "FOUND (lindbios)"_s,
                       u"2spicy      : 317-0491-com.bin (8192 bytes) - NO GOOD DUMP KNOWN"_s,
                       u"2spicy      : dvp-0027a - NOT FOUND"_s,
                       u"romset 2spicy [lindbios] is bad"_s}
        << u"2spicy"_s
        << u"Incomplete: 2 files the game needs are missing or wrong: "
           "mda-c0004a_revb_lindyellow_v2.4.20_mvl31a_boot_2.01.chd (missing from the folder "
           "lindbios) and dvp-0027a.chd (missing from the folder 2spicy)."_s;
    // Cutting at the first " - " would leave "u18" as the file. The whole of "u18 - jcb 4 a0 -
    // cpu.bin" has to come through, so the status must be told from the dashes inside the name.
    QTest::newRow("file names that hold \" - \"")
        << QStringList{u"cobrapb"_s}
        << QStringList{u"cobrapb     : u18 - jcb 4 a0 - cpu.bin (32768 bytes) - INCORRECT LENGTH: "
                       u"3 "
                       "bytes"_s,
                       u"cobrapb     : u3 - scb 1 a0 - sonido.bin (32768 bytes) - NOT FOUND"_s,
                       u"romset cobrapb is bad"_s}
        << u"cobrapb"_s
        << u"Incomplete: 2 files the game needs are missing or wrong: u18 - jcb 4 a0 - cpu.bin "
           "(wrong length) and u3 - scb 1 a0 - sonido.bin (missing from cobrapb.zip)."_s;
    // Shorter names are padded to twelve columns, as in "dkong" with seven spaces, but this one
    // has thirteen characters and meets the colon directly. The last file is also called the same
    // as the set it is missing from, and both must appear.
    QTest::newRow("a machine name of twelve letters or more, without a gap before the colon")
        << QStringList{u"acrnsys3_6809"_s}
        << QStringList{u"acrnsys3_6809: acorn6809.ic4 (2048 bytes) - INCORRECT LENGTH: 3 bytes"_s,
                       u"acrnsys3_6809: acorn6809.ic11 (256 bytes) - NOT FOUND"_s,
                       u"acrnsys3_6809: saa5050 (960 bytes) - NOT FOUND (saa5050)"_s,
                       u"romset acrnsys3_6809 [acrnsys3] is bad"_s}
        << u"acrnsys3_6809"_s
        << u"Incomplete: 3 files the game needs are missing or wrong: acorn6809.ic4 (wrong "
           "length), acorn6809.ic11 (missing from acrnsys3_6809.zip) and saa5050 (missing from "
           "saa5050.zip)."_s;
    QTest::newRow("romset not found, asked alone")
        << alone << QStringList{u"romset \"pacman\" not found!"_s} << u"pacman"_s
        << u"Incomplete: the emulator found none of the files the game needs."_s;
    // No line mentions pacman at all, so its verdict comes from silence. It is the same sentence
    // as when the emulator says "not found!" outright.
    QTest::newRow("not found by its absence among many")
        << QStringList{u"dkong"_s, u"pacman"_s} << dkongWithOneShortFile << u"pacman"_s
        << u"Incomplete: the emulator found none of the files the game needs."_s;
    // The line "not found!" follows from the archive that could not be opened, so the complaint
    // about the archive wins over it. The folder is left out of the sentence because /media/stick
    // is the first search folder.
    QTest::newRow("its own ZIP unreadable in the ROM folder")
        << alone << pacmanNotAnArchive + QStringList{u"romset \"pacman\" not found!"_s}
        << u"pacman"_s << u"Unreadable: pacman.zip is not a readable ZIP archive."_s;
    // Here the path stands in the middle of the line, before "as 7z archive (17)", and the verdict
    // names the 7z kind instead of ZIP.
    QTest::newRow("its own 7z unreadable, among many")
        << QStringList{u"pong"_s, u"galaga"_s}
        << QStringList{u"un7z: error opening /media/stick/galaga.7z as 7z archive (17)"_s,
                       u"romset pong is best available"_s}
        << u"galaga"_s << u"Unreadable: galaga.7z is not a readable 7z archive."_s;
    // The archive lies in the second search folder, so the verdict says which folder: a bare
    // "pacman.zip" would point the reader to the first one.
    QTest::newRow("unreadable in another folder, nothing found")
        << alone << QStringList{u"unzip: /home/pat/mame/roms/pacman.zip couldn't find ECD"_s}
        << u"pacman"_s
        << u"Unreadable: pacman.zip in /home/pat/mame/roms is not a readable ZIP archive."_s;
    // The ROM folder's own file was read: its files tell more than a copy elsewhere.
    QTest::newRow("unreadable in another folder, files found")
        << alone
        << QStringList{u"unzip: /home/pat/mame/roms/pacman.zip couldn't find ECD"_s,
                       u"pacman      : pacman.6f (4096 bytes) - NOT FOUND"_s,
                       u"romset pacman [puckman] is bad"_s}
        << u"pacman"_s
        << u"Incomplete: 1 file the game needs is missing or wrong: pacman.6f (missing from "
           "pacman.zip)."_s;
    // Neither complaint may be laid to pacman: pacmanx.zip merely begins with its name, and
    // /media/stick/sub is not one of the search folders though it lies below one. A test by prefix
    // or by file name alone would report Unreadable.
    QTest::newRow("another set's archive is not this set's")
        << QStringList{u"pacman"_s, u"pacmanx"_s}
        << QStringList{u"unzip: /media/stick/pacmanx.zip couldn't find ECD"_s,
                       u"unzip: /media/stick/sub/pacman.zip couldn't find ECD"_s}
        << u"pacman"_s << u"Incomplete: the emulator found none of the files the game needs."_s;
    // A name the emulator does not know gets a verdict of its own, apart from a known game whose
    // files were not found.
    QTest::newRow("no matching systems")
        << QStringList{u"pong"_s, u"nosuchgame"_s}
        << QStringList{u"romset pong is best available"_s,
                       u"No matching systems found for 'nosuchgame'"_s}
        << u"nosuchgame"_s << u"Unknown: the emulator knows no such game."_s;
    // Never seen here, pong being "best available": the emulator's words for a set of none.
    QTest::newRow("no roms") << QStringList{u"pong"_s}
                             << QStringList{u"romset \"pong\" has no roms!"_s} << u"pong"_s
                             << u"Ready"_s;
}

void VerifyReadingTest::judgesTheEmulatorsLines()
{
    QFETCH(QStringList, asked);
    QFETCH(QStringList, lines);
    QFETCH(QString, machine);
    QFETCH(QString, verdict);
    const std::vector<std::string> machines = toStd(asked);
    // The first folder ends in a slash and the others do not, while the lines hold
    // "/media/stick/pacman.zip": both spellings must match. The order counts too, since an archive
    // in the first folder is named without its folder.
    VerifyReading reading(machines, {"/media/stick/", "/home/pat/mame/roms", "/usr/share/roms"});
    for (const QString& line : lines)
        reading.read(line.toStdString());
    // The findings are asked for after the last line, because a set without any line can be judged
    // as not found only when there is nothing more to come.
    const std::string name = machine.toStdString();
    QCOMPARE(QString::fromStdString(verdictOf(name, reading.findings(name), archiveName)), verdict);
}

void VerifyReadingTest::tellsWhichSetsAreComplete_data()
{
    QTest::addColumn<QStringList>("lines");
    // After each line, the sets complete since the line before, joined by spaces.
    QTest::addColumn<QStringList>("completed");
    // The lines about files complete nothing, as more may follow; "romset dkong is bad" closes the
    // set. In the last line the name before the brackets is completed, pacman and not puckman.
    QTest::newRow("a set's file lines, then how it stands")
        << QStringList{u"dkong       : c_5et_g.bin (4096 bytes) - INCORRECT LENGTH: 3 bytes"_s,
                       u"dkong       : c_5ct_g.bin (4096 bytes) - NOT FOUND"_s,
                       u"romset dkong is bad"_s, u"romset pacman [puckman] is best available"_s}
        << QStringList{QString(), QString(), u"dkong"_s, u"pacman"_s};
    // These three forms close a set as well, though none of them says good, bad or best available.
    QTest::newRow("alone: not found, no ROMs, unknown")
        << QStringList{u"romset \"pacman\" not found!"_s, u"romset \"pong\" has no roms!"_s,
                       u"No matching systems found for 'zzz'"_s}
        << QStringList{u"pacman"_s, u"pong"_s, u"zzz"_s};
    // The first "romset pacman is good" completes the set and the second yields an empty string,
    // so a repeated line cannot report a set twice.
    QTest::newRow("an archive's complaint and other sets' lines complete nothing")
        << QStringList{u"unzip: /media/stick/pacman.zip couldn't find ECD"_s,
                       u"romset galaga is bad"_s, u"2 romsets found, 1 were OK."_s,
                       u"romset pacman is good"_s, u"romset pacman is good"_s}
        << QStringList{QString(), QString(), QString(), u"pacman"_s, QString()};
}

// Each set asked about is complete once its line of how it stands has come, and only once.
void VerifyReadingTest::tellsWhichSetsAreComplete()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, completed);
    // galaga is left out of the names asked about, which is why its romset line in the table above
    // completes nothing.
    const std::vector<std::string> machines = toStd({u"dkong"_s, u"pacman"_s, u"pong"_s, u"zzz"_s});
    VerifyReading reading(machines, {"/media/stick"});
    QStringList seen;
    for (const QString& line : std::as_const(lines)) {
        reading.read(line.toStdString());
        // takeCompleted hands over what has been completed since the call before, so it is called
        // after each line; one call at the end would lose which line completed which set.
        seen.append(fromStd(reading.takeCompleted()).join(u' '));
    }
    QCOMPARE(seen, completed);
}

void VerifyReadingTest::refusesWhatIsNoMachineName_data()
{
    // Names are bytes here, not QString, so that a row can hold exact UTF-8 sequences and the
    // limit of 255 counts bytes.
    QTest::addColumn<QByteArray>("name");
    // The emulator's spelling; empty when the name must not reach it.
    QTest::addColumn<QByteArray>("machine");
    QTest::newRow("a machine") << QByteArray("pacman") << QByteArray("pacman");
    QTest::newRow("digits and _") << QByteArray("s100_mm65k16s") << QByteArray("s100_mm65k16s");
    // Capitals are accepted but not passed on as given: the spelling that reaches the emulator is
    // in small letters.
    QTest::newRow("capitals") << QByteArray("PacMan") << QByteArray("pacman");
    // A name that begins with a dash would be taken for an option on the command line.
    QTest::newRow("one of the emulator's commands") << QByteArray("-createconfig") << QByteArray();
    QTest::newRow("a space") << QByteArray("pong -listxml") << QByteArray();
    QTest::newRow("wildcards") << QByteArray("pac*") << QByteArray();
    QTest::newRow("a pattern's brackets") << QByteArray("pac[m]an") << QByteArray();
    QTest::newRow("a carriage return") << QByteArray("pong\r") << QByteArray();
    // A hex escape runs on for as long as hex digits follow. It ends after \x81 here because "l"
    // is not one; a letter from a to f in that place would become part of the escape.
    QTest::newRow("decomposed accent") << QByteArray("pe\xcc\x81lican") << QByteArray();
    QTest::newRow("Arabic") << QByteArray("\xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9") << QByteArray();
    QTest::newRow("255 letters") << QByteArray(255, 'a') << QByteArray(255, 'a');
    QTest::newRow("256 letters") << QByteArray(256, 'a') << QByteArray();
}

void VerifyReadingTest::refusesWhatIsNoMachineName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, machine);
    const std::string given = name.toStdString();
    QCOMPARE(zendrix::adapter::isMachineName(given), !machine.isEmpty());
    // The spelling is asked for just those names that isMachineName accepts; a refused name has
    // none to compare.
    if (!machine.isEmpty())
        QCOMPARE(QByteArray::fromStdString(zendrix::adapter::machineSpelling(given)), machine);
}

// How many calls run side by side, and how a batch is shared out among those that can start.
void VerifyReadingTest::plansTheCalls_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<qint64>("memoryMegabytes");
    QTest::addColumn<int>("callCount");
    // The cast to qint64 must stay: Qt Test checks a value's type against its column, and a plain
    // int would stop the test at run time.
    QTest::newRow("cores and memory enough") << 8 << qint64(16000) << 8;
    // The smaller of the two limits decides: 15 cores are free, but 1000 MB carry three calls.
    QTest::newRow("memory for three") << 15 << qint64(1000) << 3;
    QTest::newRow("memory for none still runs one") << 4 << qint64(100) << 1;
    QTest::newRow("one core") << 1 << qint64(16000) << 1;
}

void VerifyReadingTest::plansTheCalls()
{
    QFETCH(int, cores);
    QFETCH(qint64, memoryMegabytes);
    QFETCH(int, callCount);
    // The table gives megabytes and callSlots takes bytes, so 1000 becomes 1000 << 20 =
    // 1048576000.
    QCOMPARE(zendrix::adapter::callSlots(std::size_t(cores), std::size_t(memoryMegabytes) << 20),
             std::size_t(callCount));
}

void VerifyReadingTest::sharesABatchOut_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("freeSlots");
    QTest::addColumn<int>("size");
    // The share is rounded up: 19977 / 14 is about 1426.9, so 1427. Rounded down, 14 calls of 1426
    // would take 19964 and leave 13 names over.
    QTest::newRow("an even share") << 19977 << 14 << 1427;
    // 20000 / 2 would be 10000, which is cut to the limit of 2500; the rest waits for later calls.
    QTest::newRow("no more than a call holds") << 20000 << 2 << 2500;
    // 1200 / 8 = 150 is raised to 500, so fewer calls start than there are free slots.
    QTest::newRow("no fewer than is worth a start") << 1200 << 8 << 500;
    // The lower limit of 500 cannot ask for more than is waiting, so all 23 go into one call.
    QTest::newRow("a small batch whole") << 23 << 15 << 23;
    QTest::newRow("no slot counts as one") << 300 << 0 << 300;
}

void VerifyReadingTest::sharesABatchOut()
{
    QFETCH(int, waiting);
    QFETCH(int, freeSlots);
    QFETCH(int, size);
    QCOMPARE(zendrix::adapter::nextCallSize(std::size_t(waiting), std::size_t(freeSlots)),
             std::size_t(size));
}

void VerifyReadingTest::cutsABatchIntoCalls_data()
{
    QTest::addColumn<QStringList>("machines");
    QTest::addColumn<int>("room");
    QTest::addColumn<QList<QStringList>>("calls");
    // Each name costs its bytes, a zero and a pointer.
    const int pointer = int(sizeof(char*));
    // "pong" costs 4 + 1 and "dkong" 5 + 1 bytes, 11 together, plus two pointers: exactly the room
    // given, so a full fit is still a fit. With one byte less, in the next row, the batch is cut
    // in two.
    QTest::newRow("all in one") << QStringList{u"pong"_s, u"dkong"_s} << 11 + 2 * pointer
                                << QList<QStringList>{{u"pong"_s, u"dkong"_s}};
    QTest::newRow("a byte short") << QStringList{u"pong"_s, u"dkong"_s} << 10 + 2 * pointer
                                  << QList<QStringList>{{u"pong"_s}, {u"dkong"_s}};
    // A name of one letter costs 2 bytes and a pointer, so the room holds two names; the fifth is
    // left for a call of its own.
    QTest::newRow("as many as fit, in order")
        << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s} << 2 * (2 + pointer)
        << QList<QStringList>{{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}, {u"e"_s}};
    // "galaxian" needs 9 bytes and a pointer where 6 and a pointer are free. It is neither dropped
    // nor allowed to stop the names after it; "dkong" then fits exactly.
    QTest::newRow("a name larger than the room goes alone")
        << QStringList{u"pong"_s, u"galaxian"_s, u"dkong"_s} << 6 + pointer
        << QList<QStringList>{{u"pong"_s}, {u"galaxian"_s}, {u"dkong"_s}};
    QTest::newRow("none") << QStringList{} << 100 << QList<QStringList>{};
}

void VerifyReadingTest::cutsABatchIntoCalls()
{
    QFETCH(QStringList, machines);
    QFETCH(int, room);
    QFETCH(QList<QStringList>, calls);
    // The calls come back as spans, which own no strings, so the names are held in a local that
    // outlives the loop over them.
    const std::vector<std::string> names = toStd(machines);
    QList<QStringList> cut;
    for (const std::span<const std::string> call :
         zendrix::adapter::callsWithin(names, std::size_t(room)))
        cut.append(fromStd({call.begin(), call.end()}));
    QCOMPARE(cut, calls);
}

// What the input's events were, one a string: a name, a long line's pieces, a batch's end.
struct InputRecord
{
    QStringList events;
    // The callbacks capture this, so the record must stay where it is for as long as the events
    // are in use.
    AuditInput::Events sink()
    {
        return {[this](std::string_view name) {
                    // A string_view need not end in a zero, so its size is passed along. The text
                    // is copied at once, as the view may not hold after the callback returns.
                    events.append(u"name "_s +
                                  QString::fromUtf8(name.data(), qsizetype(name.size())));
                },
                [this](std::string_view piece, bool ends) {
                    // Only the length of a piece is recorded, which keeps the expected events
                    // short; " end" marks the piece that closes the line.
                    events.append(u"long "_s + QString::number(piece.size()) +
                                  (ends ? u" end"_s : QString()));
                },
                [this] {
                    events.append(u"batch"_s);
                }};
    }
};

// Pieces cut anywhere, even inside a name; an empty line ends a batch, several empty lines no
// more than one; a batch without its empty line is not yet one, until the input ends.
void VerifyReadingTest::readsBatchesAsTheyCome()
{
    AuditInput input;
    InputRecord record;
    const AuditInput::Events events = record.sink();
    // A piece without a line end gives no event; "po" waits for the "ng" that follows.
    input.append("po", events);
    QCOMPARE(record.events, QStringList());
    input.append("ng\ndko", events);
    input.append("ng\n", events);
    QCOMPARE(record.events, (QStringList{u"name pong"_s, u"name dkong"_s}));
    // The first empty line ends the batch of two and the next two add nothing. "pac" stays behind
    // unreported, as its line is not finished.
    input.append("\n\n\ngalaga\n\npac", events);
    QCOMPARE(record.events, (QStringList{u"name pong"_s, u"name dkong"_s, u"batch"_s,
                                         u"name galaga"_s, u"batch"_s}));
    // The events refer to the record itself, so clearing it leaves them usable and what follows is
    // compared alone.
    record.events.clear();
    input.append("man", events);
    // finish takes the end of the input for both missing line ends: it reports "pacman", joined
    // from two pieces, and then the batch.
    input.finish(events);
    QCOMPARE(record.events, (QStringList{u"name pacman"_s, u"batch"_s}));
}

void VerifyReadingTest::passesLongLinesOn_data()
{
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QStringList>("events");
    // A name of 255 bytes is one; a byte more is none, whatever pieces it comes in.
    QTest::newRow("255 bytes") << QList<int>{255} << QStringList{u"name"_s};
    QTest::newRow("256 bytes at once")
        << QList<int>{256} << QStringList{u"long 256"_s, u"long 0 end"_s};
    // The first 200 bytes could still be a name and are held back. With 56 more the line passes
    // 255, and both parts go out as one piece of 256.
    QTest::newRow("256 bytes in two pieces")
        << QList<int>{200, 56} << QStringList{u"long 256"_s, u"long 0 end"_s};
    // 100 bytes are held, then handed on with the next 1000 as 1100; from there each piece passes
    // straight through. The line's end comes as an empty piece, since the line feed arrives in a
    // later append.
    QTest::newRow("4 KB in pieces") << QList<int>{100, 1000, 3000}
                                    << QStringList{u"long 1100"_s, u"long 3000"_s, u"long 0 end"_s};
}

// A line too long for a name is handed on as it comes, the kept part first, and nothing of it is
// kept; the next line is a name again.
void VerifyReadingTest::passesLongLinesOn()
{
    QFETCH(QList<int>, pieces);
    QFETCH(QStringList, events);
    AuditInput input;
    InputRecord record;
    const AuditInput::Events sink = record.sink();
    for (const int piece : pieces)
        input.append(std::string(std::size_t(piece), 'a'), sink);
    // The first line feed ends the line under test. "pong" after it shows that the reader has
    // returned to names, and the empty line closes the batch.
    input.append("\npong\n\n", sink);
    QStringList seen;
    // The name of 255 letters is shortened to "name" to match the table; "name pong" does not
    // begin with "name a" and stays whole.
    for (const QString& event : std::as_const(record.events))
        seen.append(event.startsWith(u"name a"_s) ? u"name"_s : event);
    QCOMPARE(seen, events + (QStringList{u"name pong"_s, u"batch"_s}));
}

void VerifyReadingTest::readsTheAuditsLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isOne");
    QTest::addColumn<QByteArray>("name");
    // The Q_DECLARE_METATYPE at the top is what lets this enum be a column's type and be fetched
    // again.
    QTest::addColumn<Verdict>("verdict");
    QTest::newRow("ready") << QByteArray("pong\tReady") << true << QByteArray("pong")
                           << Verdict::Ready;
    QTest::newRow("incomplete")
        << QByteArray("dkong\tIncomplete: 1 file the game needs is missing or wrong: x (wrong "
                      "length).")
        << true << QByteArray("dkong") << Verdict::Incomplete;
    // The name holds a tab of its own, so the line cannot be cut at the first one: the verdict
    // begins after the second.
    QTest::newRow("a name with a tab and an accent")
        << QByteArray("a\tpe\xcc\x81\tNot checked: the emulator did not answer") << true
        << QByteArray("a\tpe\xcc\x81") << Verdict::NotChecked;
    QTest::newRow("Checking") << QByteArray("x\tChecking") << true << QByteArray("x")
                              << Verdict::Checking;
    // In the rows that are no audit line, the name and the verdict are fillers; the test returns
    // before it compares them.
    QTest::newRow("no tab") << QByteArray("pong Ready") << false << QByteArray() << Verdict::Ready;
    // A verdict's word must end where the text ends or where something like a colon follows, so
    // "Readyish" is refused although it begins with "Ready".
    QTest::newRow("a word that only begins like one")
        << QByteArray("pong\tReadyish") << false << QByteArray() << Verdict::Ready;
    QTest::newRow("another word") << QByteArray("pong\tGood") << false << QByteArray()
                                  << Verdict::Ready;
}

void VerifyReadingTest::readsTheAuditsLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isOne);
    QFETCH(QByteArray, name);
    QFETCH(Verdict, verdict);
    const std::string text = line.toStdString();
    const auto parsed = zendrix::handoff::parseAuditLine(text);
    QCOMPARE(parsed.has_value(), isOne);
    // What follows reads the parsed value, which a refused line does not have.
    if (!parsed)
        return;
    QCOMPARE(QByteArray::fromStdString(std::string(parsed->name)), name);
    QCOMPARE(parsed->verdict, verdict);
    // The text is the tail of the line with the verdict's word still at its front, so a detail
    // such as ": the emulator did not answer" is kept with it.
    QVERIFY(text.ends_with(parsed->text));
    QVERIFY(parsed->text.starts_with(zendrix::handoff::verdictWord(verdict)));
}

// No application object is created, as these tests use neither windows nor an event loop.
QTEST_APPLESS_MAIN(VerifyReadingTest)
#include "tst_verify_reading.moc"
