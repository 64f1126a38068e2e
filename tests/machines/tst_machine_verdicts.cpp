// SPDX-License-Identifier: GPL-3.0-or-later
// The verdicts store: verdicts as values, read back from the text a cache keeps by the audit's
// own words, and Checking as the store's state while an audit is under way.

#include "machines/machine_verdicts.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zendrix::MachineVerdict;
using zendrix::MachineVerdicts;
using zendrix::verdictOfText;
using zendrix::handoff::Verdict;

class MachineVerdictsTest : public QObject
{
    Q_OBJECT

private slots:
    void keptTextIsReadByItsWord_data();
    void keptTextIsReadByItsWord();
    void checkingIsAState();
    void keptAreOnlyVerdictsAnAuditFound_data();
    void keptAreOnlyVerdictsAnAuditFound();
};

void MachineVerdictsTest::keptTextIsReadByItsWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verdict"); // -1 for a text that is no verdict
    QTest::newRow("ready") << u"Ready"_s << int(Verdict::Ready);
    QTest::newRow("incomplete, with what is missing, in more than one script")
        << u"Incomplete: 1 file the game needs is missing or wrong: e\u0301 (missing from "
           "\u0644\u0639\u0628\u0629.zip)."_s
        << int(Verdict::Incomplete);
    QTest::newRow("unreadable") << u"Unreadable: pacman.7z is not a readable 7z archive."_s
                                << int(Verdict::Unreadable);
    QTest::newRow("unknown") << u"Unknown: the emulator knows no such game."_s
                             << int(Verdict::Unknown);
    QTest::newRow("not checked, two words")
        << u"Not checked: the emulator did not answer"_s << int(Verdict::NotChecked);
    QTest::newRow("unknown, a short name in another script")
        << u"Unknown: \u0644\u0639\u0628\u0629"_s << int(Verdict::Unknown);
    // A word must stand alone or be followed by ": ".
    QTest::newRow("a word and an accent") << u"Ready\u0301"_s << -1;
    QTest::newRow("a word run on") << u"Readyish"_s << -1;
    QTest::newRow("a word and a space") << u"Ready now"_s << -1;
    QTest::newRow("the start of a word") << u"Not"_s << -1;
    QTest::newRow("lower case") << u"ready"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void MachineVerdictsTest::keptTextIsReadByItsWord()
{
    QFETCH(QString, text);
    QFETCH(int, verdict);
    const std::optional<MachineVerdict> read = verdictOfText("galaga", text);
    QCOMPARE(read.has_value(), verdict >= 0);
    if (!read)
        return;
    QCOMPARE(read->machine, QByteArray("galaga"));
    QCOMPARE(int(read->verdict), verdict);
    QCOMPARE(read->text, text);
}

// While checking, a machine not told of is Checking; told of, it has its verdict, even one
// whose text reads as a word; once the audit is done, one not told of has none.
void MachineVerdictsTest::checkingIsAState()
{
    MachineVerdicts verdicts;
    QVERIFY(verdicts.isChecking());
    verdicts.set({"pong", Verdict::Ready, u"Ready"_s});
    verdicts.set({"galaga", Verdict::NotChecked, u"Not checked: the emulator did not answer"_s});
    const MachineVerdict checking{"dkong", Verdict::Checking, u"Checking"_s};
    QCOMPARE(verdicts.verdictOf("dkong"), std::optional(checking));
    QCOMPARE(verdicts.verdictOf("pong"),
             std::optional(MachineVerdict{"pong", Verdict::Ready, u"Ready"_s}));
    QVERIFY(!verdicts.holds("dkong"));
    QVERIFY(verdicts.holds("galaga"));
    QCOMPARE(verdicts.size(), 2);
    // A later verdict of a machine replaces the first.
    verdicts.set({"galaga", Verdict::Incomplete, u"Incomplete: round 2"_s});
    QCOMPARE(verdicts.verdictOf("galaga")->verdict, Verdict::Incomplete);
    QCOMPARE(verdicts.size(), 2);

    verdicts.setChecking(false);
    QCOMPARE(verdicts.verdictOf("dkong"), std::nullopt);
    QCOMPARE(verdicts.verdictOf("pong")->text, u"Ready"_s);
}

// A cache keeps what an audit found; any other kept text sets nothing and says so, so that the
// machine is audited again rather than shown as checked.
void MachineVerdictsTest::keptAreOnlyVerdictsAnAuditFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");
    QTest::newRow("ready") << u"Ready"_s << true;
    QTest::newRow("incomplete") << u"Incomplete: missing pgm.1"_s << true;
    QTest::newRow("unreadable") << u"Unreadable: galaga.zip"_s << true;
    QTest::newRow("unknown") << u"Unknown"_s << true;
    QTest::newRow("not checked") << u"Not checked: the emulator did not answer"_s << false;
    QTest::newRow("checking") << u"Checking"_s << false;
    QTest::newRow("no word") << u"Fine"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void MachineVerdictsTest::keptAreOnlyVerdictsAnAuditFound()
{
    QFETCH(QString, text);
    QFETCH(bool, kept);
    MachineVerdicts verdicts(false);
    QCOMPARE(verdicts.setKept("galaga", text), kept);
    QCOMPARE(verdicts.holds("galaga"), kept);
}

QTEST_APPLESS_MAIN(MachineVerdictsTest)
#include "tst_machine_verdicts.moc"
