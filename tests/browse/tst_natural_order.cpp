// SPDX-License-Identifier: GPL-3.0-or-later
#include "browse/natural_key.h"
#include "browse/natural_order.h"
#include "names/name_codec.h"
#include "tests/support/stray_byte.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

using zendrix::testing::stray;

// The order the sort must give: by the natural key, then by the names' own bytes.
std::pair<std::vector<unsigned char>, QByteArray> sortKey(const QString& name)
{
    // Pairs compare their first parts and look at the second only when those are equal, so the
    // names' bytes matter only between equal keys: "DISK1" and "Disk1" share a key, and 'I' (49)
    // puts the first before 'i' (69).
    return {naturalKey(name), encodeName(name)};
}

// Negative, zero or positive as `left` comes before, ties with or comes after `right` by their
// natural keys alone.
int naturalCompare(const QString& left, const QString& right)
{
    // The bytes must be unsigned: those of characters beyond ASCII, and the fe before a stray
    // byte, have to sort after every letter. A key that is the start of another comes first, so
    // "game" precedes "game1".
    const std::vector<unsigned char> leftKey = naturalKey(left);
    const std::vector<unsigned char> rightKey = naturalKey(right);
    return leftKey < rightKey ? -1 : rightKey < leftKey ? 1 : 0;
}

// `names` in the order a folder's names get: packed as the folder reading packs them.
QStringList sortedNaturally(const QStringList& names)
{
    // All names lie end to end, each closed by a zero byte, with the offset of its first byte in
    // `starts`: "ga" and "b" give g a 0 b 0 and the starts 0 and 3.
    std::vector<char> packed;
    std::vector<std::uint32_t> starts;
    for (const QString& name : names) {
        const QByteArray bytes = encodeName(name);
        // Taken before the name is added, while the size is still the place of its first byte.
        // Offsets of 32 bits limit the packed names to 4 GiB.
        starts.push_back(std::uint32_t(packed.size()));
        packed.insert(packed.end(), bytes.begin(), bytes.end());
        packed.push_back('\0');
    }
    QStringList sorted;
    // The length is found by looking for the closing zero, so a name may not hold a zero byte
    // itself. The view points into `packed`, which must not grow once views are handed out.
    const auto nameAt = [&](std::uint32_t i) {
        return QByteArrayView(packed.data() + starts[i], qstrlen(packed.data() + starts[i]));
    };
    // The sort is given places in `starts`, not names: it starts from 0, 1, 2 and so on and
    // rearranges these numbers, while the packed bytes stay where they are.
    std::vector<std::uint32_t> order(starts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    naturalSort(order, nameAt);
    // Decoding must give back the very string that was encoded, stray bytes included, since the
    // tests compare the result with the names they put in.
    for (const std::uint32_t place : order)
        sorted.append(decodeName(nameAt(place)));
    return sorted;
}

} // namespace

// The order is checked in layers: first the bytes of single keys, then pairs of names by key, by
// naturallyBefore() and by the sort, then names whose keys tie, and last whole lists, small ones
// against a written order and large ones pair by pair.
class NaturalOrderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows for a test by the `_data` ending of its name, so the two slots must
    // be renamed together.
    void keysAreAsDocumented_data();
    void keysAreAsDocumented();
    void comparesPairs_data();
    void comparesPairs();
    void tiesStillGetAFixedOrder_data();
    void tiesStillGetAFixedOrder();
    void sortsWholeLists_data();
    void sortsWholeLists();
    void sortsManyNames_data();
    void sortsManyNames();
};

