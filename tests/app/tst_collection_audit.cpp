// SPDX-License-Identifier: GPL-3.0-or-later
// A collection of the size people keep, audited through the window by the real adapter and
// Debian's emulator: 20,000 archives named after the emulator's machines (empty, junk, a ZIP of
// one wrong file, an empty ZIP). Every row gets its verdict, none "Not checked", all of them are
// kept, and a second window shows them without asking.

#include "app/main_window.h"
#include "app/rom_audit.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "machines/caches.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/row_roles.h"
#include "tests/support/settling.h"
#include "tests/support/stored_zip.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using zendrix::FileList;
using zendrix::MainWindow;
using zendrix::handoff::Verdict;
using zendrix::testing::writeFile;

namespace {

const QString realEmulator = u"/usr/games/mame"_s;
constexpr qsizetype collectionSize = 20000;
// Generous: an adapter that answers a batch only when its emulator call ends takes half a
// minute a call on a machine at rest.
constexpr std::chrono::minutes collectionDeadline(12);
constexpr std::chrono::minutes collectionSilence(5);

// The archive's bytes by its place in the collection: an eighth empty, an eighth junk, which
// the adapter tells unreadable itself, and the rest for the emulator to check: a ZIP of one file
// that no set holds, or an empty ZIP (its end record alone).
QByteArray archiveBytes(qsizetype index)
{
    switch (index % 8) {
    case 0:
        return {};
    case 1:
        return "not an archive at all\n"_ba;
    case 2:
    case 3:
    case 4:
        return zendrix::testing::storedZip("wrong.bin", "wrong", 0x27c59d1a);
    default:
        return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    }
}

} // namespace

class CollectionAuditTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRowGetsItsVerdictAndIsKept();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    // A window on the collection, the real emulator picked; counts the audits it starts.
    void openAndPick();
    // Every row's verdict, by the file's name; fails on a row without one.
    void verifyEveryRowTold();

    QWidget m_standIns;
    QTemporaryDir m_folder;
    QString m_roms;
    QString m_cache;
    QStringList m_archives;
    zendrix::testing::RecordingServices m_recorded;
    std::shared_ptr<std::atomic<int>> m_audits = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<MainWindow> m_window;
};

void CollectionAuditTest::initTestCase()
{
    if (!QFile::exists(realEmulator))
        QSKIP("Debian's mame is not installed");
    QApplication::setApplicationName(u"Zendrix"_s);
    qunsetenv("ZENDRIX_MAME");
    QVERIFY(m_folder.isValid());
    QProcess listing;
    listing.start(realEmulator, {u"-listfull"_s});
    QVERIFY(listing.waitForFinished(int(std::chrono::milliseconds(collectionDeadline).count())));
    const QList<QByteArray> lines = listing.readAllStandardOutput().split('\n');
    m_roms = m_folder.filePath(u"roms"_s);
    QVERIFY(QDir().mkpath(m_roms));
    // Past the heading, the machines in the emulator's order.
    for (qsizetype line = 1; line < lines.size() && m_archives.size() < collectionSize; ++line) {
        const QByteArray machine = lines[line].split(' ').front();
        if (machine.isEmpty())
            continue;
        const QString name = QString::fromLatin1(machine) + u".zip"_s;
        writeFile(QDir(m_roms).filePath(name), archiveBytes(m_archives.size()));
        m_archives.append(name);
    }
    QCOMPARE(m_archives.size(), collectionSize);
    const QString adapters = m_folder.filePath(u"adapters"_s);
    QVERIFY(QDir().mkpath(adapters));
    QVERIFY(QFile::link(QString::fromUtf8(ZENDRIX_MAME_ADAPTER), adapters + u"/zendrix-mame"_s));
    QVERIFY(QDir().mkpath(m_folder.filePath(u"emulator"_s)));
    QVERIFY(QFile::link(realEmulator, m_folder.filePath(u"emulator/mame"_s)));
    m_cache = m_folder.filePath(u"cache/zendrix"_s);
    QVERIFY(QDir::setCurrent(m_roms));
}

void CollectionAuditTest::openAndPick()
{
    m_recorded = {};
    zendrix::PlatformServices services = m_recorded.services();
    services.adapter = m_folder.filePath(u"adapters"_s);
    services.auditCache = m_cache;
    services.auditSilenceLimit = collectionSilence;
    services.auditKeepLimit = collectionDeadline;
    services.startRequest = [audits = m_audits](const zendrix::RequestStart& start,
                                                QObject* parent) {
        if (start.arguments.contains(u"--audit"_s))
            ++*audits;
        return zendrix::startRequest(start, parent);
    };
    m_window = std::make_unique<MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    zendrix::testing::openFolder(find<zendrix::DirectoryList>(u"mamedir"_s),
                                 m_folder.filePath(u"emulator"_s));
    zendrix::testing::clickFile(find<FileList>(u"mameexec"_s), u"mame"_s);
    const int deadline = int(std::chrono::milliseconds(collectionDeadline).count());
    QVERIFY(QTest::qWaitFor([&] { return m_window->isSettled() && m_window->romAudit()->isDone(); },
                            deadline));
}

void CollectionAuditTest::verifyEveryRowTold()
{
    const QAbstractItemModel* rows = find<FileList>(u"filebrowser"_s)->model();
    QCOMPARE(rows->rowCount(), collectionSize);
    int toldRows = 0;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        // Told of by the audit, neither Checking nor Not checked.
        const std::optional<zendrix::MachineVerdict> verdict = zendrix::testing::verdictOf(index);
        const bool told =
            verdict && std::ranges::any_of(QList<Verdict>{Verdict::Ready, Verdict::Incomplete,
                                                          Verdict::Unreadable, Verdict::Unknown},
                                           [&](Verdict kind) { return verdict->verdict == kind; });
        if (!told)
            QFAIL(qPrintable(index.data().toString() + u": "_s +
                             (verdict ? verdict->text : u"no verdict"_s)));
        ++toldRows;
    }
    QCOMPARE(toldRows, collectionSize);
}

void CollectionAuditTest::everyRowGetsItsVerdictAndIsKept()
{
    openAndPick();
    QVERIFY(*m_audits >= 1);
    verifyEveryRowTold();
    m_window.reset();

    const zendrix::AdapterRoute route{m_folder.filePath(u"adapters/zendrix-mame"_s),
                                      m_folder.filePath(u"emulator/mame"_s), u"ZENDRIX_MAME"_s};
    const zendrix::CachedVerdicts kept =
        zendrix::readAuditCache(m_cache, zendrix::emulatorKey(route), m_roms);
    QCOMPARE(kept.size(), collectionSize);
    for (const QString& archive : std::as_const(m_archives))
        QVERIFY2(kept.contains(archive.toLatin1()), qPrintable(archive));

    // The second window asks nothing.
    *m_audits = 0;
    openAndPick();
    verifyEveryRowTold();
    QCOMPARE(int(*m_audits), 0);
}

QTEST_MAIN(CollectionAuditTest)
#include "tst_collection_audit.moc"
