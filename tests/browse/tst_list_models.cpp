// SPDX-License-Identifier: GPL-3.0-or-later
// The list models on real folders, checked by QAbstractItemModelTester through every change:
// the file names with their titles, and the chain of folders.

#include "browse/file_list.h"
#include "browse/file_names_model.h"
#include "browse/folder_chain_model.h"
#include "browse/uniform_list_view.h"
#include "machines/machine_verdicts.h"
#include "names/name_codec.h"

#include "folder_fixture.h"
#include "tests/support/stray_byte.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zendrix;
using namespace zendrix::test;

// Puts the file and folder models, and the file list widget that shows one of them, on temporary
// folders and compares roles, rows and search results with expected values. Data runs from disk
// through readFolder() into a model or FileList, then out again by index and role. In the tests of
// changing content, a QAbstractItemModelTester is attached and rechecks the model as its signals
// arrive. The type-ahead tests share one set of awkward names, and Qt's own match() serves as the
// reference answer. Slots ending in _data fill the table from which Qt Test runs the slot of the
// same name, once for each row.
class ListModelsTest : public QObject
{
    Q_OBJECT

private slots:
    void fileNamesModelKeepsItsContract();
    void titlesAreTooltipsAndDescriptions();
    void verdictsFollowTitles_data();
    void verdictsFollowTitles();
    void folderChainModelKeepsItsContract();
    void typeAheadFindsAsQtsSearchFinds_data();
    void typeAheadFindsAsQtsSearchFinds();
    void typeAheadAgreesWithQtsSearchEverywhere();
    void typingInTheListsSelectsWhatItFinds();
};

namespace {

// The names of makeNamesToSearch(), as their bytes.
const QByteArray namesToSearch[] = {
    "Alpha.zip",
    "alpha2.zip",
    "\xc3\x89lan.zip",
    "E\xcc\x81lan2.zip",
    "\xd9\x84\xd8\xb9\xd8\xa8\xd8\xa9.zip",
    "\xe2\x84\xaa"
    "elvin.zip",
    "\xc5\xbftra\xc3\x9f"
    "e.zip",
    "\xf0\x9f\x98\x80smile.zip",
    "tab\tname.zip",
    "bad\xff.zip",
    "\xce\xa3\xce\x8a\xce\xa3\xce\xa5\xce\xa6\xce\x9f\xce\xa3.zip",
    "game10.zip",
    "game2.zip",
    "Game2.zip",
};

} // namespace

// A file and a folder of each of namesToSearch, in a temporary folder, read and shown by both
// list models: names in several scripts, some of which case folding joins and some of which the
// display form changes.
struct SearchedModels
{
    SearchedModels()
    {
        QVERIFY(folder.isValid());
        makeFolder(path);
        for (const QByteArray& name : namesToSearch) {
            // The path is joined as bytes because one name holds the byte 0xFF, which is not valid
            // UTF-8 and has no ordinary QString form.
            makeFileNamed(encodeName(path) + '/' + name);
            // The prefix keeps each folder from colliding with the file of the same name beside
            // it. It also means that a search among the folders has to type "folder " first.
            makeFolderNamed(encodeName(path) + "/folder " + name);
        }
        reading = readFolder(path);
        // Both models are given the same reading, so a difference between their answers cannot
        // come from the disk having changed in between.
        files.show(reading.contents);
        folders.show({path, reading});
    }

    TemporaryFolder folder;
    // Initialised from folder, so it must stay declared after it: members are built in the order
    // of their declaration.
    const QString path = folder.filePath(u"names"_s);
    FolderReading reading;
    FileNamesModel files;
    FolderChainModel folders{QIcon(), QIcon()};
};

