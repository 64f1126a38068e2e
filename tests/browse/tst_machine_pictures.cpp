// SPDX-License-Identifier: GPL-3.0-or-later
// A ROM row's picture: which file of the emulator's snapshot folder pictures a machine, how it is
// decoded and scaled (or refused), and the file list's tooltip that shows it, live, at the
// application's scale, with the window never waiting on the file system.

#include "browse/file_list.h"
#include "browse/folder_reading.h"
#include "browse/machine_pictures.h"
#include "machines/machine_titles.h"

#include "tests/support/deadline.h"
#include "tests/support/held_file_system.h"
#include "tests/support/settling.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zendrix;
using zendrix::testing::deadlineMs;
using zendrix::testing::HeldFileSystem;
using zendrix::testing::waitUntilSettled;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        qFatal("cannot encode a picture");
    return bytes;
}

QByteArray picture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return pngOf(image);
}

// The PNG format's checksum of a chunk's type and data: written out here, as the fixture crafts a
// header that no encoder would write.
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(pngCrc(type + data));
}

// A well-formed header of a 20,000 by 20,000 picture in colour, 1.6 GB decoded, and a little data:
// the file is a few dozen bytes.
QByteArray hugePicture()
{
    const QByteArray header =
        bigEndian(20000) + bigEndian(20000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
}

// A 4,100 by 4,100 picture of one bit a pixel: 2 MB decoded, but more pixels than are decoded.
QByteArray manyPixels()
{
    QImage image(4100, 4100, QImage::Format_Mono);
    image.fill(1);
    return pngOf(image);
}

// A real picture cut in half: its pixels end early.
QByteArray damagedPicture()
{
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x ^ y) % 256));
    const QByteArray whole = pngOf(image);
    return whole.first(whole.size() / 2);
}

QByteArray fileBytes(const QString& kind)
{
    if (kind == u"red")
        return picture({640, 480}, Qt::red);
    if (kind == u"green")
        return picture({640, 480}, Qt::green);
    if (kind == u"blue")
        return picture({640, 480}, Qt::blue);
    if (kind == u"tall")
        return picture({100, 400}, Qt::red);
    if (kind == u"small")
        return picture({120, 90}, Qt::red);
    if (kind == u"wide")
        return picture({9000, 10}, Qt::red);
    if (kind == u"damaged")
        return damagedPicture();
    if (kind == u"huge")
        return hugePicture();
    if (kind == u"many pixels")
        return manyPixels();
    if (kind == u"text")
        return "not a picture\n";
    qFatal("no fixture %s", qPrintable(kind));
}

// Writes "path=kind@seconds" (seconds since the epoch, the file's modification time) under
// `base`; "path/" makes a folder.
void plant(const QString& base, const QStringList& files)
{
    for (const QString& entry : files) {
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(base + u'/' + entry));
            continue;
        }
        const qsizetype equals = entry.indexOf(u'='), at = entry.indexOf(u'@');
        QVERIFY2(equals > 0 && at > equals, qPrintable(entry));
        const QString path = base + u'/' + entry.first(equals);
        writeBytes(path, fileBytes(entry.mid(equals + 1, at - equals - 1)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(entry.mid(at + 1).toLongLong()),
                                 QFileDevice::FileModificationTime));
    }
}

// The picture's size in device pixels at the application's scale, written out for each scale the
// tests run at, for a 640 by 480 picture.
QSize fittedSize()
{
    const qreal ratio = qApp->devicePixelRatio();
    if (qFuzzyCompare(ratio, 1.5))
        return {360, 270};
    if (qFuzzyCompare(ratio, 2.0))
        return {480, 360};
    if (!qFuzzyCompare(ratio, 1.0))
        qFatal("no size written for the scale %f", ratio);
    return {240, 180};
}

} // namespace

class MachinePicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void filesOfAMachine_data();
    void filesOfAMachine();
    void fittedOrRefused_data();
    void fittedOrRefused();
    void tooltipShowsThePicture_data();
    void tooltipShowsThePicture();
    void theTooltipsPictureIsSharp();
    void aPictureSavedWhileOpenShowsAtTheNextTooltip();
    void aHeldReadLeavesTheWindowLive();

private:
    struct Shown
    {
        std::unique_ptr<FileList> list;
        MachinePictures* pictures;
        QModelIndex pong;
    };
    // A file list of pong.zip and 1942.zip, whose titles tell `snapshots`.
    Shown showRoms(const QString& snapshots);
    // The pointer rests on the row: the tooltip opens.
    static void hover(FileList& list, const QModelIndex& row);

    QTemporaryDir m_base;
};

