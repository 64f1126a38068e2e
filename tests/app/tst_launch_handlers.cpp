// SPDX-License-Identifier: GPL-3.0-or-later
// The window's buttons and option boxes, driven as a user would: what "Show Config" shows, what
// "Start Game" starts, and what the option boxes announce.

#include "app/main_window.h"
#include "browse/directory_list.h"
#include "browse/file_list.h"
#include "tests/support/deadline.h"
#include "tests/support/list_steps.h"
#include "tests/support/named_child.h"
#include "tests/support/opening_state.h"
#include "tests/support/option_tables.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"
#include "tests/support/stand_in_emulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::MainWindow;
using zendrix::testing::initialOptions;
using zendrix::testing::RecordingServices;
using zendrix::testing::standInArguments;
using zendrix::testing::writeStandIn;

namespace {

// What happens to the picked emulator between its pick and the press of "Start Game".
enum class BeforeThePress
{
    Nothing,
    Removed,
    // Only the owner's read and write bits stay, so the file is still found by its path but cannot
    // be run. That tells this case from Removed, and the two give different messages.
    RunBitCleared,
};

// Does to the picked file at `path` what happens to it before the press.
void befall(BeforeThePress happening, const QString& path)
{
    // A QVERIFY that fails here marks the test as failed but returns from this helper only; the
    // caller goes on to its next line.
    if (happening == BeforeThePress::Removed)
        QVERIFY(QFile::remove(path));
    // setPermissions replaces the whole set of bits, so the run bits of group and others go as
    // well as the owner's.
    if (happening == BeforeThePress::RunBitCleared)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
}

} // namespace

// Lets the enum be a column of a data table and be read back with QFETCH. It stands outside the
// unnamed namespace because the macro specialises a Qt template, which has to be done at global
// scope.
Q_DECLARE_METATYPE(BeforeThePress)

class LaunchHandlersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void startGameRunsTheEmulator();
    void startGameHandsOverTheFolders();
    void startGameRunsThePickedEmulator_data();
    void startGameRunsThePickedEmulator();
    void startGameTellsWhyNothingStarted_data();
    void startGameTellsWhyNothingStarted();
    void optionMessages_data();
    void optionMessages();
    void otherControlsAnnounceNothing();

private:
    // Searches the window that m_window holds at the time of the call. Some tests replace that
    // window, so a pointer got from here must not be kept across the replacement.
    template <typename T = QWidget> T* find(const QString& name)
    {
        return zendrix::testing::namedChild<T>(m_window.get(), name, m_standIns);
    }
    // Performs "click:NAME", "select:LIST:FILE", "pick:BOX:ITEM" or "type:BOX:TEXT".
    void perform(const QString& step);
    void selectFile(const QString& list, const QString& name)
    {
        zendrix::testing::clickFile(find<zendrix::FileList>(list), name);
    }
    void openFolder(const QString& list, const QString& folder)
    {
        zendrix::testing::openFolder(find<zendrix::DirectoryList>(list), folder);
    }

    QWidget m_standIns; // what find() hands back for a control that is missing
    QTemporaryDir m_folder;
    QString m_previousFolder;
    // Declared before m_window, so it is destroyed after the window that was given its services.
    RecordingServices m_recorded;
    std::unique_ptr<MainWindow> m_window;
};

// Runs once, before the first init(). The change of folder at its end has to come before any
// window is built, as a window lists the folder that is current when it starts.
void LaunchHandlersTest::initTestCase()
{
    QApplication::setApplicationName(u"Zendrix"_s);
    QVERIFY(m_folder.isValid());
    // The window lists the current folder at start: a stand-in emulator and a few ROM files.
    for (const QString& name : {u"pacman.zip"_s, u"abcd"_s, u"ab"_s, u"pac man.zip"_s}) {
        // The names cover the ways a ROM name is cut: the last four characters go, so "pacman.zip"
        // gives "pacman" and "abcd" gives nothing, while "ab" is too short to cut and stays whole.
        // "pac man.zip" puts a space in the argument.
        QFile file(m_folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    writeStandIn(m_folder.filePath(u"zmame"_s));
    // Another folder, for the emulator and the ROMs picked elsewhere than the current folder.
    QVERIFY(QDir(m_folder.path()).mkpath(u"elsewhere"_s));
    QVERIFY(QFile(m_folder.filePath(u"elsewhere/galaga.7z"_s)).open(QIODevice::WriteOnly));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder.path()));
}