void ListModelsTest::fileNamesModelKeepsItsContract()
{
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    const QString many = folder.filePath(u"many"_s);
    makeFolder(many);
    // Numbers 0 to 299 tell numeric order from plain text order: as text, game99.zip would come
    // last, while the checks below expect game299.zip at row 299.
    for (int i = 0; i < 300; ++i)
        makeFile(many + u"/game%1.zip"_s.arg(i));
    makeFolder(folder.filePath(u"empty"_s));

    FileNamesModel model;
    // Attached while the model is still empty, so that the first filling is checked too. Failures
    // are reported as failures of the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The sequence goes from many rows to none, then to a folder that was never made, then back to
    // many, so rows are both taken away and brought back under the tester.
    for (const QString& shown :
         {many, folder.filePath(u"empty"_s), folder.filePath(u"gone"_s), many}) {
        model.show(readFolder(shown).contents);
        // Titles are set and then taken away with null for each folder, so the tester sees both
        // changes with rows and without. Of the 300 files, game7.zip is the one the listing names.
        model.setMachineTitles(std::make_shared<const zendrix::MachineTitles>(
            zendrix::MachineTitles::fromListing("game7\tGame Seven\n")));
        model.setMachineTitles(nullptr);
    }
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.index(0).data().toString(), u"game0.zip"_s);
    QCOMPARE(model.index(299).data().toString(), u"game299.zip"_s);
    // Row 300 is one past the last, and column 1 is one past the single column. A row of a flat
    // list has no children, so its own row count is 0.
    QVERIFY(!model.index(300).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QCOMPARE(model.rowCount(model.index(0)), 0);
}

