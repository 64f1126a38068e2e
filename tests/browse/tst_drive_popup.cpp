// SPDX-License-Identifier: GPL-3.0-or-later
// The drive list's open list after the machine's drives changed while the window ran: whenever it
// is open, every drive is in it, whole and sized to the rows, however the drives came or went.
// The drives are loop volumes that the test mounts in a mount namespace of its own (as root;
// skipped where it cannot), read as the program reads them; the same changes are made through
// volumes of the test's own too, so that they are tried where nothing can be mounted.

#include "browse/browser_group.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"

#include "folder_fixture.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"
#include "tests/support/test_volumes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>

#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;
using namespace zendrix;
using namespace zendrix::test;
using zendrix::testing::deadlineMs;
using zendrix::testing::waitUntilSettled;

namespace {

// The mount points, in more than one script, a space among them (mountinfo writes it "\040").
const QStringList mountNames = {u"cle\u0301 usb"_s, u"\u0642\u0631\u0635"_s, u"disk 3"_s};

// Runs `program` to its end; why it failed, empty when it did not.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(deadlineMs))
        return program + u": "_s + process.errorString();
    if (!process.waitForFinished(deadlineMs))
        return program + u": did not end"_s;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + u": "_s + QString::fromLocal8Bit(process.readAll()).trimmed();
    return {};
}

// A volume of a few megabytes in an image file, mounted through a loop device until it goes.
class LoopVolume
{
public:
    LoopVolume(const QString& image, const QString& mountPoint) : m_mountPoint(mountPoint)
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(4 << 20)) {
            m_failure = image + u": "_s + file.errorString();
            return;
        }
        file.close();
        if (!QDir().mkpath(mountPoint)) {
            m_failure = u"cannot make "_s + mountPoint;
            return;
        }
        m_failure = run(u"mke2fs"_s, {u"-q"_s, u"-F"_s, image});
        if (m_failure.isEmpty())
            m_failure = run(u"mount"_s, {u"-o"_s, u"loop"_s, image, mountPoint});
        m_mounted = m_failure.isEmpty();
    }
    ~LoopVolume()
    {
        if (m_mounted)
            unmount();
    }
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    // Empty once mounted.
    QString failure() const { return m_failure; }
    QString unmount()
    {
        m_mounted = false;
        return run(u"umount"_s, {m_mountPoint});
    }

private:
    QString m_mountPoint;
    QString m_failure;
    bool m_mounted = false;
};

using OwnVolumes = zendrix::testing::TestVolumes;

QStringList rootsListed(const DriveList* drives)
{
    QStringList roots;
    for (int i = 0; i < drives->count(); ++i)
        roots.append(drives->itemData(i).toString());
    return roots;
}

// The roots listed under `folder`: the test's drives, the machine's own left out.
QStringList rootsUnder(const DriveList* drives, const QString& folder)
{
    QStringList roots = rootsListed(drives);
    roots.removeIf([&](const QString& root) { return !root.startsWith(folder + u'/'); });
    return roots;
}

// The machine's own drives.
QStringList rootsOutside(const DriveList* drives, const QString& folder)
{
    QStringList roots = rootsListed(drives);
    roots.removeIf([&](const QString& root) { return root.startsWith(folder + u'/'); });
    return roots;
}

// Why the open list does not show every drive whole, sized to them; empty when it does.
QString popupFault(const DriveList* drives)
{
    const QAbstractItemView* view = drives->view();
    const QWidget* popup = view->window();
    if (!popup->isVisible())
        return u"the list is not open"_s;
    if (view->model()->rowCount(view->rootIndex()) != drives->count())
        return u"%1 rows open for %2 drives"_s.arg(view->model()->rowCount()).arg(drives->count());
    const QRect shown = view->viewport()->rect();
    int rowsHeight = 0;
    for (int row = 0; row < drives->count(); ++row) {
        const QModelIndex index = view->model()->index(row, drives->modelColumn());
        const QRect place = view->visualRect(index);
        if (place.top() < shown.top() || place.bottom() > shown.bottom())
            return u"row %1 at %2 to %3 outside the open list's %4 to %5"_s.arg(row)
                .arg(place.top())
                .arg(place.bottom())
                .arg(shown.top())
                .arg(shown.bottom());
        const int textWidth = view->fontMetrics().horizontalAdvance(index.data().toString());
        if (textWidth > shown.width())
            return u"row %1 is %2 px wide, the open list %3"_s.arg(row).arg(textWidth).arg(
                shown.width());
        rowsHeight += place.height();
    }
    if (view->verticalScrollBar()->maximum() != 0)
        return u"the open list scrolls"_s;
    // No room for a row more than there are: the list is no larger than its rows.
    const int rowHeight = rowsHeight / drives->count();
    if (shown.height() >= rowsHeight + rowHeight)
        return u"the open list is %1 px high for rows of %2"_s.arg(shown.height()).arg(rowsHeight);
    if (popup->width() < drives->width())
        return u"the open list is %1 px wide, its box %2"_s.arg(popup->width())
            .arg(drives->width());
    return {};
}

} // namespace