void NaturalOrderTest::keysAreAsDocumented_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("key");

    // 67616d65 is "game", 30 starts a number, 02 counts its digits, 3130 are the digits and
    // 2e7a6970 is ".zip". With the count ahead of the digits, a plain byte comparison puts 2 (30
    // 01 32) before 10 (30 02 31 30).
    QTest::newRow("the worked example")
        << u"Game10.zip"_s << QByteArray::fromHex("67616d65300231302e7a6970");
    QTest::newRow("leading zeros left out") << u"a007"_s
                                            << QByteArray::fromHex("6130"
                                                                   "01"
                                                                   "37");
    // With its leading zeros gone no digit is left, so the count is 00 and zero sorts before every
    // other number.
    QTest::newRow("zero alone") << u"000"_s << QByteArray::fromHex("3000");
    // One byte can't hold this count: ff says that it goes on in the next byte, and 255 + 45 (2d)
    // makes 300.
    QTest::newRow("a count of 300 digits")
        << QString(300, u'1') << QByteArray::fromHex("30ff2d") + QByteArray(300, '1');
    QTest::newRow("accent and case folded") << u"Élan"_s << QByteArray("elan");
    QTest::newRow("sharp s") << u"ß2"_s << QByteArray::fromHex("7373300132");
    // The byte fe occurs nowhere in valid UTF-8, so put before a stray byte it can't be mistaken
    // for a character, and it sorts such a byte after all of them.
    QTest::newRow("stray byte") << u"a"_s + stray(0xE9) << QByteArray::fromHex("61fee9");
    QTest::newRow("fullwidth digits are digits") << u"v１２"_s << QByteArray::fromHex("7630023132");

    // Keys are written eight bytes at a time: numbers and capitals at every place in a word.
    const char* const numberAt[] = {"3002343278797a78797a2e7a6970",
                                    "613002343278797a78797a2e7a6970",
                                    "61623002343278797a78797a2e7a6970",
                                    "6162633002343278797a78797a2e7a6970",
                                    "616263643002343278797a78797a2e7a6970",
                                    "61626364653002343278797a78797a2e7a6970",
                                    "6162636465663002343278797a78797a2e7a6970",
                                    "616263646566673002343278797a78797a2e7a6970",
                                    "61626364656667683002343278797a78797a2e7a6970",
                                    "6162636465666768693002343278797a78797a2e7a6970"};
    // `at` is both the number of letters before the 42 and the index into `numberAt`, so the bound
    // must match the table. For 3 the name is "ABC42xyzXYZ.zip" and the key 616263, then 30 02
    // 3432, then the rest in small letters.
    for (int at = 0; at < 10; ++at) {
        QTest::addRow("a number at byte %d", at)
            << QString::fromLatin1(QByteArray("ABCDEFGHIJ").first(at) + "42xyzXYZ.zip")
            << QByteArray::fromHex(numberAt[at]);
    }
    QTest::newRow("a number across a word")
        << u"abcde123456789012fgh"_s
        << QByteArray::fromHex("6162636465300c313233343536373839303132666768");
    // Ten zeros are dropped on the way over the word's end, and the count is of the digits kept:
    // 02, not 0c.
    QTest::newRow("leading zeros across a word")
        << u"abcdefg000000000012X"_s << QByteArray::fromHex("616263646566673002313278");
    QTest::newRow("a word of digits")
        << u"12345678abcdefgh"_s << QByteArray::fromHex("300831323334353637386162636465666768");
    // Each range is tested with its neighbours: / and : around the digits, @ and [ around the
    // capitals, ` and { around the small letters. Only A and Z change, to 61 and 7a, and "09"
    // becomes 30 01 39.
    QTest::newRow("the bytes beside digits and capitals")
        << u"/09:@AZ[`az{"_s << QByteArray::fromHex("2f3001393a40617a5b60617a7b");
    QTest::newRow("a number at the seventeenth byte")
        << u"ABCDEFGHIJKLMNO123"_s
        << QByteArray::fromHex("6162636465666768696a6b6c6d6e6f3003313233");
    QTest::newRow("numbers all along")
        << u"Game 1 Disc 2 of 3 (v1.01).chd"_s
        << QByteArray::fromHex("67616d6520300131206469736320300132206f66203001332028763001312e3001"
                               "31292e636864");
    QTest::newRow("a stray byte after a word")
        << u"abcdefghij"_s + stray(0x80) + u"12"_s
        << QByteArray::fromHex("6162636465666768696afe8030023132");
    QTest::newRow("an accent after a word")
        << u"ABCDEFGH\u00c99"_s << QByteArray::fromHex("616263646566676865300139");
    // The combining marks leave no bytes in the key, so the result is that of "Cafe 2 Noel".
    QTest::newRow("decomposed accents")
        << u"Cafe\u0301 02 Noe\u0308l"_s << QByteArray::fromHex("6361666520300132206e6f656c");
    QTest::newRow("Arabic") << u"\u0644\u0639\u0628\u0629 10"_s
                            << QByteArray::fromHex("d984d8b9d8a8d8a92030023130");
    // Within eight bytes of a character beyond ASCII the key is written a byte at a time: the
    // bytes beside the capitals and the digits.
    QTest::newRow("the edges of the capitals, byte by byte")
        << u"@AZ[\u0644"_s << QByteArray::fromHex("40617a5bd984");
    QTest::newRow("the edges of the digits, byte by byte")
        << u"/9:\u0644"_s << QByteArray::fromHex("2f3001393ad984");
}

