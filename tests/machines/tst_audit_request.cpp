// SPDX-License-Identifier: GPL-3.0-or-later
// The audit request and its cache: the verdicts the real adapter gives of real sets with Debian's
// emulator, what a stand-in adapter that stops answering leaves, and which cache files are read.

#include "machines/audit_request.h"
#include "machines/caches.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"
#include "tests/support/stored_zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::AdapterRoute;
using zendrix::AuditRequest;
using zendrix::CachedFile;
using zendrix::CachedVerdicts;
using zendrix::FileStamp;
using zendrix::KeptVerdicts;
using zendrix::MachineVerdict;
using zendrix::testing::deadlineMs;

namespace {

// For adapters that answer, and that end at a termination: limits they never reach.
constexpr std::chrono::milliseconds answerLimit{deadlineMs};
constexpr std::chrono::milliseconds stopGrace{deadlineMs};

const QString realEmulator = u"/usr/games/mame"_s;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString writeAdapter(const QTemporaryDir& folder, const QString& body)
{
    const QString path = folder.filePath(u"zendrix-mame"_s);
    writeFile(path, (u"#!/bin/sh\n"_s + body + u'\n').toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Every verdict a request tells, by machine.
struct Told
{
    QHash<QByteArray, QString> verdicts;
    int done = 0;

    void listen(AuditRequest& request)
    {
        QObject::connect(&request, &AuditRequest::verdictsArrived,
                         [this](const QList<MachineVerdict>& told) {
                             for (const MachineVerdict& verdict : told)
                                 verdicts.insert(verdict.machine, verdict.text);
                         });
        QObject::connect(&request, &AuditRequest::done, [this] { ++done; });
    }

    // Waits until the request has told that it is done, or has stopped asking without it.
    void waitUntilDone(const AuditRequest& request) const
    {
        zendrix::testing::waitUntil([this] { return done > 0; },
                                    [&request] { return !request.isAsking(); });
    }
};

} // namespace

class AuditRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void judgesRealSets_data();
    void judgesRealSets();
    void silentAdapterLeavesNotChecked();
    void limitCountsFromLastVerdict_data();
    void limitCountsFromLastVerdict();
    void endedAdapterIsCollected_data();
    void endedAdapterIsCollected();
    void namesNeverReadAsOptions();
    void cacheRoundTrip();
    void cacheKeepsListOrder();
    void keptFilesFoundInAnyOrder_data();
    void keptFilesFoundInAnyOrder();
    void foreignOrDamagedCacheIsNone_data();
    void foreignOrDamagedCacheIsNone();
    void cacheIsWrittenWhole();
};

void AuditRequestTest::judgesRealSets_data()
{
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("empty ZIP of a game that needs no files") << QByteArray("pong") << u"Ready"_s;
    QTest::newRow("junk") << QByteArray("pacman")
                          << u"Unreadable: pacman.zip is not a readable ZIP archive."_s;
    QTest::newRow("one file of a wrong checksum")
        << QByteArray("dkong")
        << u"Incomplete: 15 files the game needs are missing or wrong: c_5et_g.bin (wrong "
           "checksum), c_5ct_g.bin (missing from dkong.zip), c_5bt_g.bin (missing from "
           "dkong.zip), c_5at_g.bin (missing from dkong.zip), s_3i_b.bin (missing from "
           "dkong.zip) and 10 others."_s;
    QTest::newRow("clone whose parent is missing")
        << QByteArray("galagao")
        << u"Incomplete: 16 files the game needs are missing or wrong: gg1-1.3p (wrong length), "
           "gg1-2.3m (missing from galagao.zip), gg1-3.2m (missing from galaga.zip), gg1-4.2l "
           "(missing from galagao.zip), gg1-5.3f (missing from galagao.zip) and 11 others."_s;
    QTest::newRow("unknown") << QByteArray("nosuchgame")
                             << u"Unknown: the emulator knows no such game."_s;
}

// Through the real adapter and Debian's emulator, the ROM folder's name in two scripts; the
// machines on screen in one batch and the rest in another, as the window asks.
void AuditRequestTest::judgesRealSets()
{
    if (!QFileInfo(realEmulator).isExecutable())
        QSKIP("the emulator is not installed at /usr/games/mame (Debian package mame)");
    QFETCH(QByteArray, machine);
    QFETCH(QString, verdict);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString roms = home.filePath(u"ROMs e\u0301 \u0644\u0639\u0628"_s);
    writeFile(roms + u"/pong.zip"_s, QByteArray("PK\x05\x06") + QByteArray(18, '\0'));
    writeFile(roms + u"/pacman.zip"_s, "not an archive\n");
    // c_5et_g.bin of the right length, 4096 times "a", whose CRC-32 is 9c99dc73.
    writeFile(roms + u"/dkong.zip"_s,
              zendrix::testing::storedZip("c_5et_g.bin", QByteArray(4096, 'a'), 0x9c99dc73));
    // "abc", whose CRC-32 is 352441c2, is too short; the parent galaga is nowhere.
    writeFile(roms + u"/galagao.zip"_s, zendrix::testing::storedZip("gg1-1.3p", "abc", 0x352441c2));
    // The emulator's own folders are under HOME, which holds nothing else.
    qputenv("HOME", QFile::encodeName(home.path()));

    AuditRequest request(nullptr, zendrix::startRequest, answerLimit, stopGrace);
    Told told;
    told.listen(request);
    request.ask(
        AdapterRoute{QString::fromUtf8(ZENDRIX_MAME_ADAPTER), realEmulator, u"ZENDRIX_MAME"_s},
        roms, {{machine}, {"pong", "nosuchgame"}});
    QVERIFY(request.isAsking());
    told.waitUntilDone(request);
    QCOMPARE(told.done, 1);
    QCOMPARE(told.verdicts.value(machine), verdict);
    QCOMPARE(told.verdicts.value("pong"), u"Ready"_s);
    QCOMPARE(told.verdicts.size(), machine == "pong" || machine == "nosuchgame" ? 2 : 3);
}

// An adapter that answers the first batch, then is silent for 10 s, far longer than the limit
// given and a third of the request's own, before it would answer the rest: once the limit given
// has passed in silence, the names owed are "Not checked" and the request is over; the adapter is
// ended.
void AuditRequestTest::silentAdapterLeavesNotChecked()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString adapter = writeAdapter(
        folder, u"read first\necho \"$first\tReady\"\n/bin/sleep 10\n"
                "while read -r name; do [ -n \"$name\" ] && echo \"$name\tReady\"; done"_s);
    AuditRequest request(nullptr, zendrix::startRequest, std::chrono::milliseconds(300), stopGrace);
    Told told;
    told.listen(request);
    request.ask(AdapterRoute{adapter, {}, u"ZENDRIX_MAME"_s}, folder.path(),
                {{"pong"}, {"galaga", "dkong"}});
    told.waitUntilDone(request);
    QCOMPARE(told.done, 1);
    QCOMPARE(told.verdicts.value("pong"), u"Ready"_s);
    QCOMPARE(told.verdicts.value("galaga"), u"Not checked: the emulator did not answer"_s);
    QCOMPARE(told.verdicts.value("dkong"), u"Not checked: the emulator did not answer"_s);
    QVERIFY(!request.isAsking());
}

