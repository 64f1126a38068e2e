// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_fixture.h"

#include "browse/directory_list.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace zendrix::test {

namespace {

// Builds real entries on disk for the browser tests, drives the item views over them and waits for
// their readings. Failed system calls go through one check that marks the running test as failed
// but returns, so helpers carry on after it. Faults come in two steps: constructing one prepares
// the path, and striking it breaks a folder that was usable until then. A permission fault hidden
// by root's rights is tested by running the same row again in a child process, whose exit code and
// output become this row's verdict.
QByteArray systemPath(const QString& path)
{
    return QFile::encodeName(path);
}

// Reads errno, so it must run before another system call can overwrite the failed call's error.
QString failureText(const char* what, const QString& path)
{
    return u"%1 %2: %3"_s.arg(QString::fromUtf8(what), path,
                              QString::fromLocal8Bit(std::strerror(errno)));
}

// The failure is reported at the line below whichever helper failed, so the text has to name the
// call and the path. Nothing is thrown to the caller: one that goes on to use the call's result
// must check it itself.
void verifySystemCall(bool succeeded, const char* what, const QString& path)
{
    if (!succeeded)
        QTest::qFail(qPrintable(failureText(what, path)), __FILE__, __LINE__);
}

// Appends components of a slash and 100 letters until the length is reached, then cuts. From a
// base of 20 characters to 4000 takes 40 rounds, giving 4060, cut to 4000. Components of 100 stay
// below the usual name limit of 255, so only the length of the whole path can be at fault.
QString pathOfLength(const QString& base, qsizetype length)
{
    QString path = base;
    while (path.size() < length)
        path += u'/' + QString(100, u'd');
    return path.first(length);
}

// A result other than zero ends the walk, so the first entry that cannot be removed leaves the
// rest in place.
int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::remove(path);
}

} // namespace

// Automatic removal is off because the destructor does the removing.
TemporaryFolder::TemporaryFolder()
{
    m_folder.setAutoRemove(false);
}

TemporaryFolder::~TemporaryFolder()
{
    // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be removed.
    // FTW_PHYS removes links themselves rather than following them out of the temporary folder. At
    // most 16 folders are held open at a time.
    if (m_folder.isValid())
        ::nftw(systemPath(m_folder.path()).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void makeFile(const QString& path)
{
    makeFileNamed(systemPath(path));
}

// A folder that is already there counts as success, so callers may ask for the same one
// repeatedly; makeFolderNamed fails in that case.
void makeFolder(const QString& path)
{
    verifySystemCall(QDir().mkpath(path), "mkpath", path);
}

// The target is stored as written and need not exist. A relative one is resolved from the folder
// that holds the link.
void makeLink(const QString& target, const QString& link)
{
    verifySystemCall(::symlink(systemPath(target).constData(), systemPath(link).constData()) == 0,
                     "symlink", link);
}

void makeFileNamed(const QByteArray& path)
{
    // O_EXCL makes an existing name an error, so a test cannot silently reuse an earlier file.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    verifySystemCall(descriptor >= 0, "open", QFile::decodeName(path));
    if (descriptor >= 0)
        ::close(descriptor);
}

void makeFolderNamed(const QByteArray& path)
{
    verifySystemCall(::mkdir(path.constData(), 0755) == 0, "mkdir", QFile::decodeName(path));
}

void makeEntry(Entry entry, const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    // Links point out of the listed folder, so that their targets are not listed themselves.
    const QString targets = QFileInfo(folder).path() + u"/link-targets"_s;
    switch (entry) {
    case Entry::PlainFile:
        makeFile(path);
        break;
    case Entry::ExecutableFile:
        makeFile(path);
        // Files are created with mode 0644 at most, so the execute bits have to be added
        // afterwards.
        verifySystemCall(::chmod(systemPath(path).constData(), 0755) == 0, "chmod", path);
        break;
    case Entry::Folder:
        makeFolder(path);
        break;
    case Entry::LinkToFile:
        makeFolder(targets);
        makeFile(targets + u'/' + name);
        makeLink(targets + u'/' + name, path);
        break;
    case Entry::LinkToFolder:
        makeFolder(targets + u'/' + name);
        makeLink(targets + u'/' + name, path);
        break;
    case Entry::BrokenLink:
        makeLink(targets + u"/nothing-here"_s, path);
        break;
    case Entry::LinkToItself:
        // The bare name is relative to the link's own folder and so leads back to the link.
        makeLink(name, path);
        break;
    case Entry::LinkToDevice:
        // The target exists but is neither a regular file nor a folder, unlike that of a broken
        // link.
        makeLink(u"/dev/null"_s, path);
        break;
    case Entry::Fifo:
        verifySystemCall(::mkfifo(systemPath(path).constData(), 0644) == 0, "mkfifo", path);
        break;
    case Entry::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = systemPath(path);
        // The strict comparison leaves room for a final zero byte, which the zeroed address
        // already supplies.
        QVERIFY2(size_t(bytes.size()) < sizeof address.sun_path, "socket path too long");
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        verifySystemCall(descriptor >= 0, "socket", path);
        // Binding is what creates the entry on disk; it stays there after the descriptor is
        // closed.
        verifySystemCall(
            ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0,
            "bind", path);
        ::close(descriptor);
        break;
    }
    }
}

// Extension and execute permission make no difference to the expected listing. A leading dot hides
// files and folders alike, links count as what they lead to, and anything else belongs in neither
// list.
void addEntryRows()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("isFolder");

    QTest::newRow("zip archive") << Entry::PlainFile << u"pacman.zip"_s << true << false;
    QTest::newRow("no extension") << Entry::PlainFile << u"mame"_s << true << false;
    QTest::newRow("unusual extension") << Entry::PlainFile << u"rom.7z.part"_s << true << false;
    QTest::newRow("upper-case name") << Entry::PlainFile << u"SF2.ZIP"_s << true << false;
    QTest::newRow("spaces") << Entry::PlainFile << u"Street Fighter II.zip"_s << true << false;
    QTest::newRow("non-ASCII name") << Entry::PlainFile << u"ゲーム.zip"_s << true << false;
    QTest::newRow("executable") << Entry::ExecutableFile << u"mame64"_s << true << false;
    QTest::newRow("dot-file") << Entry::PlainFile << u".mamerc"_s << false << false;
    QTest::newRow("dot-file with extension")
        << Entry::PlainFile << u".pacman.zip"_s << false << false;
    QTest::newRow("folder") << Entry::Folder << u"roms"_s << false << true;
    QTest::newRow("dot-folder") << Entry::Folder << u".config"_s << false << false;
    QTest::newRow("link to a file") << Entry::LinkToFile << u"latest.zip"_s << true << false;
    QTest::newRow("link to a folder") << Entry::LinkToFolder << u"current"_s << false << true;
    QTest::newRow("broken link") << Entry::BrokenLink << u"gone.zip"_s << false << false;
    QTest::newRow("link to itself") << Entry::LinkToItself << u"loop"_s << false << false;
    QTest::newRow("link to a device") << Entry::LinkToDevice << u"null"_s << false << false;
    QTest::newRow("fifo") << Entry::Fifo << u"pipe"_s << false << false;
    QTest::newRow("socket") << Entry::Socket << u"mame.sock"_s << false << false;
}