void ListModelsTest::titlesAreTooltipsAndDescriptions()
{
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    for (const QString& name :
         {u"pacman.zip"_s, u"e\u0301lan.zip"_s, u"\u0644\u0639\u0628\u0629.zip"_s})
        makeFile(folder.filePath(name));
    QWidget window;
    FileList files(&window);
    files.resize(200, 200);
    files.showFolder({folder.path(), readFolder(folder.path())});
    QAbstractItemModelTester tester(files.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList rows = rowTexts(&files);
    // This order fixes the row numbers used below: 0 has no title in the listing, 1 is pacman.zip
    // and 2 is the Arabic name.
    QCOMPARE(rows, (QStringList{u"e\u0301lan.zip"_s, u"pacman.zip"_s,
                                u"\u0644\u0639\u0628\u0629.zip"_s}));

    // A listing is bytes: the machine's name without the file's extension, a tab, the title and a
    // newline. The Arabic text is therefore encoded as UTF-8 first.
    files.setMachineTitles(
        std::make_shared<const zendrix::MachineTitles>(zendrix::MachineTitles::fromListing(
            u"pacman\tPac-Man (Midway)\n"
            u"\u0644\u0639\u0628\u0629\t\u0644\u0639\u0628\u0629 \u0642\u062F\u064A\u0645\u0629\n"_s
                .toUtf8())));

    const auto titleOf = [&](int row, int role) {
        return files.model()->index(row, 0).data(role);
    };
    // A row without a title answers with an invalid QVariant, not with an empty string.
    QCOMPARE(titleOf(0, UniformListView::TitleRole), QVariant());
    QCOMPARE(titleOf(1, UniformListView::TitleRole).toString(), u"Pac-Man (Midway)"_s);
    QCOMPARE(titleOf(1, Qt::AccessibleDescriptionRole).toString(), u"Pac-Man (Midway)"_s);
    QCOMPARE(titleOf(2, UniformListView::TitleRole).toString(),
             u"\u0644\u0639\u0628\u0629 \u0642\u062F\u064A\u0645\u0629"_s);
    // No audit, no verdict.
    QCOMPARE(titleOf(1, UniformListView::VerdictRole), QVariant());
    // Screen readers hear the title as the row's description, and its name as before.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&files);
    QVERIFY(list);
    // The accessible children are the rows in model order, so child(1) is row 1. Row 0, which has
    // no title, must give an empty description.
    QCOMPARE(list->childCount(), 3);
    QCOMPARE(list->child(1)->text(QAccessible::Name), u"pacman.zip"_s);
    QCOMPARE(list->child(1)->text(QAccessible::Description), u"Pac-Man (Midway)"_s);
    QCOMPARE(list->child(0)->text(QAccessible::Description), QString());
}

void ListModelsTest::verdictsFollowTitles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("checking");
    QTest::addColumn<QString>("done");
    // Expected twice: as the row's TitleRole while the verdicts are set, and as its whole
    // description once they are taken away.
    QTest::addColumn<QString>("title");
    // The verdict's kind (VerdictRole) while the audit is under way and after it; -1 for none.
    QTest::addColumn<int>("checkingKind");
    QTest::addColumn<int>("doneKind");
    const QString incomplete = u"Incomplete: 1 file the game needs is missing or wrong: "
                               "gg1-1.3p (missing from galaga.zip)."_s;
    // The value kindOf() gives in the test for a row whose VerdictRole is invalid; it must differ
    // from the number of each verdict.
    const int none = -1;
    const int checking = int(handoff::Verdict::Checking);
    // The verdict is already known while the audit is under way, so the end of the audit changes
    // nothing in this row.
    QTest::newRow("title and verdict")
        << u"pacman.zip"_s << u"Pac-Man (Midway)\nReady"_s << u"Pac-Man (Midway)\nReady"_s
        << u"Pac-Man (Midway)"_s << int(handoff::Verdict::Ready) << int(handoff::Verdict::Ready);
    QTest::newRow("7z, upper case")
        << u"GALAGA.7Z"_s << u"Galaga\n"_s + incomplete << u"Galaga\n"_s + incomplete << u"Galaga"_s
        << int(handoff::Verdict::Incomplete) << int(handoff::Verdict::Incomplete);
    // No verdict is set for dkong. The second line reads "Checking" until the audit ends, and then
    // the title stands alone.
    QTest::newRow("title, not yet known")
        << u"dkong.rar"_s << u"Donkey Kong\nChecking"_s << u"Donkey Kong"_s << u"Donkey Kong"_s
        << checking << none;
    // A verdict told as a machine's whole text, "Not checked" and all, is its kind still.
    QTest::newRow("title, not checked")
        << u"galaxian.zip"_s << u"Galaxian\nNot checked: the emulator did not answer"_s
        << u"Galaxian\nNot checked: the emulator did not answer"_s << u"Galaxian"_s
        << int(handoff::Verdict::NotChecked) << int(handoff::Verdict::NotChecked);
    QTest::newRow("verdict alone")
        << u"e\u0301lan.zip"_s << u"Unknown: the emulator knows no such game."_s
        << u"Unknown: the emulator knows no such game."_s << QString()
        << int(handoff::Verdict::Unknown) << int(handoff::Verdict::Unknown);
    QTest::newRow("neither title nor verdict, not yet known")
        << u"\u0644\u0639\u0628\u0629.zip"_s << u"Checking"_s << QString() << QString() << checking
        << none;
    // Start Game runs no game of these: the cut of four characters is empty, or an option.
    QTest::newRow("four characters")
        << u"pong"_s << QString() << QString() << QString() << none << none;
    // The listing has titles for "-listxml" and "-", and a verdict is set for "-listxml", yet
    // these rows must show neither, even while the audit is under way.
    QTest::newRow("option") << u"-listxml.zip"_s << QString() << QString() << QString() << none
                            << none;
    QTest::newRow("option, 7z") << u"-.7z"_s << QString() << QString() << QString() << none << none;
}

