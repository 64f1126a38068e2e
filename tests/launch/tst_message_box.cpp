// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/command_line.h"
#include "launch/platform_services.h"
#include "tests/support/opening_state.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString& options = zendrix::testing::initialOptions;

// The text the box shows.
QLabel* messageText(QDialog* box)
{
    return box->findChild<QLabel*>(u"message"_s);
}

// Shows `text` through the real message box, over `parent`; `inspect` runs once the box is open,
// then OK is clicked.
void showAndInspect(const QString& text, const std::function<void(QDialog*)>& inspect,
                    QWidget* parent = nullptr)
{
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        inspect(box);
        inspected = true;
        box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // Closes the box even if the check above could not find it, so that the test never hangs.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    zendrix::systemServices().showMessage(parent, text);
    QVERIFY2(inspected, "the message box was not inspected to the end");
}

// What the box's text looks like, in device pixels.
QImage shownText(const QString& text)
{
    QImage shown;
    showAndInspect(text, [&](QDialog* box) {
        shown = messageText(box)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    return shown;
}

// Every text the box gives a screen reader, its own and its children's.
QStringList accessibleTexts(QAccessibleInterface* accessible)
{
    QStringList texts{accessible->text(QAccessible::Name), accessible->text(QAccessible::Value),
                      accessible->text(QAccessible::Description)};
    for (int i = 0; i < accessible->childCount(); ++i)
        texts += accessibleTexts(accessible->child(i));
    return texts;
}

} // namespace

class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messages_data();
    void showsEveryCharacterLiterally_data() { messages_data(); }
    void showsEveryCharacterLiterally();
    void selectionCopiesTheText_data() { messages_data(); }
    void selectionCopiesTheText();
    void selectionAcrossALineBreak();
    void copiesTheTextAsGiven();
    void fileNameStaysOnOneLine();
    void keepsTheDesktopFont();
    void linesRunLeftToRight_data();
    void linesRunLeftToRight();
    void namesAreShaped_data();
    void namesAreShaped();
    void everySymbolOfANameHasAGlyph();
    void okButtonShowsItsCaptionAlone();
};

void MessageBoxTest::initTestCase()
{
    QApplication::setApplicationDisplayName(u"Zendrix under test"_s);
}

void MessageBoxTest::messages_data()
{
    QTest::addColumn<QString>("text");

    QTest::addRow("markup in a file name")
        << zendrix::assembleCommandLine(u"mame"_s, u"<b>bold"_s, options);
    QTest::addRow("ampersand in a file name")
        << zendrix::assembleCommandLine(u"mame"_s, u"a&b"_s, options);
    QTest::addRow("option message") << u"-notriplebuffer"_s;
    QTest::addRow("long line of words") << zendrix::assembleCommandLine(
        u"mame"_s, u"pacman"_s, options + options + options + options + options);
    QTest::addRow("ROM name of 244 characters")
        << zendrix::assembleCommandLine(u"mame"_s, QString(244, u'r'), options);
    QTest::addRow("long unbroken non-ASCII name")
        << zendrix::assembleCommandLine(u"emulator-with-a-rather-long-name"_s,
                                        QString(120, QChar(0x00C6)) + u"\U0001F3AE"_s, options);
    QTest::addRow("no executable, empty ROM name")
        << zendrix::assembleCommandLine(QString(), QString(), options + u"   "_s);
    QTest::addRow("folder message") << u"The folder /srv/roms/"_s + QString(300, u'd') +
                                           u" cannot be opened: Permission denied."_s;
}

