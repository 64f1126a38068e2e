// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/message_box.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks where wrapText() breaks a text, without needing a font: units() measures a piece by its
// count of UTF-16 units, so a width of 12.0 holds 12 units. Each row gives a text, a width and the
// lines expected, and the test cuts those lines out of the text by the start and length that
// wrapText() returns. Characters of more than one unit are built with repeated(), for both the
// texts and the expected lines.
QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Every UTF-16 unit one unit wide, so that the widths below can be counted by eye.
qreal units(QStringView piece)
{
    return static_cast<qreal>(piece.size());
}

} // namespace

class DisplayTextTest : public QObject
{
    Q_OBJECT

private slots:
    void wrapText_data();
    void wrapText();
};

void DisplayTextTest::wrapText_data()
{
    QTest::addColumn<QString>("text");
    // QTest checks the type of each value at run time, so rows must write 20.0; a plain 20 would
    // be an int and abort the test.
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QStringList>("lines");

    // The text is exactly 20 units long: a line may fill its width completely.
    QTest::addRow("fits") << u"mame pacman -notweak"_s << 20.0
                          << QStringList{u"mame pacman -notweak"_s};
    QTest::addRow("breaks at a space")
        << u"mame pacman -notweak"_s << 12.0 << QStringList{u"mame pacman "_s, u"-notweak"_s};
    // "ab -" would fit, but the switch moves down whole; with its space it fills the 13 units of
    // the second line.
    QTest::addRow("a switch stays whole after its hyphen")
        << u"ab -noym3812opl -nostereo"_s << 13.0
        << QStringList{u"ab "_s, u"-noym3812opl "_s, u"-nostereo"_s};
    // "The folder /" is 12 units and would fit in 15, so a break allowed after a slash would show
    // here.
    QTest::addRow("nor breaks after a slash or a hyphen inside a word")
        << u"The folder /srv/roms-old cannot"_s << 15.0
        << QStringList{u"The folder "_s, u"/srv/roms-old "_s, u"cannot"_s};
    // "mame " leaves room for seven more units, yet the long word starts on a line of its own and
    // is then cut into 12, 12 and 6.
    QTest::addRow("a word wider than the line breaks between characters")
        << u"mame "_s + QString(30, u'x') << 12.0
        << QStringList{u"mame "_s, QString(12, u'x'), QString(12, u'x'), QString(6, u'x')};
    // The three units left over take " ab cd " after them, ten in all; "efg" would make thirteen.
    QTest::addRow("the rest of a broken word goes on with its line")
        << QString(15, u'x') + u" ab cd efg"_s << 12.0
        << QStringList{QString(12, u'x'), u"xxx ab cd "_s, u"efg"_s};
    QTest::addRow("the spaces at a break take no room")
        << u"aaaa   bbbbbbbbbb"_s << 10.0 << QStringList{u"aaaa   "_s, u"bbbbbbbbbb"_s};
    QTest::addRow("an empty ROM name's two spaces")
        << u"mame  -notweak "_s << 20.0 << QStringList{u"mame  -notweak "_s};
    QTest::addRow("no executable: a leading space")
        << u" pacman -notweak"_s << 10.0 << QStringList{u" pacman "_s, u"-notweak"_s};
    // The line feed stays as the last character of its line, so an empty line is a line feed alone
    // and the joined lines still give the text.
    QTest::addRow("a line feed ends its line")
        << u"ab\ncd ef\n\ngh"_s << 20.0 << QStringList{u"ab\n"_s, u"cd ef\n"_s, u"\n"_s, u"gh"_s};
    // Two emoji take four units. The fifth unit stays unused, since filling it would split a pair.
    QTest::addRow("emoji stay whole")
        << repeated(u"\U0001F3AE"_s, 7) << 5.0
        << QStringList{repeated(u"\U0001F3AE"_s, 2), repeated(u"\U0001F3AE"_s, 2),
                       repeated(u"\U0001F3AE"_s, 2), u"\U0001F3AE"_s};
    QTest::addRow("accents stay on their letters")
        << repeated(u"e\u0301"_s, 5) << 5.0
        << QStringList{repeated(u"e\u0301"_s, 2), repeated(u"e\u0301"_s, 2), u"e\u0301"_s};
    // Each line takes at least one character, however narrow it is; otherwise the wrapping could
    // not move on.
    QTest::addRow("a character wider than the line takes a line")
        << u"abc"_s << 0.5 << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::addRow("markup and ampersands are characters like any")
        << u"<b>&amp; a&b"_s << 8.0 << QStringList{u"<b>&amp; "_s, u"a&b"_s};
    // An empty text gives one empty line, not an empty list.
    QTest::addRow("empty") << QString() << 10.0 << QStringList{QString()};
    // Three units on a line one unit wide: spaces at the end may run past the edge without causing
    // a break.
    QTest::addRow("only spaces") << u"   "_s << 1.0 << QStringList{u"   "_s};
}

// The lines hold every character of the text, in order, and no other.
void DisplayTextTest::wrapText()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(QStringList, lines);

    QStringList wrapped;
    qsizetype next = 0;
    for (const zendrix::TextLine& line : zendrix::wrapText(text, width, units)) {
        // Each line must begin where the last one ended, which rules out gaps and overlaps.
        QCOMPARE(line.start, next);
        next = line.start + line.length;
        wrapped << text.sliced(line.start, line.length);
    }
    QCOMPARE(wrapped, lines);
    // The check in the loop cannot see text missing after the last line; this one can, even if the
    // row's own lines left it out.
    QCOMPARE(wrapped.join(QString()), text);
}

QTEST_GUILESS_MAIN(DisplayTextTest)
#include "tst_display_text.moc"