// Qt Test calls this before each test function and again for each row of its data, so a row never
// sees the selections or messages of the row before.
void LaunchHandlersTest::init()
{
    // Emptied before the window is built, not after, so that a message shown while it starts would
    // still be there for optionMessages() to find.
    m_recorded = {};
    m_window = std::make_unique<MainWindow>(m_recorded.services());
    m_window->show();
    // Key presses and focus need an active window, not just a visible one.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The lists are filled only once the window has settled; a file clicked before that might not
    // be listed yet.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
}

void LaunchHandlersTest::cleanup()
{
    m_window.reset();
}

// Splits at each colon, so neither a control's name nor an item's text may hold one. A check that
// fails in here ends only this step, which is why commandLine() asks after each one whether the
// test has failed.
void LaunchHandlersTest::perform(const QString& step)
{
    const QStringList parts = step.split(u':');
    const QString& action = parts[0];
    if (action == u"click") {
        QWidget* button = find(parts[1]);
        // Clicks near the left edge rather than at the centre, the default: a check box or radio
        // button wider than its text takes clicks only on its indicator and label, and the centre
        // may lie beyond them.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    } else if (action == u"select") {
        selectFile(parts[1], parts[2]);
    } else if (action == u"pick") {
        auto* box = find<QComboBox>(parts[1]);
        // An item that is missing gives index -1, which clears the choice; the comparison below
        // then fails instead of the step passing unnoticed.
        box->setCurrentIndex(box->findText(parts[2], Qt::MatchExactly));
        QCOMPARE(box->currentText(), parts[2]);
    } else if (action == u"type") {
        auto* box = find<QComboBox>(parts[1]);
        // With the old text selected, the typed keys replace it rather than being added to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), parts[2]);
    } else {
        QFAIL(qPrintable(u"unknown step "_s + step));
    }
}

