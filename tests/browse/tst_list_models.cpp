// SPDX-License-Identifier: GPL-3.0-or-later
// The list models on real folders, checked by QAbstractItemModelTester through every change:
// the file names with their titles, and the chain of folders.

#include "browse/file_list.h"
#include "browse/file_names_model.h"
#include "browse/folder_chain_model.h"
#include "names/name_codec.h"

#include "folder_fixture.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zendrix;
using namespace zendrix::test;

class ListModelsTest : public QObject
{
    Q_OBJECT

private slots:
    void fileNamesModelKeepsItsContract();
    void titlesAreTooltipsAndDescriptions();
    void folderChainModelKeepsItsContract();
};

void ListModelsTest::fileNamesModelKeepsItsContract()
{
    TemporaryFolder folder;
    QVERIFY(folder.isValid());
    const QString many = folder.filePath(u"many"_s);
    makeFolder(many);
    for (int i = 0; i < 300; ++i)
        makeFile(many + u"/game%1.zip"_s.arg(i));
    makeFolder(folder.filePath(u"empty"_s));

    FileNamesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString& shown :
         {many, folder.filePath(u"empty"_s), folder.filePath(u"gone"_s), many}) {
        model.show(readFolder(shown).contents);
        model.setMachineTitles(std::make_shared<const zendrix::MachineTitles>(
            zendrix::MachineTitles::fromListing("game7\tGame Seven\n")));
        model.setMachineTitles(nullptr);
    }
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.index(0).data().toString(), u"game0.zip"_s);
    QCOMPARE(model.index(299).data().toString(), u"game299.zip"_s);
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
    QCOMPARE(rows, (QStringList{u"e\u0301lan.zip"_s, u"pacman.zip"_s,
                                u"\u0644\u0639\u0628\u0629.zip"_s}));

    files.setMachineTitles(
        std::make_shared<const zendrix::MachineTitles>(zendrix::MachineTitles::fromListing(
            u"pacman\tPac-Man (Midway)\n"
            u"\u0644\u0639\u0628\u0629\t\u0644\u0639\u0628\u0629 \u0642\u062F\u064A\u0645\u0629\n"_s
                .toUtf8())));

    const auto titleOf = [&](int row, int role) {
        return files.model()->index(row, 0).data(role);
    };
    QCOMPARE(titleOf(0, Qt::ToolTipRole), QVariant());
    QCOMPARE(titleOf(1, Qt::ToolTipRole).toString(), u"Pac-Man (Midway)"_s);
    QCOMPARE(titleOf(1, Qt::AccessibleDescriptionRole).toString(), u"Pac-Man (Midway)"_s);
    QCOMPARE(titleOf(2, Qt::ToolTipRole).toString(),
             u"\u0644\u0639\u0628\u0629 \u0642\u062F\u064A\u0645\u0629"_s);
    // Screen readers hear the title as the row's description, and its name as before.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&files);
    QVERIFY(list);
    QCOMPARE(list->childCount(), 3);
    QCOMPARE(list->child(1)->text(QAccessible::Name), u"pacman.zip"_s);
    QCOMPARE(list->child(1)->text(QAccessible::Description), u"Pac-Man (Midway)"_s);
    QCOMPARE(list->child(0)->text(QAccessible::Description), QString());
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
    for (const QString& shown : {top, u"/"_s, folder.filePath(u"gone"_s), top})
        model.show({shown, readFolder(shown)});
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
        QCOMPARE(model.index(row).data(FolderChainModel::DepthRole).toInt(), pathRow + 1);
    }
    QCOMPARE(below, (QStringList{u"a"_s, u"b"_s, u"c9"_s, u"c10"_s}));
    QCOMPARE(model.index(pathRow + 4).data(FolderChainModel::PathRole).toString(), top + u"/c10"_s);
}

QTEST_MAIN(ListModelsTest)
#include "tst_list_models.moc"