void NaturalOrderTest::keysAreAsDocumented()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, key);

    const std::vector<unsigned char> made = naturalKey(name);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(made.data()), qsizetype(made.size())), key);
    // Every prefix of the key, as the sort groups and records names by, written after bytes
    // already taken by one writer that has written other keys before.
    NaturalKeyWriter writer;
    // The limit counts only the bytes added, not the four already there. It runs from 0, which
    // adds nothing, to one past the key's length, which must give the whole key and no more. In
    // between, the cut also falls inside a number, as between its 30 and its count.
    for (qsizetype limit = 0; limit <= key.size() + 1; ++limit) {
        std::vector<unsigned char> prefix = {'k', 'e', 'p', 't'};
        writer.append(prefix, encodeName(name), std::size_t(limit));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(prefix.data()), qsizetype(prefix.size())),
                 "kept" + key.first(std::min(limit, key.size())));
    }
}

void NaturalOrderTest::comparesPairs_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order"); // -1: left first, 0: tie, 1: right first

    QTest::newRow("digit runs are numbers") << u"game2.zip"_s << u"game10.zip"_s << -1;
    QTest::newRow("numbers in the middle") << u"sf2ce"_s << u"sf10"_s << -1;
    QTest::newRow("second number decides") << u"a1b2"_s << u"a1b10"_s << -1;
    QTest::newRow("case ignored") << u"Alpha"_s << u"beta"_s << -1;
    QTest::newRow("case ignored, other way") << u"alpha"_s << u"Beta"_s << -1;
    QTest::newRow("case only") << u"PACMAN.ZIP"_s << u"pacman.zip"_s << 0;
    QTest::newRow("non-ASCII case only") << u"Émile"_s << u"émile"_s << 0;
    QTest::newRow("leading zeros") << u"game02"_s << u"game2"_s << 0;
    // The key of "game0" is that of "game" followed by 30 00, so the shorter one comes first
    // although the number is zero.
    QTest::newRow("zero and nothing") << u"game0"_s << u"game"_s << 1;
    QTest::newRow("prefix first") << u"game"_s << u"game1"_s << -1;
    QTest::newRow("empty first") << QString() << u"a"_s << -1;
    QTest::newRow("digits before letters") << u"1942.zip"_s << u"asteroid.zip"_s << -1;
    // Both numbers have 30 digits, so the counts are equal and the last digit decides. No 64-bit
    // integer could hold either of them.
    QTest::newRow("numbers longer than 64 bits")
        << u"x123456789012345678901234567891"_s << u"x123456789012345678901234567890"_s << 1;
    QTest::newRow("long number after short one") << u"v9"_s << u"v100000000000000000000"_s << -1;
    QTest::newRow("dot before letters") << u"mame.ini"_s << u"mamea"_s << -1;
    // 254 digits against 255: the counts alone decide, fe before ff, and the nines are never
    // weighed against the 1.
    QTest::newRow("numbers of 255 digits and more")
        << u"n"_s + QString(254, u'9') << u"n1"_s + QString(254, u'0') << -1;
    // 300 digits against 301: both counts begin with ff, and the byte after it decides, 2d before
    // 2e.
    QTest::newRow("numbers of 300 digits")
        << u"n"_s + QString(300, u'9') << u"n1"_s + QString(300, u'0') << -1;
    QTest::newRow("accent ignored") << u"élan"_s << u"Elan"_s << 0;
    QTest::newRow("accented letter among the plain ones") << u"Ábc"_s << u"abd"_s << -1;
    QTest::newRow("accented letter before Z") << u"élan.zip"_s << u"Zelda.zip"_s << -1;
    QTest::newRow("umlaut") << u"Öl"_s << u"Ol"_s << 0;
    // Folded to "oresund" and "oslo", the names differ at their second letter, r before s.
    QTest::newRow("slashed o is an o") << u"Øresund"_s << u"Oslo"_s << -1;
    QTest::newRow("sharp s is ss") << u"Straße"_s << u"strasse"_s << 0;
    QTest::newRow("ae ligature") << u"Æsir"_s << u"aesir"_s << 0;
    QTest::newRow("typographic ligature") << u"\uFB01le"_s << u"file"_s << 0;
    QTest::newRow("fullwidth letters") << u"\uFF21\uFF22"_s << u"ab"_s << 0;
    QTest::newRow("combining accent") << u"e\u0301te"_s << u"ete"_s << 0;
    QTest::newRow("Greek final sigma") << u"ΛΟΓΟΣ"_s << u"λογος"_s << 0;
    // The UTF-8 bytes of kana begin with e3, above the 7a of z.
    QTest::newRow("kana after Latin") << u"ゲーム"_s << u"zzz"_s << 1;
    QTest::newRow("stray byte after every letter") << u"ba"_s + stray(0xFF) << u"baz"_s << 1;
    QTest::newRow("stray bytes by their value")
        << u"a"_s + stray(0x80) << u"a"_s + stray(0xFF) << -1;
    QTest::newRow("tab before space") << u"a\tb"_s << u"a b"_s << -1;
}