// The verdict on the line after the title, or alone; "Checking" while the audit is under way.
// The row's description is composed of its roles: the title, and the verdict as a value.
void ListModelsTest::verdictsFollowTitles()
{
    QFETCH(QString, file);
    QFETCH(QString, checking);
    QFETCH(QString, done);
    QFETCH(QString, title);
    QFETCH(int, checkingKind);
    QFETCH(int, doneKind);
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    makeFile(folder.filePath(file));
    FileList files;
    files.showFolder({folder.path(), readFolder(folder.path())});
    QAbstractItemModelTester tester(files.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(rowTexts(&files), QStringList{file});
    files.setMachineTitles(std::make_shared<const MachineTitles>(MachineTitles::fromListing(
        "pacman\tPac-Man (Midway)\nGALAGA\tGalaga\ndkong\tDonkey Kong\npong\tPong\n"
        "galaxian\tGalaxian\n-listxml\tOption\n-\tDash\n")));
    // A new object counts as still checking: the first comparisons expect the "checking" texts
    // without any call that turns it on.
    auto verdicts = std::make_shared<MachineVerdicts>();
    verdicts->set({"pacman", handoff::Verdict::Ready, u"Ready"_s});
    verdicts->set({"GALAGA", handoff::Verdict::Incomplete,
                   u"Incomplete: 1 file the game needs is missing or wrong: gg1-1.3p "
                   "(missing from galaga.zip)."_s});
    verdicts->set(
        {"galaxian", handoff::Verdict::NotChecked, u"Not checked: the emulator did not answer"_s});
    verdicts->set({"e\xcc\x81lan", handoff::Verdict::Unknown,
                   u"Unknown: the emulator knows no such game."_s});
    // The entries for the empty name and for "-listxml" are there to be ignored. If the list
    // looked them up, the rows for "pong" and "-listxml.zip" would say "Ready".
    verdicts->set({"", handoff::Verdict::Ready, u"Ready"_s});
    verdicts->set({"-listxml", handoff::Verdict::Ready, u"Ready"_s});
    files.setMachineVerdicts(verdicts);
    // The folder holds one file, so this index stays row 0 through the changes of verdicts that
    // follow.
    const QModelIndex row = files.model()->index(0, 0);
    const auto kindOf = [&] {
        const QVariant verdict = row.data(UniformListView::VerdictRole);
        return verdict.isValid() ? int(verdict.value<MachineVerdict>().verdict) : -1;
    };
    QCOMPARE(UniformListView::descriptionOf(row), checking);
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), checking);
    // toString() gives the same empty text for an invalid value and an empty one, so validity is
    // checked apart: with nothing to tell, there must be no value at all.
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).isValid(), !checking.isEmpty());
    QCOMPARE(row.data(UniformListView::TitleRole).toString(), title);
    QCOMPARE(kindOf(), checkingKind);
    // The shared object is changed in place and then handed to the list again before the row is
    // read.
    verdicts->setChecking(false);
    files.setMachineVerdicts(verdicts);
    QCOMPARE(UniformListView::descriptionOf(row), done);
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), done);
    QCOMPARE(kindOf(), doneKind);
    // Null takes the verdicts away and leaves the title, which is then the whole description.
    files.setMachineVerdicts(nullptr);
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), title);
    QCOMPARE(kindOf(), -1);
}

void ListModelsTest::folderChainModelKeepsItsContract()
{
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    const QString top = folder.filePath(u"roms"_s);
    for (const QString& name : {u"b"_s, u"a"_s, u"c10"_s, u"c9"_s})
        makeFolder(top + u'/' + name);

    FolderChainModel model{QIcon(), QIcon()};
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The chain grows and shrinks under the tester: a folder with subfolders, the root, a folder
    // that does not exist, and the first again.
    for (const QString& shown : {top, u"/"_s, folder.filePath(u"gone"_s), top})
        model.show({shown, readFolder(shown)});
    // An empty state clears the model: no rows, and -1 for the row of the shown folder.
    model.show({});
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.pathRow(), -1);

    model.show({top, readFolder(top)});
    const int pathRow = model.pathRow();
    QCOMPARE(model.index(pathRow).data().toString(), u"roms"_s);
    QCOMPARE(model.index(pathRow).data(FolderChainModel::PathRole).toString(), top);
    QCOMPARE(model.index(0).data(FolderChainModel::PathRole).toString(), u"/"_s);
    QCOMPARE(model.index(0).data(FolderChainModel::DepthRole).toInt(), 0);
    QStringList below;
    for (int row = pathRow + 1; row < model.rowCount(); ++row) {
        below.append(model.index(row).data().toString());
        // Row 0 is the root at depth 0 and each folder of the chain is one deeper. If the shown
        // folder is row 3, its subfolders start at row 4 and all have depth 4.
        QCOMPARE(model.index(row).data(FolderChainModel::DepthRole).toInt(), pathRow + 1);
    }
    // Numbers within names sort by value, so c9 comes before c10, which makes c10 the fourth
    // subfolder, at pathRow + 4.
    QCOMPARE(below, (QStringList{u"a"_s, u"b"_s, u"c9"_s, u"c10"_s}));
    QCOMPARE(model.index(pathRow + 4).data(FolderChainModel::PathRole).toString(), top + u"/c10"_s);
}