void MachinePicturesTest::filesOfAMachine_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("two snapshots: the newer")
        << u"pong"_s
        << QStringList{u"snap/pong/0000.png=red@100"_s, u"snap/pong/0001.png=red@200"_s}
        << QStringList{u"snap/pong/0001.png"_s};
    // The emulator takes the first free number: a lower number may be the newer.
    QTest::newRow("a lower number saved later")
        << u"pong"_s
        << QStringList{u"snap/pong/0000.png=red@300"_s, u"snap/pong/0001.png=red@200"_s}
        << QStringList{u"snap/pong/0000.png"_s};
    QTest::newRow("saved at once: the higher number")
        << u"pong"_s
        << QStringList{u"snap/pong/9999.png=red@100"_s, u"snap/pong/10000.png=red@100"_s,
                       u"snap/pong/0010.png=red@100"_s}
        << QStringList{u"snap/pong/10000.png"_s};
    QTest::newRow("a pack's picture")
        << u"pong"_s << QStringList{u"snap/pong.png=red@100"_s} << QStringList{u"snap/pong.png"_s};
    QTest::newRow("a snapshot, then the pack's")
        << u"pong"_s << QStringList{u"snap/pong.png=red@500"_s, u"snap/pong/0000.png=red@100"_s}
        << QStringList{u"snap/pong/0000.png"_s, u"snap/pong.png"_s};
    QTest::newRow("none of this machine")
        << u"pong"_s
        << QStringList{u"snap/pongx.png=red@100"_s, u"snap/pongx/0000.png=red@100"_s,
                       u"snap/pong/notes.txt=text@100"_s, u"snap/pong/folder.png/"_s}
        << QStringList{};
    QTest::newRow("names in more than one script")
        << u"e\u0301\u0644"_s << QStringList{u"snap/e\u0301\u0644/0000.png=red@100"_s}
        << QStringList{u"snap/e\u0301\u0644/0000.png"_s};
    QTest::newRow("no way out of the folder")
        << u".."_s << QStringList{u"x.png=red@100"_s, u"snap/x/0000.png=red@100"_s}
        << QStringList{};
}

void MachinePicturesTest::filesOfAMachine()
{
    QFETCH(QString, machine);
    QFETCH(QStringList, files);
    QFETCH(QStringList, found);
    QTemporaryDir base;
    plant(base.path(), files);
    QStringList paths;
    for (const PictureFile& file :
         machinePictureFiles(base.filePath(u"snap"_s), machine, Cancellation::never()))
        paths.append(QDir(base.path()).relativeFilePath(file.path));
    QCOMPARE(paths, found);
}

void MachinePicturesTest::fittedOrRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("size"); // in device pixels; empty for none

    QTest::newRow("at scale 1") << u"red"_s << 1.0 << QSize(240, 180);
    QTest::newRow("at scale 1.5") << u"red"_s << 1.5 << QSize(360, 270);
    QTest::newRow("at scale 2") << u"red"_s << 2.0 << QSize(480, 360);
    QTest::newRow("tall") << u"tall"_s << 1.0 << QSize(45, 180);
    QTest::newRow("small, made larger") << u"small"_s << 2.0 << QSize(480, 360);
    QTest::newRow("damaged") << u"damaged"_s << 1.0 << QSize(0, 0);
    QTest::newRow("20,000 by 20,000") << u"huge"_s << 1.0 << QSize(0, 0);
    QTest::newRow("wider than is decoded") << u"wide"_s << 1.0 << QSize(0, 0);
    QTest::newRow("more pixels than are decoded") << u"many pixels"_s << 1.0 << QSize(0, 0);
    QTest::newRow("not a picture") << u"text"_s << 1.0 << QSize(0, 0);
}

void MachinePicturesTest::fittedOrRefused()
{
    QFETCH(QString, kind);
    QFETCH(qreal, ratio);
    QFETCH(QSize, size);
    QTemporaryDir base;
    const QString path = base.filePath(u"pong.png"_s);
    writeBytes(path, fileBytes(kind));
    const QImage fitted = fittedPicture(path, ratio);
    QCOMPARE(fitted.size(), size);
    if (size.isEmpty())
        return;
    QCOMPARE(fitted.devicePixelRatio(), ratio);
    QCOMPARE(fitted.pixelColor(size.width() / 2, size.height() / 2), QColor(Qt::red));
}

