#include "launch/command_line.h"
#include "launch/platform_services.h"
#include "tests/support/opening_state.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar zeroWidthSpace = QChar(0x200B);

// The label that shows the box's message.
QLabel* messageLabel(QMessageBox* box)
{
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->isVisible() && label->text() == box->text())
            return label;
    }
    return nullptr;
}

// Shows `text` through the real message box; `inspect` runs once the box is open, then OK is
// clicked.
void showAndInspect(const QString& text, const std::function<void(QMessageBox*)>& inspect)
{
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        inspect(box);
        inspected = true;
        box->button(QMessageBox::Ok)->click();
    });
    // Closes the box even if the check above could not find it, so that the test never hangs.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    zendrix::systemServices().showMessage(nullptr, text);
    QVERIFY2(inspected, "the message box was not inspected to the end");
}

} // namespace

class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsEveryCharacterLiterally_data();
    void showsEveryCharacterLiterally();
    void copiesTheTextAsGiven();
};

void MessageBoxTest::initTestCase()
{
    QApplication::setApplicationDisplayName(u"Zendrix under test"_s);
}

void MessageBoxTest::showsEveryCharacterLiterally_data()
{
    QTest::addColumn<QString>("text");

    const QString& options = zendrix::testing::initialOptions;
    QTest::addRow("markup in a file name")
        << zendrix::assembleCommandLine(u"mame"_s, u"<b>bold"_s, options);
    QTest::addRow("ampersand in a file name")
        << zendrix::assembleCommandLine(u"mame"_s, u"a&b"_s, options);
    QTest::addRow("option message") << u"-notriplebuffer"_s;
    QTest::addRow("long line of words") << zendrix::assembleCommandLine(
        u"mame"_s, u"pacman"_s, options + options + options + options + options);
    QTest::addRow("long unbroken name")
        << zendrix::assembleCommandLine(u"mame"_s, QString(300, u'x') + u"END"_s, options);
    QTest::addRow("long unbroken non-ASCII name")
        << zendrix::assembleCommandLine(u"emulator-with-a-rather-long-name"_s,
                                        QString(120, QChar(0x00C6)) + u"\U0001F3AE"_s, options);
    QTest::addRow("no executable, empty ROM name")
        << zendrix::assembleCommandLine(QString(), QString(), options + u"   "_s);
}

void MessageBoxTest::showsEveryCharacterLiterally()
{
    QFETCH(QString, text);

    showAndInspect(text, [&](QMessageBox* box) {
        QCOMPARE(box->windowTitle(), u"Zendrix under test"_s);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY(box->button(QMessageBox::Ok));
        QVERIFY(box->isModal());
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(QString(box->text()).remove(zeroWidthSpace), text);

        QLabel* label = messageLabel(box);
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->buddy()); // an ampersand marks no access key
        // Every character is inside the label and the label inside the box, which fits on
        // the screen: no line runs past an edge and no line is cut off below.
        QVERIFY2(label->minimumSizeHint().width() <= label->contentsRect().width(),
                 qPrintable(
                     u"a line of %1 pixels in a label of %2"_s.arg(label->minimumSizeHint().width())
                         .arg(label->contentsRect().width())));
        if (label->wordWrap())
            QVERIFY(label->heightForWidth(label->width()) <= label->height());
        else
            QVERIFY(label->sizeHint().height() <= label->height());
        QVERIFY(box->rect().contains(label->geometry()));
        QVERIFY(box->width() <= box->screen()->availableGeometry().width());
    });
}

void MessageBoxTest::copiesTheTextAsGiven()
{
    const QString text =
        zendrix::assembleCommandLine(u"mame"_s, QString(100, u'x'), u"-notweak "_s);
    QApplication::clipboard()->clear();
    showAndInspect(text, [](QMessageBox* box) { QTest::keySequence(box, QKeySequence::Copy); });
    QCOMPARE(QApplication::clipboard()->text(), text);
}

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"