class DrivePopupTest : public QObject
{
    Q_OBJECT

public:
    explicit DrivePopupTest(bool ownMounts) : m_ownMounts(ownMounts) {}

private slots:
    void init();
    void cleanup();

    void everyOpeningShowsEveryDrive_data();
    void everyOpeningShowsEveryDrive();
    void aChangeWhileOpenKeepsTheListWhole_data();
    void aChangeWhileOpenKeepsTheListWhole();

private:
    // A group on the folder "shown", which the test's temporary folder holds, reading the
    // machine's volumes or, with `own`, those.
    void makeGroup(const OwnVolumes* own);
    // Mounts a loop volume on the mount point named `name`; why it could not, empty when mounted.
    QString mount(const QString& name);
    // Makes the first `count` of the test's drives those there are, mounted or in `own`; why it
    // could not mount one, empty when it could.
    QString keepDrives(int count, OwnVolumes* own);
    // Opens the drive list's list and waits for the drives to be read again.
    void open();
    void settle() { QVERIFY(waitUntilSettled(*m_group)); }
    QString mountPoint(const QString& name) const { return m_temporary->filePath(name); }

    const bool m_ownMounts;
    QString m_startFolder = QDir::currentPath();
    std::optional<TemporaryFolder> m_temporary;
    std::vector<std::unique_ptr<LoopVolume>> m_mounts;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<StartFolder> m_start;
    DriveList* m_drives = nullptr;
    FileList* m_files = nullptr;
    BrowserGroup* m_group = nullptr;
};

void DrivePopupTest::init()
{
    m_temporary.emplace();
    QVERIFY(m_temporary->isValid());
    makeFolder(m_temporary->filePath(u"shown"_s));
    QVERIFY(QDir::setCurrent(m_temporary->filePath(u"shown"_s)));
}

void DrivePopupTest::cleanup()
{
    m_window.reset();
    m_start.reset();
    QVERIFY(QDir::setCurrent(m_startFolder));
    m_mounts.clear();
    m_temporary.reset();
}

void DrivePopupTest::makeGroup(const OwnVolumes* own)
{
    const ReadingSources sources = own ? own->sources() : ReadingSources();
    m_window = std::make_unique<QWidget>();
    m_window->resize(500, 400);
    m_drives = new DriveList(m_window.get());
    auto* folders = new DirectoryList(m_window.get());
    folders->reader()->setSources(sources);
    m_files = new FileList(m_window.get());
    // The main window's drive box is as narrow as this, and as high as a row.
    m_drives->setGeometry(10, 10, 137, m_drives->sizeHint().height());
    folders->setGeometry(10, 40, 200, 300);
    m_files->setGeometry(220, 40, 200, 300);
    m_start = std::make_unique<StartFolder>();
    m_group = new BrowserGroup(m_drives, folders, m_files, m_start.get(), m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    settle();
}

QString DrivePopupTest::mount(const QString& name)
{
    if (!m_ownMounts)
        return u"no mount namespace of the test's own: it mounts nothing (run it as root)"_s;
    const QString image = m_temporary->filePath(name + u".img"_s);
    m_mounts.push_back(std::make_unique<LoopVolume>(image, mountPoint(name)));
    const QString failure = m_mounts.back()->failure();
    if (!failure.isEmpty()) {
        m_mounts.pop_back();
        return u"cannot mount a loop volume here: "_s + failure;
    }
    return {};
}

QString DrivePopupTest::keepDrives(int count, OwnVolumes* own)
{
    if (own) {
        QList<Volume> listed = {{u"/"_s, u"/dev/vda"_s}};
        for (int i = 0; i < count; ++i)
            listed.append({mountPoint(mountNames[i]), u"/dev/loop%1"_s.arg(i)});
        *own = listed;
        return {};
    }
    while (qsizetype(m_mounts.size()) < count) {
        if (const QString failure = mount(mountNames[m_mounts.size()]); !failure.isEmpty())
            return failure;
    }
    while (qsizetype(m_mounts.size()) > count) {
        const QString failure = m_mounts.back()->unmount();
        m_mounts.pop_back();
        [&] {
            QCOMPARE(failure, QString());
        }();
    }
    return {};
}

void DrivePopupTest::open()
{
    m_drives->showPopup();
    settle();
}

void DrivePopupTest::everyOpeningShowsEveryDrive_data()
{
    QTest::addColumn<bool>("own");   // volumes of the test's own, or mounted
    QTest::addColumn<int>("before"); // drives the test mounts before the window starts
    QTest::addColumn<int>("after");  // the drives mounted once it runs, the first `before` of them
    QTest::addColumn<QStringList>("listed"); // the test's drives listed after the change

    for (const bool own : {false, true}) {
        const char* how = own ? "own" : "mounted";
        QTest::addRow("%s: one drive to two", how) << own << 0 << 1 << QStringList{mountNames[0]};
        QTest::addRow("%s: two drives to three", how)
            << own << 1 << 2 << QStringList{mountNames[0], mountNames[1]};
        QTest::addRow("%s: three drives to two", how)
            << own << 2 << 1 << QStringList{mountNames[0]};
        QTest::addRow("%s: two drives to one", how) << own << 1 << 0 << QStringList{};
    }
}

// After drives came or went, the first opening of the list shows them all, as does the next.
void DrivePopupTest::everyOpeningShowsEveryDrive()
{
    QFETCH(bool, own);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QStringList, listed);
    OwnVolumes volumes;
    OwnVolumes* ownVolumes = own ? &volumes : nullptr;
    if (const QString failure = keepDrives(before, ownVolumes); !failure.isEmpty())
        QSKIP(qPrintable(failure));
    makeGroup(ownVolumes);
    const QStringList machine = rootsOutside(m_drives, m_temporary->path());
    if (const QString failure = keepDrives(after, ownVolumes); !failure.isEmpty())
        QSKIP(qPrintable(failure));
    if (QTest::currentTestFailed())
        return;

    for (const char* opening : {"first", "second"}) {
        open();
        QStringList expected;
        for (const QString& name : std::as_const(listed))
            expected.append(mountPoint(name));
        QCOMPARE(rootsUnder(m_drives, m_temporary->path()), expected);
        QCOMPARE(rootsOutside(m_drives, m_temporary->path()), machine);
        QVERIFY2(
            popupFault(m_drives).isEmpty(),
            qPrintable(u"%1 opening: "_s.arg(QLatin1StringView(opening)) + popupFault(m_drives)));
        m_drives->hidePopup();
    }
}