void NaturalOrderTest::comparesPairs()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);

    QCOMPARE(std::clamp(naturalCompare(left, right), -1, 1), order);
    QCOMPARE(std::clamp(naturalCompare(right, left), -1, 1), -order);
    // Names with equal keys are left out here, because naturallyBefore() goes on to their bytes
    // and does put one of them first.
    if (order != 0) {
        QCOMPARE(naturallyBefore(left, right), order < 0);
        QCOMPARE(naturallyBefore(right, left), order > 0);
    }
    // The sort keys compare as the names do, byte by byte; ties are broken by the names' bytes.
    const bool keyBefore = sortKey(left) < sortKey(right);
    QCOMPARE(keyBefore, naturallyBefore(left, right));
    // The pair goes in with `right` first, so wherever `left` belongs in front the sort has to
    // move it.
    QCOMPARE(sortedNaturally({right, left}).first(), keyBefore ? left : right);
}

void NaturalOrderTest::tiesStillGetAFixedOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    // In each row `left` must be the name with the smaller bytes, as the test expects it first.
    // Here G is 47 and g is 67; below, the 0 of "002" is less than 2, and the accented letters
    // begin with c3, above any ASCII letter.
    QTest::newRow("case") << u"Game.zip"_s << u"game.zip"_s;
    QTest::newRow("leading zeros") << u"game002"_s << u"game2"_s;
    QTest::newRow("accent") << u"Elan"_s << u"élan"_s;
    QTest::newRow("sharp s") << u"strasse"_s << u"straße"_s;
}

void NaturalOrderTest::tiesStillGetAFixedOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);

    // Exactly one comes first, or sorting would be free to shuffle them.
    QVERIFY(naturallyBefore(left, right));
    QVERIFY(!naturallyBefore(right, left));
    // A name is not before itself, as a strict ordering demands.
    QVERIFY(!naturallyBefore(left, left));
}

void NaturalOrderTest::sortsWholeLists_data()
{
    QTest::addColumn<QStringList>("expected");

    // 88 comes before 1942 because it has fewer digits, though its first digit is larger.
    QTest::newRow("ROM archives") << QStringList{
        u"88games.zip"_s,  u"1942.zip"_s,  u"asteroid.zip"_s, u"Galaga.zip"_s,
        u"galaxian.zip"_s, u"mslug.zip"_s, u"mslug2.zip"_s,   u"mslug10.zip"_s,
        u"pacman.zip"_s,   u"SF2.zip"_s,   u"sf2ce.zip"_s,    u"sfa3.zip"_s};
    // The first four names share the key of "disk1" and the last two that of "disk10", so within
    // each group the order is by bytes alone: capitals before small letters, 0 before 1.
    QTest::newRow("case twins and zeros") << QStringList{
        u"DISK1"_s, u"Disk1"_s, u"disk01"_s, u"disk1"_s, u"disk2"_s, u"disk010"_s, u"disk10"_s};
    QTest::newRow("track numbers")
        << QStringList{u"track 1.wav"_s,  u"track 2.wav"_s,  u"track 9.wav"_s,
                       u"track 10.wav"_s, u"track 11.wav"_s, u"track 100.wav"_s};
    QTest::newRow("accents and case among the letters") << QStringList{
        u"Ábc.zip"_s, u"abd.zip"_s, u"Elan.zip"_s, u"elan.zip"_s, u"élan.zip"_s, u"Ol"_s,
        u"Öl"_s,      u"Øresund"_s, u"strasse"_s,  u"straße"_s,   u"Zelda.zip"_s};
    // "game10.zip" and "game010a" have equal numbers, so what follows decides: the dot (2e) before
    // the a (61). The last two names differ in their counts, nine digits against ten.
    QTest::newRow("numbers after a shared start") << QStringList{u"game"_s,
                                                                 u"game0"_s,
                                                                 u"game1.zip"_s,
                                                                 u"game2.zip"_s,
                                                                 u"game10.zip"_s,
                                                                 u"game010a"_s,
                                                                 u"game10a"_s,
                                                                 u"game11"_s,
                                                                 u"game123456789.zip"_s,
                                                                 u"game1234567890.zip"_s};
    // A lone c3 would begin a character, but nothing follows it, so it counts as stray. Both stray
    // bytes get fe in front, which puts them after the z of "baz", and then sort by value.
    QTest::newRow("names that are not valid UTF-8")
        << QStringList{u"bad"_s, u"baz"_s, u"ba"_s + stray(0xC3), u"ba"_s + stray(0xFF)};
}

