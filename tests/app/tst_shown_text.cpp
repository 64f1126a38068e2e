// SPDX-License-Identifier: GPL-3.0-or-later
// Names, typed text and frames as the main window paints them, compared by their pixels: a name
// is shaped (a decomposed accent sits on its letter, Arabic letters join), every symbol of a
// name's display form has a glyph, and the frames and the volume bar keep their whole border
// where a label's rectangle touches them. The lists are grabbed as widgets, whatever view paints
// their rows. ctest runs this at QT_SCALE_FACTOR 1, 1.5 and 2.

#include "app/main_window.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;
using zendrix::testing::RecordingServices;

namespace {

// What a widget paints inside its frame, in device pixels.
QImage paintedContents(QWidget* widget)
{
    return widget->grab(widget->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The width, in logical pixels, of the columns where `image` differs from `reference`, in the
// band of `lineHeight` logical pixels from the first row that differs (what follows a new row of
// a list, a scroll bar that comes or goes, is left out).
qreal inkWidth(const QImage& image, const QImage& reference, int lineHeight)
{
    int top = 0;
    while (top < image.height() &&
           image.copy(0, top, image.width(), 1) == reference.copy(0, top, image.width(), 1))
        ++top;
    const int bottom = std::min(image.height(), top + qCeil(lineHeight * image.devicePixelRatio()));
    int first = image.width(), last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != reference.pixel(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last < first ? 0 : (last - first + 1) / image.devicePixelRatio();
}

} // namespace

class ShownTextTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void composedAndDecomposedNamesLookAlike_data();
    void composedAndDecomposedNamesLookAlike();
    void typedAccentsLookAlike_data();
    void typedAccentsLookAlike();
    void arabicLettersJoin_data();
    void arabicLettersJoin();
    void everySymbolOfANameHasAGlyph_data();
    void everySymbolOfANameHasAGlyph();
    void framesKeepTheirWholeBorder_data();
    void framesKeepTheirWholeBorder();

private:
    // A main window opened in a folder that holds one file or folder, `entry`; the folder is the
    // same for every window of a test, so that the folder lists show the same path.
    MainWindow* openWindowOn(const QString& entry, bool isFolder);
    template <typename T = QWidget> T* control(const QString& name)
    {
        auto* found = m_window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    QTemporaryDir m_folder;
    QString m_started;
    RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

void ShownTextTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_started = QDir::currentPath();
}

void ShownTextTest::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_started);
}

MainWindow* ShownTextTest::openWindowOn(const QString& entry, bool isFolder)
{
    m_window.reset();
    QDir folder(m_folder.path());
    for (const QString& old : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QFile::remove(folder.filePath(old));
        folder.rmdir(old);
    }
    if (isFolder) {
        if (!folder.mkdir(entry))
            qFatal("cannot make the folder %s", qPrintable(entry));
    } else {
        QFile file(folder.filePath(entry));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make the file %s", qPrintable(entry));
    }
    QDir::setCurrent(folder.path());
    m_window = std::make_unique<MainWindow>(m_recorded.services());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qFatal("the window was not shown");
    if (!zendrix::testing::waitUntilSettled(*m_window))
        qFatal("the folders were not read");
    return m_window.get();
}

void ShownTextTest::composedAndDecomposedNamesLookAlike_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("composed");
    QTest::addColumn<QString>("decomposed");

    QTest::newRow("ROM file with a ring")
        << u"filebrowser"_s << false << u"\u00c5ngstrom.zip"_s << u"A\u030angstrom.zip"_s;
    QTest::newRow("ROM file with an acute")
        << u"filebrowser"_s << false << u"\u00e9lan.zip"_s << u"e\u0301lan.zip"_s;
    QTest::newRow("executable with a diaeresis")
        << u"mameexec"_s << false << u"m\u00e4me"_s << u"ma\u0308me"_s;
    QTest::newRow("ROM folder with an acute")
        << u"dirbrowser"_s << true << u"\u00e9lan"_s << u"e\u0301lan"_s;
    QTest::newRow("emulator folder with a ring")
        << u"mamedir"_s << true << u"\u00c5ngstrom"_s << u"A\u030angstrom"_s;
}

void ShownTextTest::composedAndDecomposedNamesLookAlike()
{
    QFETCH(QString, list);
    QFETCH(bool, isFolder);
    QFETCH(QString, composed);
    QFETCH(QString, decomposed);

    openWindowOn(u"x"_s, isFolder);
    const QImage other = paintedContents(control(list));
    openWindowOn(composed, isFolder);
    const QImage shownComposed = paintedContents(control(list));
    openWindowOn(decomposed, isFolder);
    const QImage shownDecomposed = paintedContents(control(list));

    QVERIFY2(shownComposed != other, "the name is not shown");
    QVERIFY2(shownDecomposed == shownComposed, "the decomposed accent is drawn apart");
}

