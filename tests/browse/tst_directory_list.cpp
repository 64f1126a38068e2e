// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/directory_list.h"
#include "names/name_codec.h"

#include "folder_fixture.h"
#include "tests/support/deadline.h"
#include "tests/support/held_reading.h"
#include "tests/support/settling.h"
#include "tests/support/window_probes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zendrix;
using namespace zendrix::test;

namespace {

using zendrix::testing::HeldReading;
using zendrix::testing::PaintCounter;
using zendrix::testing::waitUntilSettled;

// The rows a directory list shows for `path` above its subfolders: the root, then one row per
// folder name.
QStringList chainOf(const QString& path)
{
    // The split drops the empty piece before the leading slash, so the root is put in by hand:
    // "/tmp/x" gives "/", "tmp", "x", and "/" alone gives one row. The tests also use the size of
    // this chain as the row number of the first subfolder.
    QStringList chain = {u"/"_s};
    chain += path.split(u'/', Qt::SkipEmptyParts);
    return chain;
}

// Reads the depth from the model, not from the painted indent. The list is flat: the rows are
// children of the invalid root index, and their nesting is known from this role.
QList<int> depthsOf(const DirectoryList& folders)
{
    QList<int> depths;
    for (int row = 0; row < folders.model()->rowCount(); ++row)
        depths.append(folders.model()->index(row, 0).data(DirectoryList::DepthRole).toInt());
    return depths;
}

// Searches from the bottom, so a row of the test's own folders wins over an ancestor in the
// temporary folder's path that happens to have the same name. Gives -1 when there is no such row.
int rowNamed(const DirectoryList& folders, const QString& name)
{
    return int(rowTexts(&folders).lastIndexOf(name));
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each of them and
// each of their data rows, so no test sees folders another one made. A slot ending in _data fills
// the table for the slot of the same name.
class DirectoryListTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsAncestorsThenSubfoldersInOrder();
    void listsOnlyVisibleFolders_data();
    void listsOnlyVisibleFolders();
    void onlyOpeningChangesThePath_data();
    void onlyOpeningChangesThePath();
    void openingAnAncestorGoesUp();
    void theChangeComesOnceTheFolderIsShown();
    void aHeldReadKeepsTheListUntilALaterOpenReplacesIt();
    void aListGoneBeforeItsReadEndsIsLeftAlone();
    void aHeldFolderOpenedAgainIsReadOnce();
    void theSamePathIsReadAgain_data();
    void theSamePathIsReadAgain();
    void openingTheShownFolderReadsItAgain_data();
    void openingTheShownFolderReadsItAgain();
    void opensAFolderWhoseNameIsNotValidUtf8();
    void showsControlCharactersOnOneLine();
    void showsAPathOf4000Characters();
    void unreadableFolderKeepsThePath_data();
    void unreadableFolderKeepsThePath();
    void aFolderGoneWhileShownLosesItsRow_data();
    void aFolderGoneWhileShownLosesItsRow();

private:
    // Taken when the test object is made, before a test has run, so cleanup() has a folder to go
    // back to that is not a temporary one.
    QString m_startFolder = QDir::currentPath();
    // Optional so that one test object can make a new folder for each test and destroy it at a
    // moment of its choosing.
    std::optional<TemporaryFolder> m_temporary;
};

void DirectoryListTest::init()
{
    m_temporary.emplace();
    // A failure here keeps Qt Test from running the test function, which would otherwise work on a
    // path that does not exist.
    QVERIFY(m_temporary->isValid());
}

void DirectoryListTest::cleanup()
{
    // Goes back before the temporary folder is destroyed, so that the process does not stand in a
    // folder that is being removed.
    QDir::setCurrent(m_startFolder);
    m_temporary.reset();
}

void DirectoryListTest::showsAncestorsThenSubfoldersInOrder()
{
    const QString path = m_temporary->filePath(u"roms/arcade"_s);
    // Made out of order on purpose. Compared character by character, "game10" would come before
    // "game2"; the list has to put the number 2 before the number 10.
    for (const QString& name : {u"game10"_s, u"game2"_s, u"Alpha"_s, u"beta"_s})
        makeFolder(path + u'/' + name);
    // A plain file beside the folders, which must not get a row.
    makeFile(path + u"/readme.txt"_s);
    QWidget window;
    DirectoryList folders(&window);

    QVERIFY(openPath(folders, path));

    const QStringList chain = chainOf(path);
    QCOMPARE(rowTexts(&folders),
             (chain + QStringList{u"Alpha"_s, u"beta"_s, u"game2"_s, u"game10"_s}));
    // Ancestors step down one level each and the four subfolders share the next level: with a
    // chain of 5 rows this is 0, 1, 2, 3, 4 and then 5 four times.
    QList<int> depths;
    for (int depth = 0; depth < chain.size(); ++depth)
        depths.append(depth);
    depths += QList<int>(4, int(chain.size()));
    QCOMPARE(depthsOf(folders), depths);
    QCOMPARE(folders.model()->index(0, 0).data(DirectoryList::PathRole).toString(), u"/"_s);
    // Rows count from 0, so the row after the chain is the first subfolder. Its text is the bare
    // name, while PathRole gives the whole path.
    QCOMPARE(folders.model()->index(int(chain.size()), 0).data(DirectoryList::PathRole).toString(),
             path + u"/Alpha"_s);
    // The highlight is on the opened folder itself, the last row of the chain, not on its first
    // subfolder.
    QCOMPARE(folders.currentIndex().row(), chain.size() - 1);
}

void DirectoryListTest::listsOnlyVisibleFolders_data()
{
    // The shared fixture has to supply the columns "entry", "name" and "isFolder", since the test
    // fetches them by those names.
    addEntryRows();
}

void DirectoryListTest::listsOnlyVisibleFolders()
{
    QFETCH(Entry, entry);
    QFETCH(QString, name);
    QFETCH(bool, isFolder);

    const QString path = m_temporary->filePath(u"listed"_s);
    // This folder has to be listed in each case, so a list that shows no subfolders at all cannot
    // pass for one that rightly left the entry out.
    makeFolder(path + u"/zzz-neighbour"_s);
    makeEntry(entry, path, name);
    QWidget window;
    DirectoryList folders(&window);

    QVERIFY(openPath(folders, path));

    // Which names are listed matters here, not their order.
    QStringList subfolders = rowTexts(&folders).mid(chainOf(path).size());
    subfolders.sort();
    // The expected names are not sorted here, so a name in the table has to sort before
    // "zzz-neighbour".
    QCOMPARE(subfolders,
             (isFolder ? QStringList{name, u"zzz-neighbour"_s} : QStringList{u"zzz-neighbour"_s}));
}

void DirectoryListTest::onlyOpeningChangesThePath_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("opens");