void ListModelsTest::typeAheadFindsAsQtsSearchFinds_data()
{
    QTest::addColumn<QString>("typed");
    // Rows are given by name, not by number, so that one table serves both models, whose row
    // numbers differ.
    QTest::addColumn<QString>("from");  // the row the search starts on
    QTest::addColumn<QString>("found"); // empty for none

    // The search starts below the match, so it has to wrap to the top to find it.
    QTest::newRow("a letter, case folded") << u"a"_s << u"game2.zip"_s << u"Alpha.zip"_s;
    // The start row is tried first and fails at the sixth character, "." against "2"; the next
    // match is alpha2.zip.
    QTest::newRow("longer than the first characters kept")
        << u"ALPHA2.Z"_s << u"Alpha.zip"_s << u"alpha2.zip"_s;
    QTest::newRow("from the row on") << u"game"_s << u"game2.zip"_s << u"game2.zip"_s;
    // Case is folded but accents are not normalised: a typed U+00E9 finds the name with U+00C9,
    // while "e" followed by U+0301 finds the one spelt with two characters.
    QTest::newRow("a precomposed accent") << u"\u00e9"_s << u"Alpha.zip"_s << u"\u00c9lan.zip"_s;
    QTest::newRow("a decomposed accent") << u"e\u0301"_s << u"Alpha.zip"_s << u"E\u0301lan2.zip"_s;
    QTest::newRow("Arabic") << u"\u0644\u0639"_s << u"Alpha.zip"_s
                            << u"\u0644\u0639\u0628\u0629.zip"_s;
    QTest::newRow("the Kelvin sign folds to k")
        << u"kel"_s << u"Alpha.zip"_s << u"\u212aelvin.zip"_s;
    QTest::newRow("the long s folds to s")
        << u"STRA"_s << u"Alpha.zip"_s << u"\u017ftra\u00dfe.zip"_s;
    // U+1F600 takes two UTF-16 units, so this text is three units long and the search must not
    // split the pair.
    QTest::newRow("a character beyond the first plane")
        << u"\U0001F600s"_s << u"Alpha.zip"_s << u"\U0001F600smile.zip"_s;
    QTest::newRow("a control character as it is shown")
        << u"tab\u2409"_s << u"Alpha.zip"_s << u"tab\tname.zip"_s;
    QTest::newRow("the control character itself is not shown")
        << u"tab\t"_s << u"Alpha.zip"_s << QString();
    QTest::newRow("a stray byte as it is shown")
        << u"bad\ufffd"_s << u"Alpha.zip"_s << u"bad"_s + zendrix::testing::stray(0xFF) + u".zip"_s;
    QTest::newRow("Greek") << u"\u03c3\u03af\u03c3"_s << u"Alpha.zip"_s
                           << u"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3.zip"_s;
    QTest::newRow("nothing starts so") << u"x"_s << u"Alpha.zip"_s << QString();
}