void AuditRequestTest::limitCountsFromLastVerdict_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("verdict");
    // One verdict every 100 ms, 2.4 s in all: four times the limit.
    QTest::newRow("a verdict every 100 ms") << u"while IFS= read -r name; do\n"
                                               "    [ -z \"$name\" ] && continue\n"
                                               "    sleep 0.1\n"
                                               "    printf '%s\\tReady\\n' \"$name\"\n"
                                               "done"_s
                                            << u"Ready"_s;
    // A line that is no verdict every 100 ms, for 10 s (a third of the request's own limit), and
    // only then the verdicts: the lines do not keep the audit, which the limit given ends first.
    QTest::newRow("other lines every 100 ms")
        << u"n=0\n"
           "while [ $n -lt 100 ]; do\n"
           "    sleep 0.1\n"
           "    echo working\n"
           "    n=$((n + 1))\n"
           "done\n"
           "while IFS= read -r name; do\n"
           "    [ -n \"$name\" ] && printf '%s\\tReady\\n' \"$name\"\n"
           "done"_s
        << u"Not checked: the emulator did not answer"_s;
}

// An adapter slower in all than the request's limit, but never silent for as long: every name
// gets its verdict; one that writes as often but gives no verdict is given up.
void AuditRequestTest::limitCountsFromLastVerdict()
{
    QFETCH(QString, script);
    QFETCH(QString, verdict);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString adapter = writeAdapter(folder, script);
    AuditRequest request(nullptr, zendrix::startRequest, std::chrono::milliseconds(600),
                         std::chrono::milliseconds(100));
    Told told;
    told.listen(request);
    QList<QByteArray> names;
    for (int index = 0; index < 24; ++index)
        names.append("set" + QByteArray::number(index));
    request.ask(AdapterRoute{adapter, {}, u"ZENDRIX_MAME"_s}, folder.path(),
                {names.first(2), names.sliced(2)});
    told.waitUntilDone(request);
    QCOMPARE(told.done, 1);
    QCOMPARE(told.verdicts.size(), names.size());
    for (const QByteArray& name : names)
        QCOMPARE(told.verdicts.value(name), verdict);
    // Told of every name, the request closes the adapter's input and ends with it.
    QVERIFY(zendrix::testing::waitUntil([&] { return !request.isAsking(); }));
}