void ShownTextTest::typedAccentsLookAlike_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("screen mode") << u"screenmode"_s;
    QTest::newRow("sample rate") << u"samplerate"_s;
}

void ShownTextTest::typedAccentsLookAlike()
{
    QFETCH(QString, box);
    openWindowOn(u"x"_s, false);
    QLineEdit* edit = control<QComboBox>(box)->lineEdit();
    QVERIFY(edit);
    const auto typed = [edit](const QString& text) {
        edit->clear();
        // A key for each character, as an input method sends a combining accent.
        for (const QChar character : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(edit, &key);
        }
        if (edit->text() != text)
            qFatal("typed %s, got %s", qPrintable(text), qPrintable(edit->text()));
        edit->clearFocus(); // no blinking cursor in the pictures
        return paintedContents(edit);
    };
    const QImage composed = typed(u"\u00e9l\u00c5n"_s);
    QCOMPARE(typed(u"e\u0301lA\u030an"_s), composed);
    QVERIFY(typed(u"elAn"_s) != composed);
}

void ShownTextTest::arabicLettersJoin_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::newRow("ROM file") << u"filebrowser"_s << u"\u0644\u0639\u0628\u0629.zip"_s;
    QTest::newRow("executable") << u"mameexec"_s << u"\u0644\u0639\u0628\u0629"_s;
}

void ShownTextTest::arabicLettersJoin()
{
    QFETCH(QString, list);
    QFETCH(QString, name);

    // The list empty (its folder holds a folder alone) against the list with the name.
    openWindowOn(u"x"_s, true);
    const QImage without = paintedContents(control(list));
    openWindowOn(name, false);
    QWidget* shown = control(list);
    const qreal ink = inkWidth(paintedContents(shown), without, shown->fontMetrics().height());

    // Each letter on its own, in its isolated form, as an unshaped list draws them. Joined, the
    // four letters take about 11 pixels less at 8 points.
    const QFontMetricsF metrics(shown->font());
    qreal letters = 0;
    for (const QChar letter : name)
        letters += metrics.horizontalAdvance(QString(letter));
    QVERIFY2(ink > letters / 2 && ink < letters - 6,
             qPrintable(u"%1 px of ink, the letters apart %2 px"_s.arg(ink).arg(letters)));
}

void ShownTextTest::everySymbolOfANameHasAGlyph_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("ROM file list") << u"filebrowser"_s;
    QTest::newRow("emulator folder list") << u"mamedir"_s;
    QTest::newRow("ROM drive list") << u"drvbrowser"_s;
}

void ShownTextTest::everySymbolOfANameHasAGlyph()
{
    QFETCH(QString, control);
    openWindowOn(u"x"_s, false);
    // What the display form puts for a control character, a line break and a stray byte.
    QList<char32_t> symbols;
    for (char32_t symbol = 0x2400; symbol <= 0x241F; ++symbol)
        symbols << symbol;
    symbols << 0x2421 << 0x2424 << 0xFFFD;

    const QFontMetrics metrics(this->control(control)->font());
    for (const char32_t symbol : symbols) {
        QVERIFY2(metrics.inFontUcs4(symbol),
                 qPrintable(u"no glyph for U+%1"_s.arg(uint(symbol), 4, 16, QChar(u'0'))));
    }
}

void ShownTextTest::framesKeepTheirWholeBorder_data()
{
    QTest::addColumn<QString>("framed");
    // Each lies one pixel into the rectangle of the label below it.
    QTest::newRow("Orientation, above Sound Configuration") << u"Frame2"_s;
    QTest::newRow("Depth, above Sound Configuration") << u"Frame8"_s;
    QTest::newRow("volume bar, above Soundcard Type") << u"volumescroll"_s;
}

void ShownTextTest::framesKeepTheirWholeBorder()
{
    QFETCH(QString, framed);
    openWindowOn(u"x"_s, false);
    QWidget* shown = control(framed);
    QWidget* container = control(u"Frame1"_s);

    // The control as it paints itself, alone, against how the window shows it.
    const QImage alone = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage inWindow =
        container->grab(shown->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(inWindow.size(), alone.size());
    // Its bottom rows, where the label's rectangle starts, up to the last whole device pixel.
    const qreal ratio = alone.devicePixelRatio();
    const int rows = qCeil(2 * ratio);
    for (int y = alone.height() - rows; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width() - qCeil(ratio); ++x) {
            QVERIFY2(inWindow.pixel(x, y) == alone.pixel(x, y),
                     qPrintable(u"pixel (%1, %2) of %3 is covered"_s.arg(x).arg(y).arg(framed)));
        }
    }
}

QTEST_MAIN(ShownTextTest)
#include "tst_shown_text.moc"
