// SPDX-License-Identifier: GPL-3.0-or-later
#include "names/name_codec.h"
#include "tests/support/stray_byte.h"

#include <QTest>

#include <random>

using namespace Qt::StringLiterals;
using namespace zendrix;

namespace {

using zendrix::testing::stray;

} // namespace

// Checks how file names pass between bytes and QString: decodeName() reads the bytes, encodeName()
// gives the same bytes back, and displayName() makes a form to show. A byte that is no valid UTF-8
// is kept in the decoded string as a lone low surrogate, which stray() builds, so the name can
// still be written back exactly; shown, it becomes U+FFFD. A table holds expected values for all
// three functions, and generated strings test the round trip more widely. The last test gives
// encodeName() surrogates that stand for no byte.
class NameCodecTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesEncodesAndShows_data();
    void decodesEncodesAndShows();
    void everyByteStringSurvivesTheRoundTrip();
    void surrogatesThatStandForNoByteEncodeAsReplacement();
};

void NameCodecTest::decodesEncodesAndShows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("pacman.zip") << u"pacman.zip"_s << u"pacman.zip"_s;
    QTest::newRow("UTF-8") << QByteArray("\xc3\x89lan \xe3\x82\xb2") << u"Élan ゲ"_s
                           << u"Élan ゲ"_s;
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x8e\xae") << u"\U0001F3AE"_s << u"\U0001F3AE"_s;
    // U+10080 is written with the low surrogate U+DC80, which alone would stand for byte 80.
    QTest::newRow("character whose low surrogate looks like a stray byte")
        << QByteArray("\xf0\x90\x82\x80") << u"\U00010080"_s << u"\U00010080"_s;
    QTest::newRow("stray byte") << QByteArray("bad\xff.zip") << (u"bad"_s + stray(0xFF) + u".zip"_s)
                                << u"bad\uFFFD.zip"_s;
    QTest::newRow("Latin-1 name") << QByteArray("caf\xe9") << (u"caf"_s + stray(0xE9))
                                  << u"caf\uFFFD"_s;
    // E2 82 lacks its third byte. Each byte is kept by itself, so two replacement characters are
    // shown, not one for the sequence.
    QTest::newRow("cut-off sequence")
        << QByteArray("a\xe2\x82") << (u"a"_s + stray(0xE2) + stray(0x82)) << u"a\uFFFD\uFFFD"_s;
    QTest::newRow("lone continuation byte")
        << QByteArray("\x80z") << (stray(0x80) + u"z"_s) << u"\uFFFDz"_s;
    // Read leniently, C0 AF would be U+002F, a slash: it would encode back as the single byte 2F,
    // and the name would have changed.
    QTest::newRow("overlong slash")
        << QByteArray("\xc0\xaf") << (stray(0xC0) + stray(0xAF)) << u"\uFFFD\uFFFD"_s;
    // These bytes would be U+D800, which UTF-8 does not allow.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << (stray(0xED) + stray(0xA0) + stray(0x80))
        << u"\uFFFD\uFFFD\uFFFD"_s;
    // These would be U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << (stray(0xF4) + stray(0x90) + stray(0x80) + stray(0x80))
        << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
    // The decoded string is D83C DFAE DCFE: the encoder must pair the first two and take only the
    // third for a byte.
    QTest::newRow("stray byte after an emoji")
        << QByteArray("\xf0\x9f\x8e\xae\xfe") << (u"\U0001F3AE"_s + stray(0xFE))
        << u"\U0001F3AE\uFFFD"_s;
    QTest::newRow("newline") << QByteArray("rom\nA.zip") << u"rom\nA.zip"_s << u"rom\u240AA.zip"_s;
    QTest::newRow("carriage return") << QByteArray("x\r.zip") << u"x\r.zip"_s << u"x\u240D.zip"_s;
    // The pictures for codes below 20 are at U+2400 plus the code, so 1B gives U+241B; delete has
    // its own, U+2421.
    QTest::newRow("tab, escape and delete")
        << QByteArray("\t\x1b\x7f") << u"\t\x1b\x7f"_s << u"\u2409\u241B\u2421"_s;
    // The literal is split because "b" and "c" are hexadecimal digits and would be read into the
    // escape before them.
    QTest::newRow("other line breaks") << QByteArray("a\xc2\x85"
                                                     "b\xe2\x80\xa8"
                                                     "c\xe2\x80\xa9")
                                       << u"a\u0085b\u2028c\u2029"_s << u"a\u2424b\u2424c\u2424"_s;
}

void NameCodecTest::decodesEncodesAndShows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    QFETCH(QString, shown);

    QCOMPARE(decodeName(bytes), decoded);
    // Encodes the expected string, not the one decodeName() gave, so that two matching mistakes
    // cannot cancel out.
    QCOMPARE(encodeName(decoded), bytes);
    QCOMPARE(displayName(decoded), shown);
}

void NameCodecTest::everyByteStringSurvivesTheRoundTrip()
{
    // Every string of two bytes, and long random ones.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const QByteArray bytes{char(first), char(second)};
            QCOMPARE(encodeName(decodeName(bytes)), bytes);
        }
    }
    // The fixed seed repeats the same strings on each run, so a failure can be reproduced.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        for (int i = 0; i < 40; ++i)
            bytes.append(char(byte(random)));
        QCOMPARE(encodeName(decodeName(bytes)), bytes);
        // A name is shown on one line, whatever its bytes.
        const QString shown = displayName(decodeName(bytes));
        for (const QChar c : shown)
            QVERIFY(c.unicode() >= 0x20 && c != QChar(0x7F) && c != QChar::LineSeparator);
    }
}

void NameCodecTest::surrogatesThatStandForNoByteEncodeAsReplacement()
{
    QCOMPARE(encodeName(u"a"_s + QChar(0xD800) + u"b"_s), QByteArray("a\xef\xbf\xbd"
                                                                     "b"));
    // U+DC41 would stand for byte 41, but that is ASCII and decodes to "A" itself. Encoding it as
    // "A" would give two strings the same bytes.
    QCOMPARE(encodeName(QString(QChar(0xDC41))), QByteArray("\xef\xbf\xbd"));
}

QTEST_APPLESS_MAIN(NameCodecTest)
#include "tst_name_codec.moc"