void AuditRequestTest::endedAdapterIsCollected_data()
{
    QTest::addColumn<QString>("onTermination");
    QTest::addColumn<int>("graceMs");
    QTest::addColumn<bool>("told");
    QTest::newRow("ends on a termination") << u"echo > \"$0.told\"; exit 0"_s << deadlineMs << true;
    // It would tell 2 s later: the grace given ends it first, as the request's own (5 s) would not.
    QTest::newRow("ignores it") << u"/bin/sleep 2; echo > \"$0.told\""_s << 100 << false;
}

// Once the request has gone, its adapter is sent a termination, and killed only once the grace
// has passed; either way it is collected, though the request is gone. The adapter ignores the end
// of its input.
void AuditRequestTest::endedAdapterIsCollected()
{
    QFETCH(QString, onTermination);
    QFETCH(int, graceMs);
    QFETCH(bool, told);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString adapter =
        writeAdapter(folder, u"trap '%1' TERM\necho $$ > \"$0.part\" && mv \"$0.part\" \"$0.id\"\n"
                             "while :; do sleep 1 & wait $!; done"_s.arg(onTermination));
    auto request =
        std::make_unique<AuditRequest>(nullptr, zendrix::startRequest, zendrix::auditAnswerLimit,
                                       std::chrono::milliseconds(graceMs));
    request->ask(AdapterRoute{adapter, {}, u"ZENDRIX_MAME"_s}, folder.path(), {{"pong"}});
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(adapter + u".id"_s); }, deadlineMs));
    QFile idFile(adapter + u".id"_s);
    QVERIFY(idFile.open(QIODevice::ReadOnly));
    const qint64 id = idFile.readAll().trimmed().toLongLong();
    QVERIFY(id > 0);
    request.reset();
    QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(u"/proc/%1"_s.arg(id)); }, deadlineMs));
    QCOMPARE(QFile::exists(adapter + u".told"_s), told);
}

// What the adapter is given: one name a line, each batch ended by an empty line; a name that
// reads as an option, or holds a newline, never; one with spaces as it is.
void AuditRequestTest::namesNeverReadAsOptions()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString given = folder.filePath(u"given"_s);
    const QString adapter =
        writeAdapter(folder, u"printf '%s\\n' \"$@\" > \"$0.args\"\n"
                             "while IFS= read -r name; do printf '%s\\n' \"$name\" >> \"$0.input\";"
                             " [ -n \"$name\" ] && printf '%s\\tReady\\n' \"$name\"; done"_s);
    AuditRequest request(nullptr, zendrix::startRequest, answerLimit, stopGrace);
    Told told;
    told.listen(request);
    request.ask(AdapterRoute{adapter, {}, u"ZENDRIX_MAME"_s}, folder.path(),
                {{"-listxml", "pong", "two\nlines"}, {"my game", "-createconfig"}});
    told.waitUntilDone(request);
    QCOMPARE(told.done, 1);
    QCOMPARE(told.verdicts.keys().size(), 2);
    QFile input(adapter + u".input"_s);
    QVERIFY(input.open(QIODevice::ReadOnly));
    QCOMPARE(input.readAll(), QByteArray("pong\n\nmy game\n\n"));
    QFile arguments(adapter + u".args"_s);
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(arguments.readAll(), QByteArray("--audit\n"));
}

