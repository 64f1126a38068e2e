// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/core/title_listing.h"

#include <QTest>

#include <optional>
#include <string>

using zendrix::adapter::titleListing;

// Feeds listings as the emulator prints them to titleListing and compares the result: one line for
// each machine, its name, a tab and its title without the surrounding quotes. Text in which no
// machine is found must give no value, rather than an empty string. The optional is declared as a
// metatype so that a table column can hold either case.
Q_DECLARE_METATYPE(std::optional<std::string>)

class TitleListingTest : public QObject
{
    Q_OBJECT

private slots:
    void listsTheMachines_data();
    void listsTheMachines();
};

void TitleListingTest::listsTheMachines_data()
{
    QTest::addColumn<QByteArray>("listFull");
    QTest::addColumn<std::optional<std::string>>("expected");

    // As the emulator 0.251 writes it: a heading, then names padded to 18 columns, or followed
    // by one space when longer.
    QTest::newRow("the emulator's own form")
        << QByteArray("Name:             Description:\n"
                      "pacman            \"Pac-Man (Midway)\"\n"
                      "pong              \"Pong (Rev E) [TTL]\"\n"
                      "tm990_189_rs232_image \"TM990/189 RS232 port\"\n")
        << std::optional<std::string>("pacman\tPac-Man (Midway)\n"
                                      "pong\tPong (Rev E) [TTL]\n"
                                      "tm990_189_rs232_image\tTM990/189 RS232 port\n");
    // Only the first and the last quote on the line delimit the title, so the pair around 10
    // stays.
    QTest::newRow("quotes inside a title are kept")
        << QByteArray("cc10              \"Chess Challenger \"10\" (model CCX, rev. B)\"\n")
        << std::optional<std::string>("cc10\tChess Challenger \"10\" (model CCX, rev. B)\n");
    // A tab divides name and title in the result, so a tab inside a title has to become a space,
    // or a reader would see a third field.
    QTest::newRow("UTF-8, carriage returns, a tab in a title, trailing blanks")
        << QByteArray("attache \"Attach\xc3\xa9\"\r\nbup\t\"Mephisto\tModul\"  \n")
        << std::optional<std::string>("attache\tAttach\xc3\xa9\nbup\tMephisto Modul\n");
    QTest::newRow("a last line without newline")
        << QByteArray("pong  \"Pong\"") << std::optional<std::string>("pong\tPong\n");
    // Of these lines only the last has both a name and a closed pair of quotes; its title may be
    // empty. In "solo" a single quote cannot both open and close.
    QTest::newRow("lines that are no machine are passed over")
        << QByteArray("pacman\n\"no name\"\npong \"unclosed\nsolo \"\n\nok \"\"\n")
        << std::optional<std::string>("ok\t\n");
    QTest::newRow("an empty answer") << QByteArray() << std::optional<std::string>();
    QTest::newRow("the heading alone")
        << QByteArray("Name:             Description:\n") << std::optional<std::string>();
    QTest::newRow("a refusal") << QByteArray("Error: unknown option: -listfull\n")
                               << std::optional<std::string>();
}

void TitleListingTest::listsTheMachines()
{
    QFETCH(QByteArray, listFull);
    QFETCH(std::optional<std::string>, expected);
    const std::optional<std::string> listing =
        titleListing(std::string_view(listFull.constData(), std::size_t(listFull.size())));
    // A mismatch ends the test here, so the listing is dereferenced below only when it holds a
    // value.
    QCOMPARE(listing.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(QByteArray::fromStdString(*listing), QByteArray::fromStdString(*expected));
}

// No application object is created, as the test only turns strings into strings.
QTEST_APPLESS_MAIN(TitleListingTest)
#include "tst_title_listing.moc"
