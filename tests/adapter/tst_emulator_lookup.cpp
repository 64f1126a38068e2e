// SPDX-License-Identifier: GPL-3.0-or-later
// Which emulator the adapter starts, asked of real files in a temporary folder: the variable's,
// else the first usable mame on PATH, else the fallback; never the adapter itself.

#include "adapter/system/emulator_lookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using zendrix::adapter::EmulatorLookup;
using zendrix::adapter::EmulatorSearch;

// Runs findEmulator on real files, one data row for each situation. initTestCase builds the folder
// tree once, findsTheEmulator_data describes searches in it with "@" for its root, and
// findsTheEmulator puts in the real root, searches and compares the path, the message and the
// flag. The rows share the tree and the process's current folder and change neither, so they can
// run in any order or alone.
class EmulatorLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void findsTheEmulator_data();
    void findsTheEmulator();

private:
    // Deletes the tree when the test object goes, which is after cleanupTestCase has left it.
    QTemporaryDir m_root;
    // Must be read before the current folder is changed, since cleanupTestCase goes back to it.
    QString m_previousFolder;
};

namespace {

void writeFile(const QString& path, bool executable)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Sets the exact mode, 0500 or 0400, whatever the umask gave the new file.
    QVERIFY(
        file.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner));
}

} // namespace

// self stands for the adapter; the folders hold a mame each: bin/ and other/ a usable one,
// plain/ one that may not run, folder/ a folder by that name, self/ a link to the adapter,
// current/ (the current folder) one; fallback/mame is the build's fallback.
void EmulatorLookupTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    const QDir root(m_root.path());
    writeFile(root.filePath(u"zendrix-mame"_s), true);
    for (const QString& folder : {u"bin"_s, u"other"_s, u"current"_s, u"fallback"_s})
        writeFile(root.filePath(folder + u"/mame"_s), true);
    writeFile(root.filePath(u"plain/mame"_s), false);
    // A folder usually has execute bits too, so a permission check alone would take this one for a
    // program.
    QVERIFY(root.mkpath(u"folder/mame"_s));
    QVERIFY(root.mkpath(u"self"_s));
    // The link's own name is mame, so only following it shows that it is the adapter.
    QVERIFY(QFile::link(root.filePath(u"zendrix-mame"_s), root.filePath(u"self/mame"_s)));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.filePath(u"current"_s)));
}

void EmulatorLookupTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
}

void EmulatorLookupTest::findsTheEmulator_data()
{
    // Paths below the temporary folder, "@" standing for it; an override that is null is unset.
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("emulator");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("cannotStart");

    // As an override this null string means unset; as an expected value it means empty.
    const QString none;
    const QString fallback = u"@/fallback/mame"_s;
    QTest::newRow("the variable's, before PATH")
        << u"@/other/mame"_s << u"@/bin"_s << fallback << u"@/other/mame"_s << none << false;
    // The path comes back as it was written, with its ".." kept.
    QTest::newRow("the variable's, of any name")
        << u"@/bin/../other/mame"_s << u"@/bin"_s << fallback << u"@/bin/../other/mame"_s << none
        << false;
    // bin/ holds a usable mame, yet a set variable is final: the search doesn't go on to PATH.
    QTest::newRow("the variable naming nothing")
        << u"@/gone/mame"_s << u"@/bin"_s << fallback << none
        << u"ZENDRIX_MAME is set to @/gone/mame, which does not exist"_s << false;
    // bin/mame is a file, so the system fails with "not a directory" here, and the message is
    // still the one for a missing file.
    QTest::newRow("the variable naming a path through a file")
        << u"@/bin/mame/mame"_s << u"@/bin"_s << fallback << none
        << u"ZENDRIX_MAME is set to @/bin/mame/mame, which does not exist"_s << false;
    QTest::newRow("the variable naming the adapter, through a link")
        << u"@/self/mame"_s << u"@/bin"_s << fallback << none
        << u"ZENDRIX_MAME names this adapter itself, not the emulator"_s << false;
    // Unlike the rows above, the path is returned along with the problem, and cannotStart is set.
    QTest::newRow("the variable naming a folder")
        << u"@/folder/mame"_s << u"@/bin"_s << fallback << u"@/folder/mame"_s << u"Is a directory"_s
        << true;
    QTest::newRow("the variable naming a file that may not run")
        << u"@/plain/mame"_s << u"@/bin"_s << fallback << u"@/plain/mame"_s
        << u"Permission denied"_s << true;
    // The first four entries are passed over for four different reasons; bin/ then wins over
    // other/ by order alone.
    QTest::newRow("the first usable mame on PATH")
        << none << u"@/gone:@/plain:@/folder:@/self:@/bin:@/other"_s << fallback << u"@/bin/mame"_s
        << none << false;
    // "@/plain::@/bin" has three entries; the middle one is empty and finds current/mame before
    // bin/ is reached.
    QTest::newRow("an empty entry of PATH is the current folder")
        << none << u"@/plain::@/bin"_s << fallback << u"./mame"_s << none << false;
    QTest::newRow("none on PATH: the fallback")
        << none << u"@/plain:@/self"_s << fallback << fallback << none << false;
    // An empty PATH has no entries at all: taken as one empty entry, it would find ./mame, which
    // exists here.
    QTest::newRow("no PATH: the fallback")
        << none << QString() << fallback << fallback << none << false;
    QTest::newRow("none anywhere")
        << none << u"@/plain"_s << u"@/gone/mame"_s << none
        << u"there is no mame on PATH apart from zendrix-mame itself, and no @/gone/mame"_s
        << false;
    QTest::newRow("a fallback that is the adapter")
        << none << u"@/plain"_s << u"@/self/mame"_s << none
        << u"there is no mame on PATH apart from zendrix-mame itself, and no @/self/mame"_s
        << false;
}

void EmulatorLookupTest::findsTheEmulator()
{
    QFETCH(QString, override);
    QFETCH(QString, path);
    QFETCH(QString, fallback);
    QFETCH(QString, emulator);
    QFETCH(QString, problem);
    QFETCH(bool, cannotStart);
    // Takes a copy because replace changes the string in place. Expected messages go through it
    // too, as they quote paths.
    const auto here = [this](QString text) {
        return text.replace(u'@', m_root.path()).toStdString();
    };
    EmulatorSearch search;
    // An unset variable leaves overridePath at its default instead of making it an empty string.
    if (!override.isNull())
        search.overridePath = here(override);
    search.searchPath = here(path);
    search.self = here(u"@/zendrix-mame"_s);
    search.fallback = here(fallback);

    const EmulatorLookup lookup = zendrix::adapter::findEmulator(search);
    QCOMPARE(QString::fromStdString(lookup.emulatorPath), QString::fromStdString(here(emulator)));
    QCOMPARE(QString::fromStdString(lookup.problem), QString::fromStdString(here(problem)));
    QCOMPARE(lookup.cannotStart, cannotStart);
}

QTEST_GUILESS_MAIN(EmulatorLookupTest)
#include "tst_emulator_lookup.moc"