void AuditRequestTest::cacheRoundTrip()
{
    const QString folder = u"/roms/e\u0301t\u00e9 \u0644\u0639\u0628"_s;
    CachedVerdicts verdicts;
    verdicts.insert("pong.zip", {{22, 1'700'000'000'123'456'789}, u"Ready"_s});
    verdicts.insert("na\xcc\x88me\nwith newline.zip", {{0, -5},
                                                       u"Unknown: the emulator knows "
                                                       "no such game."_s});
    const QByteArray bytes = zendrix::formatAuditCache("key", folder, verdicts);
    QCOMPARE(zendrix::parseAuditCache(bytes, "key", folder).value_or(CachedVerdicts()), verdicts);
    const std::optional<CachedVerdicts> none = zendrix::parseAuditCache(
        zendrix::formatAuditCache("key", folder, CachedVerdicts()), "key", folder);
    QVERIFY(none.has_value());
    QVERIFY(none->isEmpty());
}

// The files come back in the order they were written, each verdict's text held once.
void AuditRequestTest::cacheKeepsListOrder()
{
    const QList<CachedFile> files{
        {"zwackery.zip", {{3, 30}, u"Ready"_s}},
        {"pong.zip", {{1, 10}, u"Unknown: the emulator knows no such game."_s}},
        {"dkong.zip", {{2, 20}, u"Ready"_s}},
        {"\xd9\x84\xd8\xb9\xd8\xa8.zip", {{4, -40}, u"Ready"_s}},
    };
    const std::optional<KeptVerdicts> kept = zendrix::parseKeptVerdicts(
        zendrix::formatAuditCache("key", u"/roms"_s, files), "key", u"/roms"_s);
    QVERIFY(kept.has_value());
    QCOMPARE(kept->size(), 4);
    QCOMPARE(kept->file(0).name, "zwackery.zip");
    QCOMPARE(kept->file(1).name, "pong.zip");
    QCOMPARE(kept->file(2).name, "dkong.zip");
    QCOMPARE(kept->file(3).name, "\xd9\x84\xd8\xb9\xd8\xa8.zip");
    QCOMPARE(kept->file(3).stamp, (FileStamp{4, -40}));
    QCOMPARE(kept->verdictOf(kept->file(1)), u"Unknown: the emulator knows no such game."_s);
    QCOMPARE(kept->verdicts(),
             (QList<QString>{u"Ready"_s, u"Unknown: the emulator knows no such game."_s}));
}

void AuditRequestTest::keptFilesFoundInAnyOrder_data()
{
    QTest::addColumn<QByteArrayList>("asked");
    // Where each is kept, -1 for none.
    QTest::addColumn<QList<qsizetype>>("found");
    QTest::newRow("in the order kept")
        << QByteArrayList{"a", "b", "c", "d"} << QList<qsizetype>{0, 1, 2, 3};
    QTest::newRow("a file added") << QByteArrayList{"a", "ab", "b", "c", "d"}
                                  << QList<qsizetype>{0, -1, 1, 2, 3};
    QTest::newRow("a file gone") << QByteArrayList{"a", "c", "d"} << QList<qsizetype>{0, 2, 3};
    QTest::newRow("the first gone, a last added")
        << QByteArrayList{"b", "c", "d", "e"} << QList<qsizetype>{1, 2, 3, -1};
    QTest::newRow("backwards") << QByteArrayList{"d", "c", "b", "a"}
                               << QList<qsizetype>{3, 2, 1, 0};
    QTest::newRow("asked twice") << QByteArrayList{"b", "b", "a", "a"}
                                 << QList<qsizetype>{1, 1, 0, 0};
    QTest::newRow("a name that starts a kept one")
        << QByteArrayList{"a", "bb", "b"} << QList<qsizetype>{0, -1, 1};
}

