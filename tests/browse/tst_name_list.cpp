// SPDX-License-Identifier: GPL-3.0-or-later
// The packed names of a folder: the longest name, counted as the names are added, and the search
// prefixes that type-ahead looks at first, both made several bytes at a time.
#include "browse/folder_reading.h"
#include "names/name_codec.h"
#include "tests/support/stray_byte.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

using zendrix::testing::stray;

NameList sortedList(const QStringList& names)
{
    NameList list;
    for (const QString& name : names) {
        const QByteArray bytes = encodeName(name);
        list.append(bytes.constData(), std::size_t(bytes.size()));
    }
    list.sortNaturally();
    return list;
}

} // namespace

class NameListTest : public QObject
{
    Q_OBJECT

private slots:
    void theLongestNameHasTheMostCharacters_data();
    void theLongestNameHasTheMostCharacters();
    void typedTextFindsItsName_data();
    void typedTextFindsItsName();
};

void NameListTest::theLongestNameHasTheMostCharacters_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("longest");

    // Lengths on both sides of a word of eight bytes, and of two.
    for (const int length : {6, 7, 8, 9, 15, 16, 17}) {
        QTest::addRow("%d ASCII characters", length)
            << QStringList{QString(length - 1, u'b'), QString(length, u'a'), u"c"_s}
            << QString(length, u'a');
    }
    QTest::newRow("accents take two bytes, count one")
        << QStringList{u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"_s, u"abcdefghi"_s}
        << u"abcdefghi"_s;
    QTest::newRow("Arabic letters take two bytes, count one")
        << QStringList{u"\u0644\u0639\u0628\u0629\u0644\u0639\u0628\u0629 1"_s, u"abcdefghijk"_s}
        << u"abcdefghijk"_s;
    QTest::newRow("three bytes each, across a word")
        << QStringList{u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"_s, u"abcdefg"_s} << u"abcdefg"_s;
    QTest::newRow("an accent at the end of a word and after it")
        << QStringList{u"bbbbbbbb"_s, u"aaaaaa\u00e9\u00e9\u00e9"_s}
        << u"aaaaaa\u00e9\u00e9\u00e9"_s;
    QTest::newRow("decomposed accents are characters of their own")
        << QStringList{u"e\u0301e\u0301e\u0301e\u0301e\u0301"_s, u"abcdefghi"_s}
        << u"e\u0301e\u0301e\u0301e\u0301e\u0301"_s;
    QTest::newRow("stray bytes count one each")
        << QStringList{u"a"_s + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) +
                           stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9),
                       u"abcdefghi"_s}
        << u"a"_s + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9) +
               stray(0xE9) + stray(0xE9) + stray(0xE9) + stray(0xE9);
}

void NameListTest::theLongestNameHasTheMostCharacters()
{
    QFETCH(QStringList, names);
    QFETCH(QString, longest);

    const NameList list = sortedList(names);
    QCOMPARE(list.nameAt(list.longestRow()), longest);
}

void NameListTest::typedTextFindsItsName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // empty for none

    QTest::newRow("one letter, in the other case") << u"G"_s << u"g"_s;
    QTest::newRow("two letters") << u"ga"_s << u"ga"_s;
    QTest::newRow("three letters") << u"GAL"_s << u"Gal"_s;
    QTest::newRow("four letters, capitals at every place") << u"galA"_s << u"gALa.zip"_s;
    QTest::newRow("past the prefix") << u"gala~z"_s << u"GaLa~zip"_s;
    QTest::newRow("the last printable byte") << u"~"_s << u"~tilde"_s;
    QTest::newRow("an accent") << u"\u00e9l"_s << u"\u00c9lan"_s;
    QTest::newRow("a stray byte shows as the replacement character")
        << u"x\ufffd"_s << u"x"_s + stray(0xE9) + u"y"_s;
    QTest::newRow("Arabic") << u"\u0644\u0639"_s << u"\u0644\u0639\u0628\u0629"_s;
    QTest::newRow("delete shows as its symbol") << u"g\u2421"_s << u"g\u007fx"_s;
    QTest::newRow("a letter no name starts with") << u"q"_s << QString();
    QTest::newRow("longer than any name") << u"gala.zip2"_s << QString();
}

void NameListTest::typedTextFindsItsName()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);

    const NameList list = sortedList({u"gALa.zip"_s, u"GaLa~zip"_s, u"Gal"_s, u"ga"_s, u"g"_s,
                                      u"~tilde"_s, u"\u00c9lan"_s, u"x"_s + stray(0xE9) + u"y"_s,
                                      u"\u0644\u0639\u0628\u0629"_s, u"g\u007fx"_s, u"zzz"_s});
    const qsizetype row = list.firstStartingWith(typed, 0, true, Qt::CaseInsensitive);
    QCOMPARE(row < 0 ? QString() : list.nameAt(row), found);
}

QTEST_APPLESS_MAIN(NameListTest)
#include "tst_name_list.moc"
