// SPDX-License-Identifier: GPL-3.0-or-later
// Names longer than their list, read whole: a hover over a row whose name is cut shows the whole
// name as the first line of its tooltip, in each of the window's six lists; the file lists scroll
// across the longest name of the folder; screen readers get the whole name. Run at scale 1, 1.5
// and 2, the window at its one (and so minimum) size.

#include "app/main_window.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "machines/machine_titles.h"
#include "tests/support/deadline.h"
#include "tests/support/named_child.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;

namespace {

// Decomposed accents and Arabic, each far wider than any list of the window.
const QString longLatin =
    u"a_very_very_long_rom_file_name_of_e\u0301le\u0301gant_games_and_more_to_come.zip"_s;
const QString longArabic = u"\u0644\u0639\u0628\u0629_\u0637\u0648\u064a\u0644\u0629_"
                           u"\u062c\u062f\u0627_\u0644\u0627_\u062a\u0633\u0639\u0647\u0627_"
                           u"\u0627\u0644\u0642\u0627\u0626\u0645\u0629_\u0623\u0628\u062f\u0627"
                           u"_\u0648\u0644\u0627_\u0646\u0635\u0641\u0647\u0627.zip"_s;
const QString longFolder =
    u"a_folder_of_very_many_arcade_games_with_a_long_name_de\u0301ja\u0300"_s;
const QString longDrive = u"\u0642\u0631\u0635_\u0627\u0644\u0623\u0644\u0639\u0627\u0628_"
                          u"\u0627\u0644\u0643\u0628\u064a\u0631_Arcade_Collection_Volume_1"_s;

// The tooltip a hover over `point` of `widget` shows: the mouse moved there, then the tooltip
// event the platform sends once the mouse rests.
QString hoverToolTip(QWidget* widget, const QPoint& point)
{
    QToolTip::hideText();
    QTest::mouseMove(widget, point);
    QHelpEvent event(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QPoint middleOfRow(QAbstractItemView* view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

int rowOf(QAbstractItemView* view, const QString& text)
{
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data().toString() == text)
            return row;
    }
    return -1;
}

} // namespace

class WholeNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void aCutRowShowsItsWholeName_data();
    void aCutRowShowsItsWholeName();
    void aGamesTitleComesBelowTheWholeName();
    void theDriveShownShowsItsWholeName();
    void theFileListsScrollAcrossTheLongestName();
    void screenReadersGetTheWholeName();

private:
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }

    QWidget m_standIns;
    QTemporaryDir m_folder;
    QString m_previousFolder;
    zendrix::testing::RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

void WholeNamesTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // The last row by natural order is short, so that only the longest names make the lists
    // wide.
    for (const QString& name : {longLatin, longArabic, u"pacman.zip"_s, u"\u064a.zip"_s}) {
        QFile file(m_folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(m_folder.path()).mkdir(longFolder));
    QVERIFY(QDir(m_folder.path()).mkdir(u"roms"_s));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder.path()));
}

void WholeNamesTest::init()
{
    m_recorded = {};
    zendrix::ReadingSources sources;
    sources.listVolumes = [root = m_folder.path()] {
        return QList<zendrix::Volume>{{root, longDrive}};
    };
    m_window = std::make_unique<MainWindow>(m_recorded.services(), sources);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    // The window has one size, its minimum.
    QCOMPARE(m_window->size(), m_window->minimumSize());
}

void WholeNamesTest::cleanup()
{
    QToolTip::hideText();
    m_window.reset();
}

void WholeNamesTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousFolder);
}

void WholeNamesTest::aCutRowShowsItsWholeName_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("tooltip"); // empty: none

    for (const char* files : {"mameexec", "filebrowser"}) {
        const QString name = QString::fromLatin1(files);
        QTest::addRow("%s, decomposed accents", files) << name << longLatin << longLatin;
        QTest::addRow("%s, Arabic", files) << name << longArabic << longArabic;
        QTest::addRow("%s, a name that fits", files) << name << u"pacman.zip"_s << QString();
    }
    for (const char* folders : {"mamedir", "dirbrowser"}) {
        const QString name = QString::fromLatin1(folders);
        QTest::addRow("%s, a long folder", folders) << name << longFolder << longFolder;
        QTest::addRow("%s, a folder that fits", folders) << name << u"roms"_s << QString();
    }
}