void LaunchHandlersTest::commandLine_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown"); // by "Show Config"
    // By "Start Game": the program, then its arguments; empty when nothing starts.
    QTest::addColumn<QStringList>("started");

    // The shown text keeps every blank, but the arguments have none that are empty, so empty parts
    // are dropped as the options are split.
    const QStringList initial = initialOptions.split(u' ', Qt::SkipEmptyParts);
    const QStringList chosen{u"select:mameexec:zmame"_s, u"select:filebrowser:pacman.zip"_s};
    const QStringList pacman = QStringList{u"zmame"_s, u"pacman"_s} + initial;
    QTest::newRow("as the window opens") << chosen << u"zmame pacman "_s + initialOptions << pacman;
    // The emulator's name and the ROM's name are each followed by a blank even when empty, which
    // leaves two blanks before the options.
    QTest::newRow("nothing selected") << QStringList() << u"  "_s + initialOptions << QStringList();
    QTest::newRow("no executable selected") << QStringList{u"select:filebrowser:pacman.zip"_s}
                                            << u" pacman "_s + initialOptions << QStringList();
    // Cutting four characters from "abcd" leaves an empty name: Show Config shows two blanks after
    // "zmame", and the start gets no argument for it, not an empty one.
    QTest::newRow("ROM name of four characters")
        << QStringList{u"select:mameexec:zmame"_s, u"select:filebrowser:abcd"_s}
        << u"zmame  "_s + initialOptions << QStringList{u"zmame"_s} + initial;
    QTest::newRow("ROM name shorter than four characters")
        << QStringList{u"select:mameexec:zmame"_s, u"select:filebrowser:ab"_s}
        << u"zmame ab "_s + initialOptions << QStringList{u"zmame"_s, u"ab"_s} + initial;
    // The shown line cannot tell "pac man" from two words, but the start must get it as one
    // argument. Arguments made by splitting the shown line would fail this row.
    QTest::newRow("ROM name with a space")
        << QStringList{u"select:mameexec:zmame"_s, u"select:filebrowser:pac man.zip"_s}
        << u"zmame pac man "_s + initialOptions << QStringList{u"zmame"_s, u"pac man"_s} + initial;
    // A choice that has no switch still adds its separating blank to the shown line, so one click
    // gives one more blank at the end and the three in the next row give three. The arguments do
    // not change.
    QTest::newRow("None in orientation") << chosen + QStringList{u"click:norot"_s}
                                         << u"zmame pacman "_s + initialOptions + u" "_s << pacman;
    QTest::newRow("None, Auto and None")
        << chosen + QStringList{u"click:norot"_s, u"click:autodep"_s, u"click:noflip"_s}
        << u"zmame pacman "_s + initialOptions + u"   "_s << pacman;
    // Only an item's exact text counts: "640x480" is not the item "640 x 480", and "22050 " has a
    // blank too many, so neither adds a switch. The last row gives both in their right form and
    // gets "-640x480" and "-sr 22050".
    QTest::newRow("a mode typed as its switch is")
        << chosen + QStringList{u"type:screenmode:640x480"_s, u"type:samplerate:22050 "_s}
        << u"zmame pacman "_s + initialOptions << pacman;
    QTest::newRow("the Controls group adds nothing")
        << chosen + QStringList{u"click:Option4"_s} << u"zmame pacman "_s + initialOptions
        << pacman;

    // The options chosen stand among those the window starts with: "clockwise" gives "-ror",
    // "depthb" gives "-depth 16" and the sound card's item gives its number alone. No argument
    // here holds a space, so the same text, split, also serves as the expected start.
    const QString example = u"zmame pacman -tweak -noscanlines -nostretch -novsync "
                            u"-triplebuffer -soundcard 1 -nostereo -sr 22050 -noym3812opl "
                            u"-640x480 -ror -flipx -depth 16 "_s;
    QTest::newRow("every kind of option")
        << chosen + QStringList{u"click:Tweak"_s,           u"pick:Soundcard:1 SoundBlaster"_s,
                                u"type:samplerate:22050"_s, u"pick:screenmode:640 x 480"_s,
                                u"click:clockwise"_s,       u"click:flipx"_s,
                                u"click:depthb"_s}
        << example << example.split(u' ', Qt::SkipEmptyParts);
}

void LaunchHandlersTest::commandLine()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QStringList, started);
    for (const QString& step : steps) {
        perform(step);
        // A failed check in perform() does not end this function; without this the remaining steps
        // would run on a window in the wrong state.
        if (QTest::currentTestFailed())
            return;
    }
    m_recorded.messages.clear(); // what the option boxes announced on the way

    QTest::mouseClick(find<QPushButton>(u"Showconfig"_s), Qt::LeftButton);
    QCOMPARE(m_recorded.messages, QStringList{shown});
    QCOMPARE(m_recorded.startedCalls(), QList<QStringList>());

    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    // The outcome of a start, be it a program or a message, is looked at only after the window has
    // settled. The wait comes before the branch because both outcomes need it.
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    if (started.isEmpty()) {
        // No emulator picked: nothing starts, and Start Game says so (the causes are tested below).
        QCOMPARE(m_recorded.startedCalls(), QList<QStringList>());
        // The first is the line from Show Config, the second the one that says nothing was
        // started.
        QCOMPARE(m_recorded.messages.size(), 2);
        return;
    }
    QCOMPARE(m_recorded.startedCalls(), QList<QStringList>{started});
    QCOMPARE(m_recorded.messages, QStringList{shown}); // starting shows nothing

    // Pressing again builds everything afresh, to the same result.
    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QCOMPARE(m_recorded.startedCalls(), (QList<QStringList>{started, started}));
}