void addFaultRows(FaultRows rows)
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("errorNumber");

    QTest::newRow("vanished") << Fault::Vanished << ENOENT;
    QTest::newRow("unreadable") << Fault::Unreadable << EACCES;
    QTest::newRow("replaced by a file") << Fault::ReplacedByAFile << ENOTDIR;
    // The rows above start from a folder that can be listed first; those below are faulty from the
    // moment they are made.
    if (rows == FaultRows::OfAnExistingFolder)
        return;
    QTest::newRow("link to itself") << Fault::LinkToItself << ELOOP;
    QTest::newRow("two links to each other") << Fault::LinksToEachOther << ELOOP;
    QTest::newRow("path through a file") << Fault::ThroughAFile << ENOTDIR;
    QTest::newRow("name over NAME_MAX") << Fault::NameOverNameMax << ENAMETOOLONG;
    // Long, but below Linux's PATH_MAX of 4096, so the missing folder is reported rather than the
    // length; 5000 characters go over it.
    QTest::newRow("missing path of 4,000 characters")
        << Fault::MissingPathOf4000Characters << ENOENT;
    QTest::newRow("path over PATH_MAX") << Fault::PathOverPathMax << ENAMETOOLONG;
}

// The first three cases leave a working folder until strike() is called. The others are complete
// here, and strike() changes nothing on disk for them.
FaultyFolder::FaultyFolder(Fault fault, const QString& base) : m_fault(fault)
{
    switch (fault) {
    case Fault::Vanished:
        m_path = base + u"/vanished"_s;
        makeFolder(m_path);
        break;
    case Fault::Unreadable:
        m_path = base + u"/locked"_s;
        makeFolder(m_path);
        // Made while the folder is still open to writing. With a file inside, the folder cannot be
        // removed until its permissions are back.
        makeFile(m_path + u"/inside.zip"_s);
        break;
    case Fault::ReplacedByAFile:
        m_path = base + u"/replaced"_s;
        makeFolder(m_path);
        break;
    case Fault::LinkToItself:
        m_path = base + u"/self"_s;
        makeLink(u"self"_s, m_path);
        break;
    case Fault::LinksToEachOther:
        m_path = base + u"/ping"_s;
        makeLink(u"pong"_s, m_path);
        makeLink(u"ping"_s, base + u"/pong"_s);
        break;
    case Fault::ThroughAFile:
        makeFile(base + u"/plain.zip"_s);
        m_path = base + u"/plain.zip/roms"_s;
        break;
    case Fault::NameOverNameMax:
        m_path = base + u'/' + QString(300, u'n');
        break;
    case Fault::MissingPathOf4000Characters:
        m_path = pathOfLength(base, 4000);
        break;
    case Fault::PathOverPathMax:
        m_path = pathOfLength(base, 5000);
        break;
    }
}