void WholeNamesTest::aCutRowShowsItsWholeName()
{
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(QString, tooltip);
    auto* view = find<QListView>(list);
    const int at = rowOf(view, row);
    QVERIFY2(at >= 0, qPrintable(row));
    view->scrollTo(view->model()->index(at, 0));

    QCOMPARE(hoverToolTip(view->viewport(), middleOfRow(view, at)), tooltip);
}

// In the ROM list, the whole name is the first line, above the game's title; a row whose name
// fits has the title alone.
void WholeNamesTest::aGamesTitleComesBelowTheWholeName()
{
    auto* files = find<zendrix::FileList>(u"filebrowser"_s);
    const QString machine = longLatin.chopped(4);
    const QString title = u"E\u0301le\u0301gant Games \u0644\u0639\u0628\u0629"_s;
    files->setMachineTitles(
        std::make_shared<const zendrix::MachineTitles>(zendrix::MachineTitles::fromListing(
            (machine + u'\t' + title + u"\npacman\tPac-Man\n"_s).toUtf8())));

    const int longRow = rowOf(files, longLatin);
    files->scrollTo(files->model()->index(longRow, 0));
    QCOMPARE(hoverToolTip(files->viewport(), middleOfRow(files, longRow)),
             longLatin + u'\n' + title);
    const int pacman = rowOf(files, u"pacman.zip"_s);
    files->scrollTo(files->model()->index(pacman, 0));
    QCOMPARE(hoverToolTip(files->viewport(), middleOfRow(files, pacman)), u"Pac-Man"_s);
}

// The drive box: a drive longer than the box is read whole.
void WholeNamesTest::theDriveShownShowsItsWholeName()
{
    for (const char* name : {"mamedrive", "drvbrowser"}) {
        auto* drives = find<zendrix::DriveList>(QString::fromLatin1(name));
        // A drive shows its root, then its label.
        const QString shown = m_folder.path() + u"  ["_s + longDrive + u']';
        QCOMPARE(drives->currentText(), shown);
        QCOMPARE(hoverToolTip(drives, drives->rect().center()), shown);

        drives->showPopup();
        QAbstractItemView* popup = drives->view();
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), zendrix::testing::deadlineMs);
        // The popup is as wide as its widest drive: its rows are whole.
        QVERIFY(popup->fontMetrics().horizontalAdvance(shown) <= popup->viewport()->width());
        drives->hidePopup();
    }
}

// The range covers the longest name, found as the folder was read, not only the last row's.
void WholeNamesTest::theFileListsScrollAcrossTheLongestName()
{
    for (const char* name : {"mameexec", "filebrowser"}) {
        auto* files = find<zendrix::FileList>(QString::fromLatin1(name));
        const QScrollBar* bar = files->horizontalScrollBar();
        const int widest = std::max(files->fontMetrics().horizontalAdvance(longLatin),
                                    files->fontMetrics().horizontalAdvance(longArabic));
        QVERIFY2(
            bar->maximum() + files->viewport()->width() >= widest,
            qPrintable(
                u"%1 + %2 < %3"_s.arg(bar->maximum()).arg(files->viewport()->width()).arg(widest)));
        QVERIFY(files->horizontalScrollBar()->isVisible());
    }
}

void WholeNamesTest::screenReadersGetTheWholeName()
{
    for (const char* name : {"mameexec", "filebrowser", "mamedir", "dirbrowser"}) {
        auto* view = find<QListView>(QString::fromLatin1(name));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        QVERIFY(list);
        QStringList names;
        for (int child = 0; child < list->childCount(); ++child)
            names.append(list->child(child)->text(QAccessible::Name));
        const bool files = qstrcmp(name, "mameexec") == 0 || qstrcmp(name, "filebrowser") == 0;
        if (files) {
            QVERIFY2(names.contains(longLatin), qPrintable(names.join(u'|')));
            QVERIFY2(names.contains(longArabic), qPrintable(names.join(u'|')));
        } else {
            QVERIFY2(names.contains(longFolder), qPrintable(names.join(u'|')));
        }
    }
}

QTEST_MAIN(WholeNamesTest)
#include "tst_whole_names.moc"
