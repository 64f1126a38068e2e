// SPDX-License-Identifier: GPL-3.0-or-later
// The pad's mapping as the manual gives it: the manual's two tables are a copy of the code's,
// row for row, in the manual's words. (What each row does in the window: tst_pad_navigation.)

#include "app/main_window.h"
#include "app/pad_mapping.h"
#include "tests/support/recording_services.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;
using zendrix::ActivatedControl;
using zendrix::PadAction;
using zendrix::PadInput;

namespace {

// The manual's names of the inputs.
const std::map<PadInput, QString> inputNames{
    {PadInput::DpadUp, u"D-pad up"_s},
    {PadInput::DpadDown, u"D-pad down"_s},
    {PadInput::DpadLeft, u"D-pad left"_s},
    {PadInput::DpadRight, u"D-pad right"_s},
    {PadInput::StickUp, u"Left stick up"_s},
    {PadInput::StickDown, u"Left stick down"_s},
    {PadInput::StickLeft, u"Left stick left"_s},
    {PadInput::StickRight, u"Left stick right"_s},
    {PadInput::South, u"A (the bottom button)"_s},
    {PadInput::East, u"B (the right button)"_s},
    {PadInput::Start, u"Start"_s},
    {PadInput::Back, u"Back (Select)"_s},
    {PadInput::LeftShoulder, u"Left shoulder"_s},
    {PadInput::RightShoulder, u"Right shoulder"_s},
};

// The manual's words for what the inputs do that is not one key.
const std::map<PadAction, QString> actionNames{
    {PadAction::Activate, u"Return, F4 or Space: works the focused control (below)"_s},
    {PadAction::StartGame, u"presses \"Start Game\""_s},
    {PadAction::ShowConfig, u"presses \"Show Config\""_s},
    {PadAction::PreviousGroup, u"to the first list of the previous browser group"_s},
    {PadAction::NextGroup, u"to the first list of the next browser group"_s},
};

// The rows of theManualHoldsWhatAPresses are looked up here with at(), which throws on a missing
// key, so a kind of control that activateKeys() newly returns needs its words added here as well.
const std::map<ActivatedControl, QString> controlNames{
    {ActivatedControl::OpenList, u"an open drop-down list or menu"_s},
    {ActivatedControl::FolderList, u"a folder list"_s},
    {ActivatedControl::EditableDropDown, u"an editable drop-down box"_s},
    {ActivatedControl::Other, u"any other control"_s},
};

// The rows of the manual's table whose header is `header`, each row's cells trimmed; the table
// may be indented.
QList<QStringList> manualTable(const QString& header)
{
    QFile manual(QStringLiteral(ZENDRIX_MANUAL));
    if (!manual.open(QIODevice::ReadOnly))
        return {};
    // Trimming comes before the search, because the header is matched as a whole line and each row
    // by its first character; indentation or a carriage return left on a line would break both.
    QStringList lines = QString::fromUtf8(manual.readAll()).split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    QList<QStringList> rows;
    const qsizetype start = lines.indexOf(header);
    if (start < 0)
        return {};
    // The two lines skipped are the header and the dashes under it. The table ends at the first
    // line that does not start with a bar, or with the text.
    for (qsizetype i = start + 2; i < lines.size() && lines[i].startsWith(u'|'); ++i) {
        QStringList cells = lines[i].split(u'|');
        // A row such as "| Start | presses | |" splits into five parts, the first and last of them
        // empty because of the outer bars; mid(1, 3) keeps the three cells. An empty cell inside
        // the row stays, so the columns keep their places.
        cells = cells.mid(1, cells.size() - 2);
        for (QString& cell : cells)
            cell = cell.trimmed();
        rows << cells;
    }
    return rows;
}

// PortableText does not depend on the language or the platform, so the manual's words can be
// compared on every machine.
QString keyName(QKeyCombination key)
{
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

} // namespace

class PadMappingTest : public QObject
{
    Q_OBJECT

private slots:
    void everyInputHasOneRow();
    void theManualHoldsTheMapping();
    void theManualHoldsWhatAPresses();
    void noKeyOfThePadIsAShortcut();
};

// The names come out of the map already in order, so only the bindings need sorting. An input
// bound twice makes the list longer and a missing one makes it shorter; either fails. A new input
// has to be entered in inputNames too.
void PadMappingTest::everyInputHasOneRow()
{
    QList<PadInput> inputs;
    for (const zendrix::PadBinding& binding : zendrix::padBindings())
        inputs << binding.input;
    QList<PadInput> expected;
    for (const auto& [input, name] : inputNames)
        expected << input;
    std::sort(inputs.begin(), inputs.end());
    QCOMPARE(inputs, expected);
}

// Lists are compared, so the order of the rows counts too. A missing manual or header gives an
// empty table, which fails against any binding.
void PadMappingTest::theManualHoldsTheMapping()
{
    QList<QStringList> fromCode;
    for (const zendrix::PadBinding& binding : zendrix::padBindings()) {
        // PadAction::Key has no entry in actionNames, so it must be told apart before at() is
        // called.
        const QString does = binding.action == PadAction::Key ? keyName(binding.key)
                                                              : actionNames.at(binding.action);
        // For an input that does not repeat, the null string equals the empty "Held" cell, since
        // QString's comparison treats null and empty alike.
        fromCode << QStringList{inputNames.at(binding.input), does,
                                binding.repeats ? u"repeats"_s : QString()};
    }
    QCOMPARE(manualTable(u"| Pad | Does | Held |"_s), fromCode);
}

void PadMappingTest::theManualHoldsWhatAPresses()
{
    QList<QStringList> fromCode;
    for (const zendrix::ActivateKey& row : zendrix::activateKeys())
        fromCode << QStringList{controlNames.at(row.control), keyName(row.key)};
    QCOMPARE(manualTable(u"| Focused control | A presses |"_s), fromCode);
}

// The pad's keys go straight to the controls, past the window's shortcuts.
void PadMappingTest::noKeyOfThePadIsAShortcut()
{
    // Declared before the window, so that it is destroyed after it.
    zendrix::testing::RecordingServices recorded;
    zendrix::MainWindow window(recorded.services());
    QList<QKeySequence> keys;
    for (const zendrix::PadBinding& binding : zendrix::padBindings()) {
        // Bindings with another action are left out, since their effect is not a key press.
        if (binding.action == PadAction::Key)
            keys << QKeySequence(binding.key);
    }
    for (const zendrix::ActivateKey& row : zendrix::activateKeys())
        keys << QKeySequence(row.key);
    for (const QAction* action : window.findChildren<QAction*>())
        QVERIFY2(!keys.contains(action->shortcut()), qPrintable(action->objectName()));
}

QTEST_MAIN(PadMappingTest)
#include "tst_pad_mapping.moc"