// What a list's type-ahead finds: the first row from the one it starts on, then from the top,
// whose text starts with what was typed, case folded, as QAbstractItemModel::match() found it.
void ListModelsTest::typeAheadFindsAsQtsSearchFinds()
{
    QFETCH(QString, typed);
    QFETCH(QString, from);
    QFETCH(QString, found);
    SearchedModels models;
    const FileNamesModel& files = models.files;
    const FolderChainModel& folders = models.folders;
    const int pathRow = folders.pathRow();

    // Rows show the display form of a name, so the wanted name is put through displayName() before
    // comparing. The comparison is exact, which keeps game2.zip and Game2.zip apart. An unknown
    // name gives -1, which no found row can equal.
    const auto rowOf = [](const QAbstractItemModel& model, const QString& name) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (encodeName(model.index(row, 0).data().toString()) == encodeName(displayName(name)))
                return row;
        }
        return -1;
    };
    constexpr Qt::MatchFlags typeAhead = Qt::MatchStartsWith | Qt::MatchWrap;
    const QModelIndexList inFiles =
        files.match(files.index(rowOf(files, from)), Qt::DisplayRole, typed, 1, typeAhead);
    QCOMPARE(inFiles.size(), found.isEmpty() ? 0 : 1);
    if (!found.isEmpty())
        QCOMPARE(inFiles.front().row(), rowOf(files, found));
    const QModelIndexList inFolders =
        folders.match(folders.index(rowOf(folders, u"folder "_s + from)), Qt::DisplayRole,
                      u"folder "_s + typed, 1, typeAhead);
    QCOMPARE(inFolders.size(), found.isEmpty() ? 0 : 1);
    if (!found.isEmpty()) {
        QCOMPARE(inFolders.front().row(), rowOf(folders, u"folder "_s + found));
        // The match must be among the subfolders, below the rows of the chain that leads to the
        // shown folder.
        QVERIFY(inFolders.front().row() > pathRow);
    }
}

// The same answer as QAbstractItemModel::match(), which asks every row for its text, for every
// name typed in part, from every row, with and without wrapping and case.
void ListModelsTest::typeAheadAgreesWithQtsSearchEverywhere()
{
    SearchedModels models;
    // The element type is spelt out because the two addresses have different pointer types, from
    // which no common list type would be deduced.
    for (const QAbstractItemModel* model :
         std::initializer_list<const QAbstractItemModel*>{&models.files, &models.folders}) {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, 0).data().toString();
            // Lengths are in UTF-16 units and are capped for short rows such as the root's "/". A
            // cut may leave half of a surrogate pair, and upper case may lengthen the text, as the
            // sharp s becomes "SS"; both searches must still agree.
            for (qsizetype length : {1, 2, 3, 4, 5, 8})
                texts.append(text.first(std::min(length, text.size())).toUpper());
        }
        for (const QString& text : std::as_const(texts)) {
            for (int start = 0; start < model->rowCount(); ++start) {
                for (const Qt::MatchFlags flags :
                     {Qt::MatchStartsWith | Qt::MatchWrap, Qt::MatchFlags(Qt::MatchStartsWith),
                      Qt::MatchStartsWith | Qt::MatchWrap | Qt::MatchCaseSensitive}) {
                    const QModelIndex from = model->index(start, 0);
                    // The qualified call bypasses the model's own override and runs Qt's
                    // row-by-row search on the same data. The lists of indexes are compared, so an
                    // empty answer must be empty in both.
                    QCOMPARE(
                        model->match(from, Qt::DisplayRole, text, 1, flags),
                        model->QAbstractItemModel::match(from, Qt::DisplayRole, text, 1, flags));
                }
            }
        }
    }
}

void ListModelsTest::typingInTheListsSelectsWhatItFinds()
{
    SearchedModels models;
    FileList files;
    files.showFolder({models.path, models.reading});
    files.resize(200, 300);
    files.show();
    QVERIFY(QTest::qWaitForWindowExposed(&files));

    // The keys arrive without a pause and add up to one search text. "GAME" alone fits several
    // names; the "1" leaves game10.zip.
    QTest::keyClicks(&files, u"GAME1"_s);
    QCOMPARE(files.selectedFileName(), u"game10.zip"_s);
    // A key that matches nothing leaves the selection as it is.
    QTest::keyClicks(&files, u"x"_s);
    QCOMPARE(files.selectedFileName(), u"game10.zip"_s);
}

// Supplies the main() with the QApplication that the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(ListModelsTest)
#include "tst_list_models.moc"