void MessageBoxTest::showsEveryCharacterLiterally()
{
    QFETCH(QString, text);

    showAndInspect(text, [&](QDialog* box) {
        QCOMPARE(box->windowTitle(), u"Zendrix under test"_s);
        QVERIFY(box->isModal());
        const QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.front()->text().remove(u'&'), u"OK"_s);
        QVERIFY2(buttons.front()->icon().isNull(), "the OK button shows a picture");
        for (const QLabel* label : box->findChildren<QLabel*>())
            QVERIFY2(label->pixmap().isNull(), "the box shows an icon");

        QLabel* label = messageText(box);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->buddy()); // an ampersand marks no access key

        // A screen reader reads the text itself, and nothing else the box would have added.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QCOMPARE(accessible->text(QAccessible::Name), text);
        for (const QString& read : accessibleTexts(QAccessible::queryAccessibleInterface(box)))
            QVERIFY2(read.isEmpty() || read == text || read == u"Zendrix under test"_s ||
                         QString(read).remove(u'&') == u"OK"_s,
                     qPrintable(read));

        // Every line is inside the text's rectangle and that inside the box, which fits on the
        // screen: no line runs past an edge and no line is cut off below.
        QVERIFY2(label->sizeHint().width() <= label->width(),
                 qPrintable(u"lines of %1 pixels in a box of %2"_s.arg(label->sizeHint().width())
                                .arg(label->width())));
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
        QVERIFY(box->rect().contains(label->geometry()));
        QVERIFY(label->width() <= 500);
        QVERIFY(box->width() <= box->screen()->availableGeometry().width());
    });
}

void MessageBoxTest::selectionCopiesTheText()
{
    QFETCH(QString, text);
    QApplication::clipboard()->clear();

    showAndInspect(text, [&](QDialog* box) {
        // From the first character to below the last line: the whole text.
        QLabel* label = messageText(box);
        const QPoint below(label->width() - 1, label->height() + 10);
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, 1));
        QTest::mouseMove(label, below);
        QTest::mouseRelease(label, Qt::LeftButton, {}, below);
        if (QApplication::clipboard()->supportsSelection())
            QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), text);
        QTest::keySequence(box, QKeySequence::Copy);
    });
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void MessageBoxTest::selectionAcrossALineBreak()
{
    // The 244 characters of the ROM name do not fit one line: they start the second.
    const QString text = zendrix::assembleCommandLine(u"mame"_s, QString(244, u'r'), options);
    QString copied;
    showAndInspect(text, [&](QDialog* box) {
        QLabel* label = messageText(box);
        const QPoint secondLine(label->width() / 2, label->fontMetrics().lineSpacing() * 3 / 2);
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, 1));
        QTest::mouseMove(label, secondLine);
        QTest::mouseRelease(label, Qt::LeftButton, {}, secondLine);
        QTest::keySequence(box, QKeySequence::Copy);
        copied = QApplication::clipboard()->text();
        // Ctrl+A selects the whole message again.
        QTest::keySequence(box, QKeySequence::SelectAll);
        QTest::keySequence(box, QKeySequence::Copy);
    });
    QVERIFY2(copied.startsWith(u"mame rr"_s), qPrintable(copied));
    QVERIFY2(text.startsWith(copied) && copied.size() < text.size(), qPrintable(copied));
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void MessageBoxTest::copiesTheTextAsGiven()
{
    // With nothing selected, Ctrl+C copies the whole message.
    const QString text =
        zendrix::assembleCommandLine(u"mame"_s, QString(100, u'x'), u"-notweak "_s);
    QApplication::clipboard()->clear();
    showAndInspect(text, [](QDialog* box) { QTest::keySequence(box, QKeySequence::Copy); });
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void MessageBoxTest::fileNameStaysOnOneLine()
{
    // A ROM file named "rom", a line feed, "A", a stray byte 0xFF and ".zip": the box shows it
    // on one line, as the lists do, yet reading and copying give its real characters.
    const QString text = u"mame rom\nA\xdcff -notweak"_s;
    QApplication::clipboard()->clear();
    showAndInspect(text, [&](QDialog* box) {
        QLabel* label = messageText(box);
        QCOMPARE(label->heightForWidth(label->width()), label->fontMetrics().lineSpacing());
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), text);
        QTest::keySequence(box, QKeySequence::Copy);
    });
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void MessageBoxTest::keepsTheDesktopFont()
{
    // The window and the application use a narrowed face without kerning; the box does not.
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFont narrow(u"Liberation Sans"_s);
    narrow.setPointSizeF(8.25);
    narrow.setStretch(90);
    narrow.setKerning(false);
    narrow.setStyleStrategy(QFont::PreferNoShaping);
    const QFont before = QApplication::font();
    QApplication::setFont(narrow);
    QWidget window;
    window.setFont(narrow);
    showAndInspect(
        options,
        [&](QDialog* box) {
            for (QWidget* shown : {static_cast<QWidget*>(messageText(box)),
                                   static_cast<QWidget*>(box->findChild<QPushButton*>())}) {
                const QFont font = shown->font();
                QCOMPARE(font.family(), desktop.family());
                QCOMPARE(font.pointSizeF(), desktop.pointSizeF());
                QCOMPARE(font.stretch(), int(QFont::AnyStretch));
                QVERIFY(font.kerning());
                QCOMPARE(font.styleStrategy(), QFont::PreferDefault);
            }
        },
        &window);
    QApplication::setFont(before);
}