MachinePicturesTest::Shown MachinePicturesTest::showRoms(const QString& snapshots)
{
    const QString roms = m_base.filePath(u"roms"_s);
    QDir().mkpath(roms);
    for (const QString& name : {u"pong.zip"_s, u"1942.zip"_s})
        writeBytes(roms + u'/' + name, {});
    Shown shown;
    shown.list = std::make_unique<FileList>();
    shown.list->resize(200, 300);
    shown.list->showFolder({roms, readFolder(roms)});
    shown.list->setMachineTitles(std::make_shared<const MachineTitles>(MachineTitles::fromListing(
        "\tsnapshots\t" + QFile::encodeName(snapshots) + "\npong\tPong\n1942\t1942\n")));
    shown.list->show();
    if (!QTest::qWaitForWindowExposed(shown.list.get()))
        qFatal("the list was not shown");
    shown.pictures = shown.list->findChild<MachinePictures*>();
    shown.pong = shown.list->model()->index(int(shown.list->fileNames().indexOf(u"pong.zip"_s)), 0);
    return shown;
}

void MachinePicturesTest::hover(FileList& list, const QModelIndex& row)
{
    const QPoint place = list.visualRect(row).center();
    QHelpEvent event(QEvent::ToolTip, place, list.viewport()->mapToGlobal(place));
    QApplication::sendEvent(list.viewport(), &event);
}

void MachinePicturesTest::tooltipShowsThePicture_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QColor>("colour"); // invalid for no picture

    QTest::newRow("the newest snapshot")
        << QStringList{u"pong/0000.png=blue@100"_s, u"pong/0001.png=red@200"_s,
                       u"pong.png=green@300"_s}
        << QColor(Qt::red);
    QTest::newRow("a pack's picture") << QStringList{u"pong.png=green@100"_s} << QColor(Qt::green);
    QTest::newRow("a damaged snapshot gives way")
        << QStringList{u"pong/0000.png=damaged@200"_s, u"pong.png=green@100"_s}
        << QColor(Qt::green);
    QTest::newRow("a huge picture") << QStringList{u"pong.png=huge@100"_s} << QColor();
    QTest::newRow("a damaged one alone") << QStringList{u"pong.png=damaged@100"_s} << QColor();
    QTest::newRow("none") << QStringList{u"1942.png=red@100"_s} << QColor();
}

void MachinePicturesTest::tooltipShowsThePicture()
{
    QFETCH(QStringList, files);
    QFETCH(QColor, colour);
    QTemporaryDir snapshots;
    plant(snapshots.path(), files);
    Shown shown = showRoms(snapshots.path());
    QVERIFY(shown.pictures);

    // The text at once; the picture once it has been found, in the tooltip still open.
    hover(*shown.list, shown.pong);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), u"Pong"_s);
    QVERIFY(waitUntilSettled(*shown.pictures));
    const QImage image = shown.pong.data(UniformListView::PictureRole).value<QImage>();
    if (!colour.isValid()) {
        QVERIFY(image.isNull());
        QCOMPARE(QToolTip::text(), u"Pong"_s);
        QToolTip::hideText();
        return;
    }
    QCOMPARE(image.size(), fittedSize());
    QCOMPARE(image.devicePixelRatio(), qApp->devicePixelRatio());
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), colour);
    QVERIFY(QTest::qWaitFor([] { return QToolTip::text().contains(u"data:image/png;base64,"_s); },
                            deadlineMs));
    // Drawn at 240 by 180 window pixels, whatever the scale.
    QVERIFY2(QToolTip::text().contains(u"width=\"240\" height=\"180\""_s),
             qPrintable(QToolTip::text().right(300)));
    QVERIFY(QToolTip::text().contains(u">Pong<"_s));
    // Another row's tooltip has none.
    const QModelIndex other = shown.list->model()->index(1 - shown.pong.row(), 0);
    QCOMPARE(other.data(UniformListView::PictureRole), QVariant());
    QToolTip::hideText();
}

