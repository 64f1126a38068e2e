// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's pictures: the banner, the author's picture and the icons.
// Run at build time: make_artwork OUTPUT_FOLDER
//
//   banner.picture   500 x 120, "ZENDRIX V" and the version in metallic letters over dark purple
//                    with glowing light streaks
//   author.picture   320 x 240, the authors' handle in the same letters over black with streaks
//   author-200x120.picture  the same, smoothly scaled to the size the main window shows it at
//                    on a 96-dpi screen
//   zendrix-32.png,  the window icon in 16 colours: a red square, a line of white block letters
//   zendrix-16.png   and a black game pad below them
//   zendrix-48.png,  the same icon in full colour for the desktop's icon theme: a rounded, shaded
//   zendrix-64.png,  red tile on a transparent ground, with the letters and the game pad
//   zendrix-128.png,
//   zendrix-256.png
//   zendrix.svg      that full-colour icon as a scalable picture, from the same drawing
//   folder-*.png     the directory lists' closed and open folders, at 16 and 32 pixels
//
// The banner and the author's picture are baseline JPEG pictures, stored as they decode, in the
// window's pixel format (app/stored_picture.h): the program shows them without decoding anything.

#include "app/stored_picture.h"
#include "packaging/version.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Soft diagonal light streaks: thin bright lines with a wide faint glow around each.
void drawLightStreaks(QPainter& painter, const QSize& size, QColor colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const int w = size.width(), h = size.height();
    const struct
    {
        double x0, y0, x1, y1, width;
    } streaks[] = {{-0.1, 0.9, 0.7, -0.1, 1.0},
                   {0.2, 1.1, 1.1, 0.1, 1.6},
                   {0.55, 1.1, 1.2, 0.4, 0.8},
                   {-0.2, 0.5, 0.5, -0.2, 0.7},
                   {0.75, 1.2, 1.3, 0.65, 1.2}};
    for (const auto& s : streaks) {
        const QLineF line(s.x0 * w, s.y0 * h, s.x1 * w, s.y1 * h);
        for (int glow = 6; glow >= 0; --glow) {
            QColor c = colour;
            c.setAlpha(glow == 0 ? 200 : 18);
            painter.setPen(QPen(c, s.width + glow * 3.0, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(line);
        }
    }
    painter.restore();
}

// Large letters filled with a brushed-metal gradient and a dark rim.
void drawMetallicText(QPainter& painter, const QRectF& box, const QString& text, double pixelSize)
{
    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setLetterSpacing(QFont::PercentageSpacing, 106);

    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    path.translate(box.center() - bounds.center());

    const QRectF letters = path.boundingRect();
    QLinearGradient metal(letters.topLeft(), letters.bottomLeft());
    metal.setColorAt(0.00, QColor(250, 250, 255));
    metal.setColorAt(0.45, QColor(170, 175, 195));
    metal.setColorAt(0.50, QColor(80, 82, 100));
    metal.setColorAt(0.62, QColor(200, 205, 225));
    metal.setColorAt(1.00, QColor(120, 120, 140));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 10, 40), 2.0));
    painter.setBrush(metal);
    painter.drawPath(path);
    painter.restore();
}

QImage banner()
{
    QImage image(500, 120, QImage::Format_RGB32);
    image.fill(QColor(3, 0, 67));
    QPainter painter(&image);
    QRadialGradient purple(QPointF(250, 60), 260);
    purple.setColorAt(0.0, QColor(60, 10, 90));
    purple.setColorAt(1.0, QColor(3, 0, 67));
    painter.fillRect(image.rect(), purple);
    drawLightStreaks(painter, image.size(), QColor(190, 120, 255));
    drawMetallicText(painter, image.rect(), u"ZENDRIX V%1"_s.arg(QStringView(zendrix::versionText)),
                     52);
    return image;
}

QImage authorPicture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawLightStreaks(painter, image.size(), QColor(120, 160, 255));
    drawMetallicText(painter, QRectF(0, 40, 320, 80), u"ZENDRIX"_s, 54);
    drawMetallicText(painter, QRectF(0, 120, 320, 80), u"DEVS"_s, 54);
    return image;
}

// The sixteen colours of the classic VGA palette.
QList<QRgb> sixteenColours()
{
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// "ZDX" in 3 x 5 block letters, two units a block, on the icon's 32 x 32 grid.
void drawLetters(QPainter& painter, QPointF offset, const QColor& colour)
{
    const char* letters[5] = {"111 110 101", "001 101 101", "010 101 010", "100 101 101",
                              "111 110 101"};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; letters[row][column] != '\0'; ++column) {
            if (letters[row][column] == '1')
                painter.fillRect(
                    QRectF(QPointF(5 + column * 2, 3 + row * 2) + offset, QSizeF(2, 2)), colour);
        }
    }
}

// The window icon in 16 colours, as the design has it: drawn on a 32 x 32 grid and scaled down
// for the small icon.
QImage icon(int size)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QPainter painter(&image);
    drawLetters(painter, {0, 0}, Qt::white);

    // The game pad: a rounded body, a cross on the left, two buttons on the right.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRect(3, 17, 26, 11), 4, 4);
    painter.fillRect(7, 21, 7, 3, QColor(128, 128, 128));
    painter.fillRect(9, 19, 3, 7, QColor(128, 128, 128));
    painter.fillRect(20, 20, 3, 3, QColor(255, 0, 0));
    painter.fillRect(24, 23, 3, 3, QColor(255, 255, 0));
    painter.end();

    if (size != 32)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image.convertToFormat(QImage::Format_Indexed8, sixteenColours(), Qt::ThresholdDither);
}