void MessageBoxTest::linesRunLeftToRight_data()
{
    QTest::addColumn<QString>("rom");
    QTest::newRow("Arabic ROM name") << u"\u0644\u0639\u0628\u0629"_s;
    QTest::newRow("Hebrew ROM name") << u"\u05de\u05e9\u05d7\u05e7"_s;
}

void MessageBoxTest::linesRunLeftToRight()
{
    // With no executable the line starts with a space and then the ROM name, whose letters are
    // written right to left; the switch still follows it on the right, its hyphen first. The
    // box must look like the line laid out left to right by Qt itself, in the box's font.
    QFETCH(QString, rom);
    const QString text = zendrix::assembleCommandLine(QString(), rom, u"-notweak"_s);
    showAndInspect(text, [&](QDialog* box) {
        QLabel* label = messageText(box);
        const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);

        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.setDevicePixelRatio(shown.devicePixelRatio());
        expected.fill(label->palette().color(QPalette::Window));
        QPainter painter(&expected);
        painter.setPen(label->palette().color(QPalette::WindowText));
        QTextLayout layout(text, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(0);
        layout.endLayout();
        QCOMPARE(line.cursorToX(0), 0.0); // the leading space comes first, at the left
        layout.draw(&painter, QPointF(0, 0));
        painter.end();
        QCOMPARE(shown, expected);
    });
}

void MessageBoxTest::namesAreShaped_data()
{
    QTest::addColumn<QString>("composed");
    QTest::addColumn<QString>("decomposed");
    QTest::newRow("ring") << u"\u00c5ngstrom"_s << u"A\u030angstrom"_s;
    QTest::newRow("acute") << u"\u00e9lan"_s << u"e\u0301lan"_s;
}

void MessageBoxTest::namesAreShaped()
{
    QFETCH(QString, composed);
    QFETCH(QString, decomposed);
    const QImage shown =
        shownText(zendrix::assembleCommandLine(u"mame"_s, composed, u"-notweak "_s));
    QCOMPARE(shownText(zendrix::assembleCommandLine(u"mame"_s, decomposed, u"-notweak "_s)), shown);
}

void MessageBoxTest::everySymbolOfANameHasAGlyph()
{
    // What the display form puts for a control character, a line break and a stray byte.
    QList<char32_t> symbols;
    for (char32_t symbol = 0x2400; symbol <= 0x241F; ++symbol)
        symbols << symbol;
    symbols << 0x2421 << 0x2424 << 0xFFFD;
    showAndInspect(u"mame rom\nA -notweak"_s, [&](QDialog* box) {
        const QFontMetrics metrics(messageText(box)->font());
        for (const char32_t symbol : symbols) {
            QVERIFY2(metrics.inFontUcs4(symbol),
                     qPrintable(u"no glyph for U+%1"_s.arg(uint(symbol), 4, 16, QChar(u'0'))));
        }
    });
}

// A style that puts pictures on the standard dialog buttons, as some desktops' styles do.
class ButtonPictureStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

void MessageBoxTest::okButtonShowsItsCaptionAlone()
{
    auto* style = new ButtonPictureStyle; // the application takes it over
    QApplication::setStyle(style);
    QDialogButtonBox standard(QDialogButtonBox::Ok);
    QVERIFY2(!standard.button(QDialogButtonBox::Ok)->icon().isNull(),
             "the style puts no picture on a standard OK button");
    showAndInspect(u"-notweak"_s, [](QDialog* box) {
        QAbstractButton* ok = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY2(ok->icon().isNull(), "the OK button shows a picture");
    });
}

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"
