// SPDX-License-Identifier: GPL-3.0-or-later
// The icons the artwork generator draws for the desktop's icon theme: full colour at every size
// the theme asks for, and a scalable picture that is the same drawing.

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString artwork(const QString& name)
{
    return QStringLiteral(ZENDRIX_ARTWORK_DIR) + u'/' + name;
}

// A point of the icon's 32 x 32 drawing grid, on a picture `size` pixels wide.
QPoint at(double x, double y, int size)
{
    return QPoint(static_cast<int>(x * size / 32), static_cast<int>(y * size / 32));
}

} // namespace

class ArtworkTest : public QObject
{
    Q_OBJECT

private slots:
    void themeIconIsFullColour_data();
    void themeIconIsFullColour();
    void scalableIconIsTheSameDrawing_data();
    void scalableIconIsTheSameDrawing();
};

void ArtworkTest::themeIconIsFullColour_data()
{
    QTest::addColumn<int>("size");
    for (int size : {48, 64, 128, 256})
        QTest::addRow("%d px", size) << size;
}

// A red tile with white letters over a dark game pad, on a transparent ground, in more colours
// than the window's 16.
void ArtworkTest::themeIconIsFullColour()
{
    QFETCH(int, size);
    const QImage icon(artwork(u"zendrix-%1.png"_s.arg(size)));
    QCOMPARE(icon.size(), QSize(size, size));
    QCOMPARE(icon.colorCount(), 0); // no palette
    QVERIFY(icon.hasAlphaChannel());

    const QImage pixels = icon.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(pixels.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(pixels.pixel(size - 1, size - 1)), 0);
    QCOMPARE(pixels.pixel(at(6, 4, size)), qRgb(255, 255, 255)); // the Z's top bar
    const QRgb tile = pixels.pixel(at(16, 15.5, size));
    QVERIFY2(qRed(tile) > 180 && qGreen(tile) < 80 && qBlue(tile) < 80, "the tile is red");
    const QRgb pad = pixels.pixel(at(16, 26, size));
    QVERIFY2(qRed(pad) < 60 && qGreen(pad) < 60 && qBlue(pad) < 60, "the game pad is dark");

    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            colours.insert(pixels.pixel(x, y));
    }
    QVERIFY2(colours.size() > 64, qPrintable(QString::number(colours.size())));
}

void ArtworkTest::scalableIconIsTheSameDrawing_data()
{
    QTest::addColumn<int>("size");
    for (int size : {48, 256})
        QTest::addRow("%d px", size) << size;
}

// Rendered at a theme icon's size, the SVG matches that icon but for the edges' antialiasing.
void ArtworkTest::scalableIconIsTheSameDrawing()
{
    QFETCH(int, size);
    QSvgRenderer svg(artwork(u"zendrix.svg"_s));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 32, 32));

    QImage rendered(size, size, QImage::Format_ARGB32);
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    svg.render(&painter);
    painter.end();
    const QImage icon =
        QImage(artwork(u"zendrix-%1.png"_s.arg(size))).convertToFormat(QImage::Format_ARGB32);

    qint64 difference = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = rendered.pixel(x, y), b = icon.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                          qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
        }
    }
    const double perChannel = difference / (4.0 * size * size);
    QVERIFY2(perChannel < 2.0, qPrintable(QString::number(perChannel)));
}

QTEST_MAIN(ArtworkTest)
#include "tst_artwork.moc"