// The same icon in full colour on the 32 x 32 grid, for any painter and size: a rounded red tile
// lit from above, the letters with a soft shadow, a shaded game pad with round buttons.
void drawFullColourIcon(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient red(0, 1.5, 0, 30.5);
    red.setColorAt(0, QColor(255, 90, 70));
    red.setColorAt(1, QColor(185, 0, 0));
    painter.setPen(QPen(QColor(110, 0, 0), 0.75));
    painter.setBrush(red);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 4.5, 4.5);

    drawLetters(painter, {0.5, 0.5}, QColor(90, 0, 0, 140));
    drawLetters(painter, {0, 0}, Qt::white);

    QLinearGradient pad(0, 17, 0, 28);
    pad.setColorAt(0, QColor(75, 75, 80));
    pad.setColorAt(1, QColor(5, 5, 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(pad);
    painter.drawRoundedRect(QRectF(3, 17, 26, 11), 4, 4);

    painter.setBrush(QColor(175, 175, 180));
    painter.drawRoundedRect(QRectF(7, 21, 7, 3), 0.6, 0.6);
    painter.drawRoundedRect(QRectF(9, 19, 3, 7), 0.6, 0.6);
    painter.setBrush(QColor(255, 40, 30));
    painter.drawEllipse(QPointF(21.5, 21.5), 1.7, 1.7);
    painter.setBrush(QColor(255, 215, 0));
    painter.drawEllipse(QPointF(25.5, 24.5), 1.7, 1.7);
}

QImage fullColourIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(size / 32.0, size / 32.0);
    drawFullColourIcon(painter);
    return image;
}

bool saveScalableIcon(const QDir& folder, const QString& name)
{
    QSvgGenerator svg;
    svg.setFileName(folder.filePath(name));
    svg.setTitle(u"Zendrix"_s);
    svg.setSize(QSize(256, 256));
    svg.setResolution(96);
    svg.setViewBox(QRectF(0, 0, 32, 32));
    QPainter painter;
    if (!painter.begin(&svg)) {
        std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(svg.fileName()));
        return false;
    }
    drawFullColourIcon(painter);
    return painter.end();
}

// A classic manila folder on a 16-unit grid: a tab on the back, and for the open folder the front
// flap tilted forward.
QImage folderPicture(int size, bool open)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    const QPen outline(QColor(120, 90, 20), 0.8);
    painter.setPen(outline);

    painter.setBrush(QColor(230, 190, 80));
    painter.drawPolygon(
        QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
    if (open) {
        painter.setBrush(QColor(255, 225, 130));
        painter.drawPolygon(QPolygonF({{3.5, 7}, {15.5, 7}, {13.5, 13.5}, {1.5, 13.5}}));
    } else {
        painter.setBrush(QColor(250, 210, 110));
        painter.drawRect(QRectF(1.5, 6.5, 13, 7));
    }
    return image;
}

// The picture as a baseline JPEG of it decodes.
QImage asJpeg(const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92); // the writer makes baseline JPEGs: no progressive scans
    if (!writer.write(image))
        return {};
    return QImage::fromData(jpeg, "jpeg");
}

bool saveStored(const QImage& image, const QDir& folder, const QString& name)
{
    QFile file(folder.filePath(name));
    if (image.isNull() || !file.open(QIODevice::WriteOnly) ||
        file.write(zendrix::storedPicture(image)) < 0) {
        std::fprintf(stderr, "make_artwork: cannot write %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool save(const QImage& image, const QDir& folder, const QString& name)
{
    QImageWriter writer(folder.filePath(name));
    if (image.isNull() || !writer.write(image)) {
        std::fprintf(stderr, "make_artwork: cannot write %s: %s\n", qPrintable(writer.fileName()),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QFile::decodeName(argv[1]));
    // As the program holds it, and ready-scaled to the main window's Image1 on a 96-dpi screen:
    // 3030 x 1830 twips less its one-pixel border.
    const QImage author = asJpeg(authorPicture()).convertToFormat(QImage::Format_RGB32);
    const QSize authorShown(200, 120);
    const bool ok = saveStored(asJpeg(banner()), folder, u"banner.picture"_s) &&
                    saveStored(author, folder, u"author.picture"_s) &&
                    saveStored(zendrix::readyScaled(author, authorShown), folder,
                               zendrix::readyScaledPicture(u"author.picture"_s, authorShown)) &&
                    save(icon(32), folder, u"zendrix-32.png"_s) &&
                    save(icon(16), folder, u"zendrix-16.png"_s) &&
                    save(fullColourIcon(48), folder, u"zendrix-48.png"_s) &&
                    save(fullColourIcon(64), folder, u"zendrix-64.png"_s) &&
                    save(fullColourIcon(128), folder, u"zendrix-128.png"_s) &&
                    save(fullColourIcon(256), folder, u"zendrix-256.png"_s) &&
                    saveScalableIcon(folder, u"zendrix.svg"_s) &&
                    save(folderPicture(16, false), folder, u"folder-closed-16.png"_s) &&
                    save(folderPicture(32, false), folder, u"folder-closed-32.png"_s) &&
                    save(folderPicture(16, true), folder, u"folder-open-16.png"_s) &&
                    save(folderPicture(32, true), folder, u"folder-open-32.png"_s);
    return ok ? 0 : 1;
}