    QTest::newRow("single click") << u"click"_s << false;
    QTest::newRow("arrow key") << u"down"_s << false;
    QTest::newRow("double-click") << u"double-click"_s << true;
    QTest::newRow("Return") << u"return"_s << true;
    QTest::newRow("Enter on the keypad") << u"enter"_s << true;
}

void DirectoryListTest::onlyOpeningChangesThePath()
{
    QFETCH(QString, action);
    QFETCH(bool, opens);

    const QString path = m_temporary->path();
    makeFolder(path + u"/first"_s);
    makeFolder(path + u"/second"_s);
    QWidget window;
    // Large enough to bring the rows into view for the mouse events, which need a place on the
    // screen.
    window.resize(300, 600);
    DirectoryList folders(&window);
    folders.resize(300, 600);
    QVERIFY(openPath(folders, path));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Made after the first opening, so it counts just what the action causes.
    QSignalSpy changes(&folders, &DirectoryList::changed);
    const int first = rowNamed(folders, u"first"_s);

    if (action == u"click"_s) {
        clickRow(&folders, first);
    } else if (action == u"down"_s) {
        // The highlight starts on the opened folder, the last row of the chain, so one step down
        // lands on "first", the same row the click goes to.
        QTest::keyClick(&folders, Qt::Key_Down);
    } else if (action == u"double-click"_s) {
        doubleClickRow(&folders, first);
    } else {
        // Keys act on the current row, so "first" is made current beforehand. That alone must not
        // open it.
        folders.setCurrentIndex(folders.model()->index(first, 0));
        // Qt has two keys for this: Key_Return on the main block, and Key_Enter, which comes with
        // KeypadModifier from the keypad.
        QTest::keyClick(&folders, action == u"return"_s ? Qt::Key_Return : Qt::Key_Enter,
                        action == u"enter"_s ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QVERIFY(readingEnded(folders));

    QCOMPARE(folders.path(), opens ? path + u"/first"_s : path);
    QCOMPARE(changes.size(), opens ? 1 : 0);
    // Checked just for the actions that do not open, because opening replaces the rows and moves
    // the highlight.
    if (!opens)
        QCOMPARE(folders.currentIndex().row(), first);
}

void DirectoryListTest::openingAnAncestorGoesUp()
{
    const QString top = m_temporary->filePath(u"a"_s);
    makeFolder(top + u"/b/c"_s);
    makeFolder(top + u"/sibling"_s);
    QWidget window;
    DirectoryList folders(&window);
    QVERIFY(openPath(folders, top + u"/b/c"_s));

    // The row "a" is an ancestor here, two above the shown folder "c". Opening it must take "b"
    // and "c" out of the chain and list "b" again as a subfolder, beside "sibling".
    folders.setCurrentIndex(folders.model()->index(rowNamed(folders, u"a"_s), 0));
    QTest::keyClick(&folders, Qt::Key_Return);
    QVERIFY(readingEnded(folders));

    QCOMPARE(folders.path(), top);
    QCOMPARE(rowTexts(&folders), chainOf(top) << u"b"_s << u"sibling"_s);
}

void DirectoryListTest::theChangeComesOnceTheFolderIsShown()
{
    const QString target = m_temporary->filePath(u"target"_s);
    makeFolder(target + u"/inner"_s);
    QWidget window;
    DirectoryList folders(&window);
    QStringList seen;
    // Notes the path and the last row at the moment of the signal. A signal sent before either was
    // updated would leave an old value in the note, which a look after the fact would miss.
    connect(&folders, &DirectoryList::changed, &folders,
            [&] { seen.append(folders.path() + u'|' + rowTexts(&folders).last()); });

    // Called directly instead of through openPath(), which waits for the reading and would hide
    // the state in between.
    folders.setPath(target);
    // The folder is read off the window's thread: nothing is shown before the event loop runs.
    QCOMPARE(seen, QStringList());
    // Still empty, as no folder has been shown yet: the path follows what is shown, not what was
    // asked for.
    QCOMPARE(folders.path(), QString());
    QVERIFY(folders.isReading());
    QVERIFY(readingEnded(folders));

    QCOMPARE(seen, QStringList{target + u"|inner"_s});
}

void DirectoryListTest::aHeldReadKeepsTheListUntilALaterOpenReplacesIt()
{
    const QString shown = m_temporary->filePath(u"shown"_s);
    const QString slow = m_temporary->filePath(u"slow"_s);
    const QString later = m_temporary->filePath(u"later"_s);
    // Each folder gets a subfolder named after it, such as "inside-slow", so the last row tells
    // whose reading is on show.
    for (const QString& folder : {shown, slow, later})
        makeFolder(folder + u"/inside-"_s + QFileInfo(folder).fileName());
    // Declared before the list, so it is destroyed after it and the reader's sources do not go
    // before the reader.
    HeldReading held(slow);
    QWidget window;
    window.resize(300, 600);
    DirectoryList folders(&window);
    folders.resize(300, 600);
    // Set before the first opening, so that the later read of "slow" goes through the source that
    // holds it.
    folders.reader()->setSources(held.sources());
    QVERIFY(openPath(folders, shown));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList rows = rowTexts(&folders);
    QSignalSpy changes(&folders, &DirectoryList::changed);
    QSignalSpy failures(&folders, &DirectoryList::openFailed);

    folders.setPath(slow);
    // Without this wait the checks below could run before the read has begun, and would prove
    // nothing about a read under way.
    QVERIFY(held.waitUntilHeld());
    // While the read is held the list shows its folder, repaints and takes keys.
    PaintCounter paints(folders.viewport());
    folders.viewport()->update();
    QVERIFY(zendrix::testing::waitUntil([&] { return paints.count > 0; }));
    QTest::keyClick(&folders, Qt::Key_Down);
    // "shown" has one subfolder, so one step down from its own row reaches the last row.
    QCOMPARE(folders.currentIndex().row(), rows.size() - 1);
    QCOMPARE(folders.path(), shown);
    QCOMPARE(rowTexts(&folders), rows);
    QVERIFY(folders.isReading());

    // A later open replaces the held one, whose reading is dropped when it comes.
    QVERIFY(openPath(folders, later));
    QCOMPARE(folders.path(), later);
    // Released after "later" is shown, which makes the old reading arrive last. Were it taken by
    // order of arrival, it would overwrite the newer folder.
    held.release();
    QVERIFY(held.waitUntilReturned());
    // Once the replaced read has come back to the reader, whatever it brought has been dropped
    // or shown.
    QVERIFY(zendrix::testing::waitUntil([&] { return !folders.reader()->hasReadsOut(); }));
    QVERIFY(waitUntilSettled(*folders.reader()));

    QCOMPARE(folders.path(), later);
    QCOMPARE(rowTexts(&folders).last(), u"inside-later"_s);
    // One change, for "later". The replaced opening counts neither as a change nor, on the next
    // line, as a failure.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(failures.size(), 0);
    QVERIFY(!folders.isReading());
}

void DirectoryListTest::aListGoneBeforeItsReadEndsIsLeftAlone()
{
    const QString slow = m_temporary->filePath(u"slow"_s);
    makeFolder(slow);
    HeldReading held(slow);
    {
        // The list has the window as parent, yet both are on the stack. The list is declared
        // second and so destroyed first, which takes it off its parent before the window deletes
        // its children. The tests here rely on this order.
        QWidget window;
        DirectoryList folders(&window);
        folders.reader()->setSources(held.sources());
        folders.setPath(slow);
        QVERIFY(held.waitUntilHeld());
    }
    // The list is gone by now and its read is still held, so the reading ends with nobody to take
    // it.
    held.release();
    QVERIFY(held.waitUntilReturned());
    // The read was told to stop when its list went, and what it posted to the list is dropped.
    QCOMPARE(held.stoppedOnRelease(), 1);
    // Delivers what the read may have posted while this test still runs. An event that reached the
    // destroyed list would then fail here and not in a later test.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A share that stops answering: opened again and again, with another folder opened between, its
// folder is read once, on one thread, and the other folder opens beside it.
void DirectoryListTest::aHeldFolderOpenedAgainIsReadOnce()
{
    const QString hung = m_temporary->filePath(u"hung"_s);
    const QString other = m_temporary->filePath(u"other"_s);
    makeFolder(hung + u"/inside-hung"_s);
    makeFolder(other);
    HeldReading held(hung);
    QWidget window;
    DirectoryList folders(&window);
    folders.reader()->setSources(held.sources());
    folders.setPath(hung);
    QVERIFY(held.waitUntilHeld());

    // Has to succeed while the read of "hung" is still held, so one stuck folder must not block
    // the others.
    QVERIFY(openPath(folders, other));
    QCOMPARE(folders.path(), other);
    QSignalSpy changes(&folders, &DirectoryList::changed);
    // None of these calls waits. The first read is still held, so each one asks for a folder whose
    // reading is already under way.
    for (int open = 0; open < 3; ++open)
        folders.setPath(hung);
    held.release();
    QVERIFY(readingEnded(folders));

    // Four openings of "hung" in this test, one before "other" and three after it, and a single
    // read for them.
    QCOMPARE(held.started(), 1);
    QCOMPARE(folders.path(), hung);
    QCOMPARE(rowTexts(&folders).last(), u"inside-hung"_s);
    // The three repeated openings end in one change, not three, because they share one reading.
    QCOMPARE(changes.size(), 1);
}

void DirectoryListTest::theSamePathIsReadAgain_data()
{
    QTest::addColumn<QString>("spelling"); // how the folder's path is written, after its path

    QTest::newRow("as it is") << QString();
    QTest::newRow("trailing slash") << u"/"_s;
    QTest::newRow("dot") << u"/."_s;
    // This spelling goes through "child", which the test makes first so that the path exists.
    QTest::newRow("into a child and out") << u"/child/.."_s;
}

void DirectoryListTest::theSamePathIsReadAgain()
{
    QFETCH(QString, spelling);
    makeFolder(m_temporary->filePath(u"child"_s));
    QWidget window;
    DirectoryList folders(&window);
    QVERIFY(openPath(folders, m_temporary->path()));
    QSignalSpy changes(&folders, &DirectoryList::changed);
    // Made after the first reading, so it can be in the list at the end just if the folder was
    // read again and not taken as already shown.
    makeFolder(m_temporary->filePath(u"new"_s));

    QVERIFY(openPath(folders, m_temporary->path() + spelling));

    // Whatever the spelling, the path comes back in its plain form: with "/child/.." added it is
    // still the temporary folder's own path.
    QCOMPARE(folders.path(), m_temporary->path());
    QCOMPARE(rowTexts(&folders).mid(chainOf(m_temporary->path()).size()),
             (QStringList{u"child"_s, u"new"_s}));
    // The signal comes although the path is the same as before, since the rows may have changed.
    QCOMPARE(changes.size(), 1);
}

void DirectoryListTest::openingTheShownFolderReadsItAgain_data()
{
    QTest::addColumn<bool>("byDoubleClick"); // or by Enter

    QTest::newRow("double-click") << true;
    QTest::newRow("Enter") << false;
}

void DirectoryListTest::openingTheShownFolderReadsItAgain()
{
    QFETCH(bool, byDoubleClick);
    const QString path = m_temporary->path();
    makeFolder(path + u"/first"_s);
    QWidget window;
    window.resize(300, 600);
    DirectoryList folders(&window);
    folders.resize(300, 600);
    QVERIFY(openPath(folders, path));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changes(&folders, &DirectoryList::changed);
    makeFolder(path + u"/second"_s);
    // The row of the opened folder itself, found by the last part of its path. It is the last
    // ancestor row, so the subfolders start right below it.
    const int shownRow = rowNamed(folders, QFileInfo(path).fileName());

    if (byDoubleClick) {
        doubleClickRow(&folders, shownRow);
    } else {
        folders.setCurrentIndex(folders.model()->index(shownRow, 0));
        QTest::keyClick(&folders, Qt::Key_Return);
    }
    QVERIFY(readingEnded(folders));

    QCOMPARE(folders.path(), path);
    // "second" was made after the first reading, so its row shows that opening the folder already
    // on show reads it anew.
    QCOMPARE(rowTexts(&folders).mid(shownRow + 1), (QStringList{u"first"_s, u"second"_s}));
    QCOMPARE(changes.size(), 1);
}

void DirectoryListTest::opensAFolderWhoseNameIsNotValidUtf8()
{
    const QByteArray base = encodeName(m_temporary->path());
    // The byte 0xFF occurs nowhere in valid UTF-8. The escape ends at the "i", which is no hex
    // digit; a letter from a to f in that place would be taken into it.
    makeFolderNamed(base + "/d\xffir");
    makeFolderNamed(base + "/d\xffir/inner");
    QWidget window;
    window.resize(300, 600);
    DirectoryList folders(&window);
    folders.resize(300, 600);
    QVERIFY(openPath(folders, m_temporary->path()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The row shows the replacement character for the bad byte. That text could stand for many
    // names, so it is of no use for finding the folder again.
    QCOMPARE(rowTexts(&folders).last(), u"d\uFFFDir"_s);
    doubleClickRow(&folders, int(rowTexts(&folders).size()) - 1);

    // Compared as bytes: the path must lead back to the very byte on disk, not to the encoding of
    // the replacement character.
    QCOMPARE(encodeName(folders.path()), base + "/d\xffir");
    QCOMPARE(rowTexts(&folders).mid(rowTexts(&folders).size() - 2),
             (QStringList{u"d\uFFFDir"_s, u"inner"_s}));
}

void DirectoryListTest::showsControlCharactersOnOneLine()
{
    const QByteArray base = encodeName(m_temporary->path());
    makeFolderNamed(base + "/a\nb");
    makeFolderNamed(base + "/tab\there");
    QWidget window;
    DirectoryList folders(&window);
    folders.resize(300, 600);
    QVERIFY(openPath(folders, m_temporary->path()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList rows = rowTexts(&folders);
    // The newline and the tab are shown as their visible symbols, U+240A and U+2409, so neither
    // can break the row or widen it.
    QCOMPARE(rows.mid(rows.size() - 2), (QStringList{u"a\u240Ab"_s, u"tab\u2409here"_s}));
    // Two lines of text would need at least twice the font's height, so anything below that is a
    // single line, whatever margin the style adds.
    QVERIFY2(folders.visualRect(folders.model()->index(0, 0)).height() <
                 2 * folders.fontMetrics().height(),
             "a row of two lines");
    // Just the shown text is changed: the path keeps the real newline, without which the folder
    // could not be opened.
    QCOMPARE(folders.model()->index(int(rows.size()) - 2, 0).data(DirectoryList::PathRole),
             QVariant(m_temporary->path() + u"/a\nb"_s));
}

void DirectoryListTest::showsAPathOf4000Characters()
{
    QString deep = m_temporary->path();
    // Each pass adds a slash and up to 200 letters, and the last pass is cut to fit: at 3900
    // characters it adds the slash and 99 letters. Linux allows 255 bytes for a name and 4096 for
    // a path, so both stay within bounds.
    while (deep.size() < 4000)
        deep += u'/' + QString(std::min<qsizetype>(200, 4000 - deep.size() - 1), u'f');
    QCOMPARE(deep.size(), 4000);
    makeFolder(deep);
    QWidget window;
    DirectoryList folders(&window);

    QVERIFY(openPath(folders, deep));

    QCOMPARE(folders.path(), deep);
    // The deepest folder is empty, so the rows are the chain and nothing else, with no long name
    // shortened.
    QCOMPARE(rowTexts(&folders), chainOf(deep));
}

void DirectoryListTest::unreadableFolderKeepsThePath_data()
{
    // The fixture supplies the columns "fault" and "errorNumber" that the test fetches.
    addFaultRows(FaultRows::All);
}

void DirectoryListTest::unreadableFolderKeepsThePath()
{
    QFETCH(Fault, fault);
    QFETCH(int, errorNumber);
    if (ranAsUnprivilegedUser(fault))
        return;
    const QString shown = m_temporary->filePath(u"shown"_s);
    makeFolder(shown + u"/inner"_s);
    // Prepared here, but the fault is set off by strike() after "shown" has been opened, so the
    // first reading has nothing in its way.
    FaultyFolder faulty(fault, m_temporary->path());
    QWidget window;
    DirectoryList folders(&window);
    QVERIFY(openPath(folders, shown));
    const QStringList rows = rowTexts(&folders);
    faulty.strike();
    // Both spies start after the good opening, so the counts below belong to the failing one
    // alone.
    QSignalSpy changes(&folders, &DirectoryList::changed);
    QSignalSpy failures(&folders, &DirectoryList::openFailed);

    QVERIFY(!openPath(folders, faulty.path()));

    QCOMPARE(folders.path(), shown);
    QCOMPARE(rowTexts(&folders), rows);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(failures.size(), 1);
    // The signal carries the path that was asked for, not the one still shown, and then the
    // system's own text for the error number.
    QCOMPARE(failures[0][0].toString(), faulty.path());
    QCOMPARE(failures[0][1].toString(), QString::fromLocal8Bit(std::strerror(errorNumber)));
}

void DirectoryListTest::aFolderGoneWhileShownLosesItsRow_data()
{
    QTest::addColumn<bool>("byDoubleClick"); // or by Enter

    QTest::newRow("double-click") << true;
    QTest::newRow("Enter") << false;
}

// Opening a folder removed while shown fails with its message; then the folder shown is read
// again, so that the row goes, and the list stays where it was scrolled to, the highlight on the
// folder that takes the row.
void DirectoryListTest::aFolderGoneWhileShownLosesItsRow()
{
    QFETCH(bool, byDoubleClick);
    const QString path = m_temporary->path();
    QStringList names;
    // Names f10 to f69: with two digits throughout, their order in the list is the order they are
    // made in. Sixty rows are far more than a list 200 pixels high can show, so it has to scroll.
    for (int number = 10; number < 70; ++number)
        names.append(u"f%1"_s.arg(number));
    for (const QString& name : names)
        makeFolder(path + u'/' + name);
    QWidget window;
    window.resize(300, 200);
    DirectoryList folders(&window);
    folders.resize(300, 200);
    QVERIFY(openPath(folders, path));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int goneRow = rowNamed(folders, u"f40"_s);
    folders.scrollTo(folders.model()->index(goneRow, 0), QAbstractItemView::PositionAtCenter);
    const int place = folders.verticalScrollBar()->value();
    // Were the list at the top, a reading that threw the scroll position away would look the same
    // as one that kept it.
    QVERIFY(place > 0);
    // Removed behind the list's back: its row stays until something makes the list read the folder
    // again.
    QVERIFY(QDir(path + u"/f40"_s).removeRecursively());
    QSignalSpy changes(&folders, &DirectoryList::changed);
    QStringList shownWithTheMessage;
    // Keeps the rows as they are when the message comes. That "f40" is still among them shows that
    // the message comes before the second reading and not after it.
    connect(&folders, &DirectoryList::openFailed, &folders,
            [&] { shownWithTheMessage = rowTexts(&folders); });

    if (byDoubleClick) {
        doubleClickRow(&folders, goneRow);
    } else {
        folders.setCurrentIndex(folders.model()->index(goneRow, 0));
        // Making a row current can scroll the view, so the position is put back before the key is
        // pressed.
        folders.verticalScrollBar()->setValue(place);
        QTest::keyClick(&folders, Qt::Key_Return);
    }
    // The failed read, its message, then the folder shown read again.
    zendrix::testing::waitUntil([&] { return changes.size() == 1; });
    // The result of the wait is not looked at, because this comparison fails in its place and
    // prints the number of changes that did come.
    QCOMPARE(changes.size(), 1);
    QVERIFY(readingEnded(folders));

    QVERIFY(shownWithTheMessage.contains(u"f40"_s));
    QCOMPARE(folders.path(), path);
    names.removeOne(u"f40"_s);
    QCOMPARE(rowTexts(&folders), chainOf(path) + names);
    QCOMPARE(folders.verticalScrollBar()->value(), place);
    // With "f40" gone, "f41" moves up into its row, so the highlight keeps its place on the
    // screen.
    QCOMPARE(folders.currentIndex().data().toString(), u"f41"_s);
    // Counted again after the reading has ended, to catch a second change: the failed opening
    // itself must add none.
    QCOMPARE(changes.size(), 1);
}

// Makes the main function with an application object fit for widgets. The include after it brings
// in the code moc generates, which is needed because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(DirectoryListTest)
#include "tst_directory_list.moc"