// Must run before the enclosing temporary folder is removed, so declare the fault after that
// folder.
FaultyFolder::~FaultyFolder()
{
    if (m_fault == Fault::Unreadable && m_struck)
        ::chmod(systemPath(m_path).constData(), 0755);
}

QString FaultyFolder::shownName() const
{
    return QFileInfo(m_path).fileName();
}

void FaultyFolder::strike()
{
    m_struck = true;
    // A replaced folder has to go first, since makeFile refuses a name that is taken.
    if (m_fault == Fault::Vanished || m_fault == Fault::ReplacedByAFile)
        verifySystemCall(QDir(m_path).removeRecursively(), "remove", m_path);
    if (m_fault == Fault::ReplacedByAFile)
        makeFile(m_path);
    if (m_fault == Fault::Unreadable)
        verifySystemCall(::chmod(systemPath(m_path).constData(), 0) == 0, "chmod", m_path);
}

namespace {

// When started is false the run gives no verdict and output holds the reason. An exitCode of -1
// means that the child did not end normally.
struct ChildRun
{
    bool started = false;
    int exitCode = -1;
    QString output;
};

ChildRun runAsUnprivilegedUser(const QString& function, const QString& row)
{
    ChildRun run;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        run.output = u"there is no user nobody"_s;
        return run;
    }
    // Copied out because getpwnam returns storage that a later lookup may overwrite.
    const uid_t user = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Root's home and runtime folder may be closed to the new user, as may the current folder,
    // hence also the change to the root folder below.
    environment.insert(u"HOME"_s, QDir::tempPath());
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(u"/"_s);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec. Should the child keep root's rights, it must not
    // run the test at all: it would only start another child.
    child.setChildProcessModifier([user, group] {
        // The user is changed last: once root's rights are gone, the groups can no longer be set.
        // _exit ends the forked copy without running the parent's exit handlers.
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
            ::_exit(126);
    });
    // Qt Test takes "function:row" as the one row to run.
    child.start(QCoreApplication::applicationFilePath(), {function + u':' + row});
    if (!child.waitForStarted()) {
        run.output = child.errorString();
        return run;
    }
    // A child that hangs is ended: the run fails as one that crashed, with what it printed.
    if (!child.waitForFinished(zendrix::testing::deadlineMs)) {
        child.kill();
        child.waitForFinished();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // 126 is the code the modifier exits with when it cannot drop root's rights, so the test never
    // ran.
    run.started = run.exitCode != 126;
    return run;
}

} // namespace

namespace {

// The macros return from this function only, so its caller still has to leave the test.
void runCurrentRowAsUnprivilegedUser()
{
    const ChildRun run = runAsUnprivilegedUser(QString::fromUtf8(QTest::currentTestFunction()),
                                               QString::fromUtf8(QTest::currentDataTag()));
    if (!run.started)
        QSKIP(qPrintable(u"cannot run as an unprivileged user: "_s + run.output));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // A skipped test also exits with 0, so only the printed log tells it from a pass.
    if (run.output.contains(u"SKIP   :"_s))
        QSKIP(qPrintable(run.output));
}

} // namespace

bool ranAsUnprivilegedUser(Fault fault)
{
    // In the child the effective user is no longer root, so this returns false there and the row
    // really runs, with no further child.
    if (fault != Fault::Unreadable || ::geteuid() != 0)
        return false;
    runCurrentRowAsUnprivilegedUser();
    return true;
}

QStringList rowTexts(const QAbstractItemView* view)
{
    QStringList texts;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

namespace {

QPoint centreOfRow(QAbstractItemView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    // Scrolled to first, since a row out of view has its rectangle outside the viewport, where a
    // click would miss it.
    view->scrollTo(index);
    return view->visualRect(index).center();
}

} // namespace

void clickRow(QAbstractItemView* view, int row)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOfRow(view, row));
}

void doubleClickRow(QAbstractItemView* view, int row)
{
    // Taken once, so that both clicks land on the same spot even if the first one scrolls the
    // view.
    const QPoint centre = centreOfRow(view, row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    // Other views, such as the file list, fail the cast and are not waited for.
    if (const auto* folders = qobject_cast<const DirectoryList*>(view))
        QVERIFY(readingEnded(*folders));
}

bool readingEnded(const DirectoryList& folders)
{
    return zendrix::testing::waitUntilSettled(*folders.reader()) && !folders.isReading();
}

bool openPath(DirectoryList& folders, const QString& path)
{
    // Watches from before the path is set, so that no change is missed. Exactly one must come: a
    // failed reading that changes nothing gives false, and so does a second change.
    QSignalSpy changes(&folders, &DirectoryList::changed);
    folders.setPath(path);
    return readingEnded(folders) && changes.size() == 1;
}

} // namespace zendrix::test