// The longest run of pixels in a row of `image` that alternate between black and white.
int longestAlternation(const QImage& image)
{
    int longest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xffffff;
            const bool pure = pixel == 0 || pixel == 0xffffff;
            const bool alternates =
                pure && x > 0 && (image.pixel(x - 1, y) & 0xffffff) == (pixel ^ 0xffffff);
            run = alternates ? run + 1 : (pure ? 1 : 0);
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A picture of the size it is shown at, in device pixels, of black and white pixels by turns, is
// drawn pixel for pixel: neither blurred nor doubled at 1.5 or 2 times the scale.
void MachinePicturesTest::theTooltipsPictureIsSharp()
{
    QTemporaryDir snapshots;
    QImage checks(fittedSize(), QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    writeBytes(snapshots.filePath(u"pong.png"_s), pngOf(checks));
    Shown shown = showRoms(snapshots.path());
    hover(*shown.list, shown.pong);
    QVERIFY(QTest::qWaitFor([] { return QToolTip::text().contains(u"<img"_s); }, deadlineMs));
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QLabel") && widget->isVisible())
            tip = widget;
    QVERIFY(tip);
    const QImage drawn = tip->grab().toImage();
    QCOMPARE(drawn.devicePixelRatio(), qApp->devicePixelRatio());
    QVERIFY2(longestAlternation(drawn) >= fittedSize().width() - 2,
             qPrintable(QString::number(longestAlternation(drawn))));
    QToolTip::hideText();
}

// Each tooltip looks again: a snapshot saved, or the pictures taken away, while the window is
// open show at the next one.
void MachinePicturesTest::aPictureSavedWhileOpenShowsAtTheNextTooltip()
{
    QTemporaryDir snapshots;
    Shown shown = showRoms(snapshots.path());
    hover(*shown.list, shown.pong);
    QVERIFY(waitUntilSettled(*shown.pictures));
    QCOMPARE(QToolTip::text(), u"Pong"_s);

    plant(snapshots.path(), {u"pong.png=green@100"_s});
    hover(*shown.list, shown.pong);
    QVERIFY(QTest::qWaitFor([] { return QToolTip::text().contains(u"<img"_s); }, deadlineMs));
    QCOMPARE(shown.pong.data(UniformListView::PictureRole).value<QImage>().pixelColor(10, 10),
             QColor(Qt::green));

    // F12 in the game.
    plant(snapshots.path(), {u"pong/0000.png=red@200"_s});
    QSignalSpy changed(shown.pictures, &MachinePictures::changed);
    hover(*shown.list, shown.pong);
    QVERIFY(changed.wait(deadlineMs));
    QCOMPARE(shown.pong.data(UniformListView::PictureRole).value<QImage>().pixelColor(10, 10),
             QColor(Qt::red));
    QVERIFY(waitUntilSettled(*shown.pictures));

    QVERIFY(QDir(snapshots.filePath(u"pong"_s)).removeRecursively());
    QVERIFY(QFile::remove(snapshots.filePath(u"pong.png"_s)));
    hover(*shown.list, shown.pong);
    QVERIFY(QTest::qWaitFor([] { return QToolTip::text() == u"Pong"_s; }, deadlineMs));
    QVERIFY(waitUntilSettled(*shown.pictures));
    QCOMPARE(shown.pong.data(UniformListView::PictureRole), QVariant());
    QToolTip::hideText();
}

// The snapshot folder on a share that stops answering as the picture is opened: the tooltip shows
// its text and the window goes on; the picture comes once the share answers.
void MachinePicturesTest::aHeldReadLeavesTheWindowLive()
{
    QDir base(m_base.path());
    QVERIFY(base.mkpath(u"share/snap"_s) && base.mkpath(u"mount"_s));
    writeBytes(base.filePath(u"share/snap/pong.png"_s), picture({640, 480}, Qt::green));
    HeldFileSystem share(QStringLiteral(ZENDRIX_HELD_FS), base.filePath(u"share"_s),
                         base.filePath(u"mount"_s));
    if (!share.notice().isEmpty())
        QSKIP(qPrintable(u"No FUSE file system: "_s + share.notice()));
    QVERIFY2(share.isMounted(), qPrintable(share.failure()));
    QVERIFY(share.hold(u"open"_s, u"/snap/pong.png"_s));

    Shown shown = showRoms(base.filePath(u"mount/snap"_s));
    hover(*shown.list, shown.pong);
    QCOMPARE(QToolTip::text(), u"Pong"_s);
    QVERIFY(share.waitUntilHeld(u"open"_s, u"/snap/pong.png"_s));
    // The window's thread goes on: its timers run, its rows answer, the tooltip stays.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QVERIFY(QTest::qWaitFor([&ran] { return ran; }, deadlineMs));
    hover(*shown.list, shown.pong);
    QCOMPARE(QToolTip::text(), u"Pong"_s);
    QCOMPARE(shown.pong.data(UniformListView::TitleRole).toString(), u"Pong"_s);
    QVERIFY(!shown.pictures->isSettled());

    QVERIFY(share.release(u"open"_s, u"/snap/pong.png"_s));
    QVERIFY(waitUntilSettled(*shown.pictures));
    hover(*shown.list, shown.pong);
    QVERIFY(QTest::qWaitFor([] { return QToolTip::text().contains(u"<img"_s); }, deadlineMs));
    QCOMPARE(shown.pong.data(UniformListView::PictureRole).value<QImage>().size(), fittedSize());
    QToolTip::hideText();
}

QTEST_MAIN(MachinePicturesTest)
#include "tst_machine_pictures.moc"