void LaunchHandlersTest::startGameRunsTheEmulator()
{
    // The real process start: the stand-in emulator in the current folder records its
    // arguments next to itself.
    m_window = std::make_unique<MainWindow>(zendrix::systemServices());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    const QString emulator = m_folder.filePath(u"zmame"_s);
    // A record left by an earlier run would end the wait below at once and be compared in place of
    // this run's.
    QFile::remove(emulator + u".args"_s);

    selectFile(u"mameexec"_s, u"zmame"_s);
    selectFile(u"filebrowser"_s, u"pac man.zip"_s);
    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);

    const QStringList expected =
        QStringList{u"pac man"_s} + initialOptions.split(u' ', Qt::SkipEmptyParts);
    // The result of the wait is not checked: if time runs out, the comparison after it fails and
    // shows what was recorded.
    zendrix::testing::waitUntil([&] { return zendrix::testing::standInHasRun(emulator); });
    QCOMPARE(standInArguments(emulator), expected);
}

// The start gets the folders the two file lists show; the arguments stay bare.
void LaunchHandlersTest::startGameHandsOverTheFolders()
{
    const QString elsewhere = m_folder.filePath(u"elsewhere"_s);
    selectFile(u"mameexec"_s, u"zmame"_s);
    // Only the ROM list changes folder. The emulator picked before stays picked, and its folder
    // stays the one the window started in, as programFolder shows below.
    openFolder(u"dirbrowser"_s, elsewhere);
    selectFile(u"filebrowser"_s, u"galaga.7z"_s);
    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));

    // Checked before the first start is read, since indexing an empty list would end the test
    // program.
    QCOMPARE(m_recorded.starts.size(), 1);
    const zendrix::ProgramStart& start = m_recorded.starts[0];
    // "galaga.7z" loses its last four characters like any other name, which leaves "galag". The
    // environment carries the whole file name, so the extension is not lost to the program
    // started.
    QCOMPARE(m_recorded.startedCalls().constFirst(),
             QStringList({u"zmame"_s, u"galag"_s}) +
                 initialOptions.split(u' ', Qt::SkipEmptyParts));
    QCOMPARE(start.programFolder, m_folder.path());
    const QList<std::pair<QString, QString>> environment{{u"ZENDRIX_ROM_FOLDER"_s, elsewhere},
                                                         {u"ZENDRIX_ROM_FILE"_s, u"galaga.7z"_s}};
    QCOMPARE(start.environment, environment);

    // Nothing picked in the ROM list of another folder: the variables are set, the file empty.
    openFolder(u"dirbrowser"_s, m_folder.path());
    openFolder(u"mamedir"_s, elsewhere);
    // Any listed file will do as the emulator here, because the recorder runs nothing.
    selectFile(u"mameexec"_s, u"galaga.7z"_s);
    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    QCOMPARE(m_recorded.starts.size(), 2);
    QCOMPARE(m_recorded.startedCalls()[1],
             QStringList{u"galaga.7z"_s} + initialOptions.split(u' ', Qt::SkipEmptyParts));
    QCOMPARE(m_recorded.starts[1].programFolder, elsewhere);
    const QList<std::pair<QString, QString>> nothingPicked{
        {u"ZENDRIX_ROM_FOLDER"_s, m_folder.path()}, {u"ZENDRIX_ROM_FILE"_s, QString()}};
    QCOMPARE(m_recorded.starts[1].environment, nothingPicked);
}

// The real process start: the emulator picked in another folder runs, not its namesake in the
// current folder, unless it is gone or no longer executable when "Start Game" is pressed.
void LaunchHandlersTest::startGameRunsThePickedEmulator_data()
{
    QTest::addColumn<BeforeThePress>("beforeThePress");
    QTest::addColumn<bool>("pickedRuns"); // else the current folder's copy

    QTest::addRow("the picked one runs") << BeforeThePress::Nothing << true;
    QTest::addRow("removed: the current folder's runs") << BeforeThePress::Removed << false;
    QTest::addRow("no longer executable: the current folder's runs")
        << BeforeThePress::RunBitCleared << false;
}