// The kept files are found whatever the order they are asked in.
void AuditRequestTest::keptFilesFoundInAnyOrder()
{
    QFETCH(QByteArrayList, asked);
    QFETCH(QList<qsizetype>, found);
    QList<CachedFile> files;
    for (const QByteArray name : {"a", "b", "c", "d"})
        files.append({name + ".zip", {{1, 2}, u"Ready"_s}});
    const std::optional<KeptVerdicts> kept = zendrix::parseKeptVerdicts(
        zendrix::formatAuditCache("key", u"/roms"_s, files), "key", u"/roms"_s);
    QVERIFY(kept.has_value());
    zendrix::KeptFileFinder finder(*kept);
    QList<qsizetype> places;
    for (const QByteArray& name : asked)
        places.append(finder.find(name + ".zip"));
    QCOMPARE(places, found);
}

void AuditRequestTest::foreignOrDamagedCacheIsNone_data()
{
    CachedVerdicts verdicts;
    verdicts.insert("pong.zip", {{22, 7}, u"Ready"_s});
    verdicts.insert("dkong.zip", {{4096, 8}, u"Incomplete: 1 file the game needs is missing"_s});
    const QByteArray good = zendrix::formatAuditCache("key", u"/roms"_s, verdicts);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("folder");
    QTest::newRow("another emulator") << good << QByteArray("other") << u"/roms"_s;
    QTest::newRow("another folder") << good << QByteArray("key") << u"/roms2"_s;
    QTest::newRow("another version")
        << QByteArray(good).replace("cache 2\n", "cache 1\n") << QByteArray("key") << u"/roms"_s;
    QTest::newRow("cut") << good.first(good.size() - 3) << QByteArray("key") << u"/roms"_s;
    QByteArray flipped = good;
    flipped[flipped.size() - 10] = char(flipped[flipped.size() - 10] ^ 0x55);
    QTest::newRow("a byte changed") << flipped << QByteArray("key") << u"/roms"_s;
    QTest::newRow("empty") << QByteArray() << QByteArray("key") << u"/roms"_s;
    QTest::newRow("junk") << QByteArray("zendrix audit cache 2\n999999:") << QByteArray("key")
                          << u"/roms"_s;
}

void AuditRequestTest::foreignOrDamagedCacheIsNone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, key);
    QFETCH(QString, folder);
    QVERIFY(!zendrix::parseAuditCache(bytes, key, folder).has_value());
}

// Written in a folder it makes, read back; a damaged file there is no cache, and is replaced.
void AuditRequestTest::cacheIsWrittenWhole()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString cache = home.filePath(u"cache/zendrix"_s);
    CachedVerdicts verdicts;
    verdicts.insert("pong.zip", {{22, 7}, u"Ready"_s});
    QVERIFY(zendrix::writeAuditCache(cache, "key", u"/roms"_s, verdicts));
    QCOMPARE(zendrix::readAuditCache(cache, "key", u"/roms"_s), verdicts);
    QCOMPARE(QDir(cache).entryList(QDir::Files).size(), 1);
    const QString file = zendrix::auditCacheFile(cache, "key", u"/roms"_s);
    writeFile(file, "zendrix audit cache 2\n3:key6:/roms\x78\x9c garbage");
    QCOMPARE(zendrix::readAuditCache(cache, "key", u"/roms"_s), CachedVerdicts());
    QVERIFY(zendrix::writeAuditCache(cache, "key", u"/roms"_s, verdicts));
    QCOMPARE(zendrix::readAuditCache(cache, "key", u"/roms"_s), verdicts);
    QCOMPARE(QDir(cache).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

QTEST_GUILESS_MAIN(AuditRequestTest)
#include "tst_audit_request.moc"
