// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/adapter_route.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using zendrix::AdapterRoute;
using zendrix::adapterRoute;

// Checks which program adapterRoute() chooses to ask, on real files and links in a temporary
// folder. initTestCase() builds the tree once, before the first row runs. route_data() names files
// by paths relative to that tree, an empty string standing for no path, and route() puts the
// folder's path in front of both the input and the expected result. The rows share the one tree
// and route() writes nothing to it, so they can run in any order or alone.
class AdapterRouteTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void route_data();
    void route();

private:
    QTemporaryDir m_folder;
};

// An installed adapter, a real mame beside other programs, and links to both; the adapter is
// asked only when it is an executable file.
void AdapterRouteTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    for (const QString& name : {u"bin/zendrix-mame"_s, u"games/mame"_s, u"games/mame64"_s}) {
        // QFile::open() makes no folders, so the parent comes first. mkpath() also succeeds when
        // the folder is there already, as it is for games/mame64 after games/mame.
        QVERIFY(QDir(m_folder.path()).mkpath(QFileInfo(m_folder.filePath(name)).path()));
        QFile file(m_folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A newly created file has no execute bit. Without this step bin/zendrix-mame would not
        // count as an installed adapter.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QVERIFY(QDir(m_folder.path()).mkpath(u"links"_s));
    QVERIFY(
        QFile::link(m_folder.filePath(u"bin/zendrix-mame"_s), m_folder.filePath(u"links/mame"_s)));
    // QFile::link() makes a symbolic link on Unix, so the hard link needs the POSIX call, which
    // takes encoded file names and returns 0 on success.
    QCOMPARE(::link(QFile::encodeName(m_folder.filePath(u"bin/zendrix-mame"_s)).constData(),
                    QFile::encodeName(m_folder.filePath(u"links/mame64"_s)).constData()),
             0);
    // The reverse of links/mame: here the link has the adapter's name and its target is the
    // emulator.
    QVERIFY(QFile::link(m_folder.filePath(u"games/mame"_s),
                        m_folder.filePath(u"links/zendrix-mame"_s)));
}

void AdapterRouteTest::route_data()
{
    QTest::addColumn<QString>("picked");
    // The folder of the adapters beside the front-end; empty for none.
    QTest::addColumn<QString>("adapters");
    QTest::addColumn<bool>("routed");
    QTest::addColumn<QString>("adapter");
    // Empty on a routed row when the picked file is itself the one to ask, so no separate emulator
    // is handed over.
    QTest::addColumn<QString>("emulator");

    const QString bin = u"bin"_s;
    QTest::newRow("mame, through the installed adapter")
        << u"games/mame"_s << bin << true << u"bin/zendrix-mame"_s << u"games/mame"_s;
    QTest::newRow("mame64, likewise")
        << u"games/mame64"_s << bin << true << u"bin/zendrix-mame"_s << u"games/mame64"_s;
    QTest::newRow("mame with no adapter installed")
        << u"games/mame"_s << QString() << false << QString() << QString();
    // The folder exists and holds executables, but none named zendrix-mame.
    QTest::newRow("mame, the folder of adapters holding none")
        << u"games/mame"_s << u"games"_s << false << QString() << QString();
    QTest::newRow("the adapter picked")
        << u"bin/zendrix-mame"_s << bin << true << u"bin/zendrix-mame"_s << QString();
    QTest::newRow("an adapter picked with none installed")
        << u"bin/zendrix-mame"_s << QString() << true << u"bin/zendrix-mame"_s << QString();
    QTest::newRow("a file named zendrix-mame counts as the adapter")
        << u"links/zendrix-mame"_s << bin << true << u"links/zendrix-mame"_s << QString();
    QTest::newRow("a mame that links to the installed adapter is asked itself")
        << u"links/mame"_s << bin << true << u"links/mame"_s << QString();
    QTest::newRow("a mame64 that is a hard link to it, likewise")
        << u"links/mame64"_s << bin << true << u"links/mame64"_s << QString();
    QTest::newRow("a mame that no longer exists is still handed over")
        << u"gone/mame"_s << bin << true << u"bin/zendrix-mame"_s << u"gone/mame"_s;
    // Near misses of the accepted names: a longer or shorter name, another letter case, a suffix.
    // None of these files exists, but that alone does not stop a route, as the gone/mame row
    // shows.
    for (const QString& name : {u"zmame"_s, u"MAME"_s, u"mame.exe"_s, u"mame-0.251"_s, u"mame32"_s,
                                u"zendrix"_s, u"zendrix-mame.sh"_s}) {
        QTest::addRow("%s is no emulator of the adapter's", qPrintable(name))
            << u"games/"_s + name << bin << false << QString() << QString();
    }
}

void AdapterRouteTest::route()
{
    QFETCH(QString, picked);
    QFETCH(QString, adapters);
    QFETCH(bool, routed);
    QFETCH(QString, adapter);
    QFETCH(QString, emulator);
    const QString root = m_folder.path() + u'/';
    // An empty adapters value must stay empty. With root in front it would name the temporary
    // folder itself, not the lack of one.
    const std::optional<AdapterRoute> route =
        adapterRoute(root + picked, adapters.isEmpty() ? QString() : root + adapters);
    QCOMPARE(route.has_value(), routed);
    // The comparison above has already settled that no route was expected, and an empty optional
    // must not be dereferenced below.
    if (!route)
        return;
    QCOMPARE(route->adapter, root + adapter);
    QCOMPARE(route->emulator, emulator.isEmpty() ? QString() : root + emulator);
    QCOMPARE(route->emulatorVariable, u"ZENDRIX_MAME"_s);
}

QTEST_GUILESS_MAIN(AdapterRouteTest)
#include "tst_adapter_route.moc"