void LaunchHandlersTest::startGameRunsThePickedEmulator()
{
    QFETCH(BeforeThePress, beforeThePress);
    QFETCH(bool, pickedRuns);

    m_window = std::make_unique<MainWindow>(zendrix::systemServices());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    const QDir elsewhere(m_folder.filePath(u"elsewhere"_s));
    const QString picked = elsewhere.filePath(u"zmame"_s);
    // Written again for each row, as an earlier row may have removed it or cleared its run bit,
    // and before the folder is opened so that the list shows it.
    writeStandIn(picked);
    // The current folder's copy comes first and the picked one second; the comparison at the end
    // relies on this order.
    const QStringList records{m_folder.filePath(u"zmame.args"_s), picked + u".args"_s};
    for (const QString& record : records)
        QFile::remove(record);

    openFolder(u"mamedir"_s, elsewhere.path());
    selectFile(u"mameexec"_s, u"zmame"_s);
    selectFile(u"filebrowser"_s, u"pacman.zip"_s);
    // Done after the pick, so the window still has the file selected and can learn of the change
    // only when Start Game is pressed.
    befall(beforeThePress, picked);
    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);

    // One start runs one copy; which one wrote its record tells where it was found.
    const auto written = [&records] {
        QList<bool> found;
        for (const QString& record : records)
            found << QFileInfo::exists(record);
        return found;
    };
    // Either record ends the wait, so a start of the wrong copy is reported at once and not after
    // the full time. When the picked one should run, the result has to be false, true.
    zendrix::testing::waitUntil([&] { return written().contains(true); });
    QCOMPARE(written(), (QList<bool>{!pickedRuns, pickedRuns}));
}

// When Start Game can start no program, a message says what is wrong and what to pick, naming
// the emulator's group by the caption the window shows; the real process start is asked.
void LaunchHandlersTest::startGameTellsWhyNothingStarted_data()
{
    QTest::addColumn<BeforeThePress>("beforeThePress"); // what becomes of the picked file
    QTest::addColumn<bool>("picked");                   // else no emulator is picked
    QTest::addColumn<QString>("why");                   // the message up to what to pick

    // Decomposed accents: no program of that name is on PATH or in the current folder.
    const QString name = u"ze\u0301mame"_s;
    QTest::addRow("none picked") << BeforeThePress::Nothing << false
                                 << u"Zendrix starts no game: no emulator is picked."_s;
    // FOLDER stands for the picked file's folder, which does not exist until the test makes it;
    // the test puts the real path in before comparing.
    QTest::addRow("the picked file removed")
        << BeforeThePress::Removed << true
        << u"Zendrix starts no game: the emulator \""_s + name +
               u"\" cannot be started: not found in FOLDER, the current folder or on PATH."_s;
    QTest::addRow("the picked file no longer executable")
        << BeforeThePress::RunBitCleared << true
        << u"Zendrix starts no game: the emulator \""_s + name +
               u"\" cannot be started: not an executable file."_s;
}