void NaturalOrderTest::sortsWholeLists()
{
    QFETCH(QStringList, expected);

    // The fixed seed makes the shuffles the same on every run, so a failing round can be repeated.
    std::mt19937 shuffler(20240601);
    for (int round = 0; round < 20; ++round) {
        QStringList names = expected;
        std::shuffle(names.begin(), names.end(), shuffler);
        // No two names of a list are the same, and ties are broken by bytes, so exactly one order
        // is right whatever the shuffle.
        QCOMPARE(sortedNaturally(names), expected);
    }
}

void NaturalOrderTest::sortsManyNames_data()
{
    QTest::addColumn<QString>("start");

    // The sort splits these by many key bytes before it compares any.
    QTest::newRow("sharing a long start") << u"shared prefix "_s;
    // These differ from their first bytes on, and many share their first eight key bytes.
    QTest::newRow("differing from the first byte") << QString();
    // Enough for several threads, which split the groups of names further among themselves.
    QTest::newRow("many, on several threads") << u"many"_s;
}

// Enough names, tying often, that the sort orders them by its passes over their key bytes rather
// than by comparing them: each name must end up before the next by its key.
void NaturalOrderTest::sortsManyNames()
{
    QFETCH(QString, start);

    // Chosen to make equal keys often: a, A and á fold together, ß and ss do too, and "07" has the
    // key of "7". No piece begins with a UTF-8 continuation byte, so the stray byte stays stray
    // whatever is drawn after it.
    const QStringList pieces = {u"a"_s, u"A"_s, u"á"_s,  u"0"_s, u"7"_s,     u"19"_s,
                                u"."_s, u"ß"_s, u"ss"_s, u" "_s, stray(0xE9)};
    std::mt19937 random(77);
    // Both bounds can be drawn, hence the last index and not the size.
    std::uniform_int_distribution<int> piece(0, int(pieces.size()) - 1);
    std::uniform_int_distribution<int> length(1, 24);
    // The names must differ, since the check at the end wants each one strictly before the next
    // and two equal names would fail it.
    QSet<QString> unique;
    const qsizetype count = start == u"many"_s ? 30000 : 5000;
    // "many" only selects the larger count; the names themselves get the long shared start.
    if (start == u"many"_s)
        start = u"shared prefix "_s;
    // A name drawn twice leaves the set as it was, so the loop goes by the set's size and not by
    // the number of draws.
    while (unique.size() < count) {
        QString name = start;
        for (int i = length(random); i > 0; --i)
            name += pieces[piece(random)];
        unique.insert(name);
    }
    const QStringList sorted = sortedNaturally(QStringList(unique.begin(), unique.end()));

    QCOMPARE(sorted.size(), unique.size());
    // Comparing neighbours is enough: if each name is strictly before the next, the whole list is
    // in order and no name appears twice.
    for (qsizetype i = 1; i < sorted.size(); ++i)
        QVERIFY2(sortKey(sorted[i - 1]) < sortKey(sorted[i]), qPrintable(sorted[i]));
}

// This main function creates no application object, so a test added here can't rely on an event
// loop.
QTEST_APPLESS_MAIN(NaturalOrderTest)
#include "tst_natural_order.moc"