void DrivePopupTest::aChangeWhileOpenKeepsTheListWhole_data()
{
    QTest::addColumn<bool>("own");
    QTest::newRow("mounted") << false;
    QTest::newRow("own") << true;
}

// The list is open and shows the drives; a drive is mounted, and the folder shown changes, which
// lists the drives along: the list takes the new drive in, whole, and keeps its highlight.
void DrivePopupTest::aChangeWhileOpenKeepsTheListWhole()
{
    QFETCH(bool, own);
    OwnVolumes volumes;
    volumes =
        QList<Volume>({{u"/"_s, u"/dev/vda"_s}, {mountPoint(mountNames[0]), u"/dev/loop0"_s}});
    if (const QString failure = own ? QString() : mount(mountNames[0]); !failure.isEmpty())
        QSKIP(qPrintable(failure));
    makeGroup(own ? &volumes : nullptr);
    open();
    QVERIFY2(popupFault(m_drives).isEmpty(), qPrintable(popupFault(m_drives)));
    QAbstractItemView* view = m_drives->view();
    // The user has moved the highlight from the drive shown, the root, to the test's first.
    const QString highlighted = mountPoint(mountNames[0]);
    QCOMPARE(m_drives->selectedDrive(), u"/"_s);
    view->setCurrentIndex(
        view->model()->index(m_drives->findData(highlighted), m_drives->modelColumn()));
    const int rowsBefore = m_drives->count();

    if (own)
        volumes = QList<Volume>({{u"/"_s, u"/dev/vda"_s},
                                 {mountPoint(mountNames[0]), u"/dev/loop0"_s},
                                 {mountPoint(mountNames[1]), u"/dev/loop1"_s}});
    else
        QCOMPARE(mount(mountNames[1]), QString());
    makeFile(m_temporary->filePath(u"shown/pong.zip"_s));
    QVERIFY(QTest::qWaitFor(
        [&] { return m_files->fileNames() == QStringList{u"pong.zip"_s} && m_group->isSettled(); },
        deadlineMs));

    QVERIFY(view->window()->isVisible());
    QCOMPARE(m_drives->count(), rowsBefore + 1);
    QVERIFY(rootsListed(m_drives).contains(mountPoint(mountNames[1])));
    QVERIFY2(popupFault(m_drives).isEmpty(), qPrintable(popupFault(m_drives)));
    QCOMPARE(view->currentIndex().data(Qt::UserRole).toString(), highlighted);
    m_drives->hidePopup();
}

int main(int argc, char** argv)
{
    // Before any thread starts, so that all of them see the same mounts: what the test mounts is
    // seen by nobody else and goes with it.
    const bool ownMounts = unshare(CLONE_NEWNS) == 0 &&
                           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    DrivePopupTest test(ownMounts);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drive_popup.moc"