void LaunchHandlersTest::startGameTellsWhyNothingStarted()
{
    QFETCH(BeforeThePress, beforeThePress);
    QFETCH(bool, picked);
    QFETCH(QString, why);

    // Everything is real but the messages, which go to the recorder so that the test can read
    // them.
    zendrix::PlatformServices services = zendrix::systemServices();
    services.showMessage = m_recorded.services().showMessage;
    m_window = std::make_unique<MainWindow>(services);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));
    // A new folder for each row, deleted with what is in it when the function returns.
    QTemporaryDir elsewhere(m_folder.filePath(u"other-XXXXXX"_s));
    // A file named "zmame" would not do: the copy in the current folder would start in its place
    // and no message would come.
    const QString program = elsewhere.filePath(u"ze\u0301mame"_s);
    writeStandIn(program);
    openFolder(u"mamedir"_s, elsewhere.path());
    // When nothing is to be picked, the folder is still opened and lists the program, so the
    // message is due to the missing selection and not to an empty list.
    if (picked)
        selectFile(u"mameexec"_s, u"ze\u0301mame"_s);
    selectFile(u"filebrowser"_s, u"pacman.zip"_s);
    befall(beforeThePress, program);
    QTest::mouseClick(find<QPushButton>(u"Startgame"_s), Qt::LeftButton);
    QVERIFY(zendrix::testing::waitUntilSettled(*m_window));

    QCOMPARE(m_recorded.messages,
             QStringList{QString(why).replace(u"FOLDER"_s, elsewhere.path()) +
                         u" Pick the emulator's program, an executable file, in the file list of "
                         u"\"Locate Your Mame Folder\"."_s});
    QCOMPARE(m_recorded.messageParents, QList<QWidget*>{m_window.get()});
    QVERIFY(!QFileInfo::exists(program + u".args"_s));
}

void LaunchHandlersTest::optionMessages_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<QStringList>("messages"); // after two toggles

    // Makes two rows for a box, such as "tripple by mouse" and "tripple by keyboard", which expect
    // the same messages in the same order.
    const auto rows = [](const char* box, const QStringList& messages) {
        for (bool keyboard : {false, true}) {
            QTest::addRow("%s by %s", box, keyboard ? "keyboard" : "mouse")
                << QString::fromLatin1(box) << keyboard << messages;
        }
    };
    for (const zendrix::testing::CheckBoxMessages& box : zendrix::testing::checkBoxMessages) {
        // The first toggle of a box that starts checked unchecks it, so its two messages come in
        // the opposite order to the others'.
        if (qstrcmp(box.name, "tripple") == 0) // starts checked
            rows(box.name, {box.nowUnchecked, box.nowChecked});
        else
            rows(box.name, {box.nowChecked, box.nowUnchecked});
    }
    // These two boxes can be toggled like the rest but announce nothing.
    rows("audiotype", {});
    rows("fmsound", {});
}

void LaunchHandlersTest::optionMessages()
{
    QFETCH(QString, box);
    QFETCH(bool, keyboard);
    QFETCH(QStringList, messages);
    QCOMPARE(m_recorded.messages, QStringList()); // nothing at start-up

    auto* checkBox = find<QCheckBox>(box);
    const bool initiallyChecked = checkBox->isChecked();
    // Two toggles bring the box back to where it began: after the first it must be the opposite of
    // its starting state, after the second the same.
    for (int toggle = 0; toggle < 2; ++toggle) {
        if (keyboard) {
            checkBox->setFocus();
            QTest::keyClick(checkBox, Qt::Key_Space);
        } else {
            QTest::mouseClick(checkBox, Qt::LeftButton, {}, QPoint(4, checkBox->height() / 2));
        }
        // Dismissing the message keeps the new state.
        QCOMPARE(checkBox->isChecked(), toggle == 0 ? !initiallyChecked : initiallyChecked);
    }
    QCOMPARE(m_recorded.messages, messages);
}

void LaunchHandlersTest::otherControlsAnnounceNothing()
{
    for (const char* button : {"clockwise", "norot", "depth", "autodep", "flipy", "Option5"})
        perform(u"click:"_s + QString::fromLatin1(button));
    perform(u"pick:Soundcard:0 Silence"_s);
    perform(u"pick:screenmode:800 x 600"_s);
    perform(u"type:samplerate:44100"_s);
    auto* volume = find<QScrollBar>(u"volumescroll"_s);
    // Three pixels from the right end is on the arrow that raises the value by one step. The check
    // of the value shows that the click landed; one that missed would announce nothing either.
    QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(volume->width() - 3, 5));
    QCOMPARE(volume->value(), 1);
    QCOMPARE(m_recorded.messages, QStringList());
    QCOMPARE(m_recorded.startedCalls(), QList<QStringList>());
}

QTEST_MAIN(LaunchHandlersTest)
#include "tst_launch_handlers.moc"
