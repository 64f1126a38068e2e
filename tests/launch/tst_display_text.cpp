#include "launch/message_box.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar zeroWidthSpace = QChar(0x200B);

QString withoutBreaks(QString text)
{
    return text.remove(zeroWidthSpace);
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

class DisplayTextTest : public QObject
{
    Q_OBJECT

private slots:
    void breakableDisplayText_data();
    void breakableDisplayText();
};

void DisplayTextTest::breakableDisplayText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("breaks");

    // A run of up to 24 characters stays whole.
    QTest::addRow("command line of short words")
        << u"mame pacman -notweak -noscanlines -triplebuffer "_s << 0;
    QTest::addRow("run at the limit") << u"mame "_s + QString(24, u'a') << 0;
    QTest::addRow("run one over the limit") << u"mame "_s + QString(25, u'a') << 24;
    QTest::addRow("two long runs") << QString(30, u'a') + u' ' + QString(40, u'b') << 29 + 39;
    QTest::addRow("long run between short words")
        << u"mame "_s + QString(100, u'x') + u" -notweak "_s << 99;
    QTest::addRow("emoji stay whole") << repeated(u"\U0001F3AE"_s, 30) << 29;
    QTest::addRow("accents stay on their letters") << repeated(u"e\u0301"_s, 30) << 29;
    QTest::addRow("markup and ampersands are characters like any")
        << repeated(u"<b>&amp;"_s, 4) << 31;
    QTest::addRow("empty") << QString() << 0;
    QTest::addRow("only spaces") << u"   "_s << 0;
}

// The display keeps every character in order and only adds break chances: none in short runs,
// none inside a character.
void DisplayTextTest::breakableDisplayText()
{
    QFETCH(QString, text);
    QFETCH(int, breaks);

    const QString display = zendrix::breakableDisplayText(text);
    QCOMPARE(withoutBreaks(display), text);
    QCOMPARE(display.count(zeroWidthSpace), breaks);
    for (qsizetype at = display.indexOf(zeroWidthSpace); at >= 0;
         at = display.indexOf(zeroWidthSpace, at + 1)) {
        QVERIFY(at > 0 && at + 1 < display.size());
        QVERIFY(!display.at(at - 1).isHighSurrogate());
        QVERIFY(!display.at(at - 1).isSpace());
        QVERIFY(!display.at(at + 1).isSpace());
        QCOMPARE(display.at(at + 1).category() == QChar::Mark_NonSpacing, false);
    }
}

QTEST_GUILESS_MAIN(DisplayTextTest)
#include "tst_display_text.moc"
