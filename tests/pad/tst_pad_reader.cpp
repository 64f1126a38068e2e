// SPDX-License-Identifier: GPL-3.0-or-later
// The pad reader with SDL's virtual pads: pads plugged in and out, the stick's dead zone, a pad
// pulled out mid-press, two pads, a pad SDL knows no mapping for, and a flood of presses.

#include "pad/pad_reader.h"
#include "tests/support/deadline.h"
#include "tests/support/settling.h"
#include "tests/support/virtual_pad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::PadEvent;
using zendrix::PadInput;
using zendrix::PadReader;
using zendrix::testing::PadRecorder;
using zendrix::testing::tap;
using zendrix::testing::VirtualPad;

namespace {

// The warnings the program prints, from whichever thread.
QMutex warningsLock;
// Guarded by warningsLock, since a message handler runs on whichever thread prints. cleanup()
// empties it, so each test sees only its own warnings.
QStringList warnings;
// Null until initTestCase() installs recordWarning(), which passes each message on to it.
QtMessageHandler previousHandler = nullptr;

// Keeps the warnings and hands on every message, so the test's log still has them. The lock is let
// go before the earlier handler is called, so that handler may print or take its time without
// holding up a reader of the list.
void recordWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg) {
        const QMutexLocker locker(&warningsLock);
        warnings << message;
    }
    previousHandler(type, context, message);
}

// Returns a copy made under the lock, which the caller can compare while other threads go on
// printing.
QStringList warningsSoFar()
{
    const QMutexLocker locker(&warningsLock);
    return warnings;
}

// SDL's device index may shift as pads come and go, while the instance id stays with the pad, so
// the index is looked up by id. The pad must still be plugged in: otherwise the result is empty.
QString guidOf(int pad)
{
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == pad) {
            // A GUID of 16 bytes is written as 32 hexadecimal digits, with a closing null.
            char guid[33];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
            return QString::fromLatin1(guid);
        }
    }
    return {};
}

} // namespace

// Each test gets a new PadReader with a PadRecorder that collects what it tells, while SDL's
// joysticks stay started for the whole run. A state set on a VirtualPad is not told of at once, so
// a test must wait for an event, or call readPast(), before it compares what was recorded.
// Comparing sooner could miss an event that should not have come.
class PadReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void plugAndUnplug();
    void aPadPluggedInBeforeTheStartIsRead();
    void stickDeadZone_data();
    void stickDeadZone();
    void pulledOutMidPress();
    void twoPadsAtOnce();
    void aPadWithoutMappingIsIgnoredWithOneLine();
    void aMappingFromTheEnvironmentIsUsed();
    void aFloodOfPressesEndsReleased();

private:
    // Presses and releases the D-pad's right on `pad`: once the reader has told of the release,
    // it has read every state set before the press.
    [[nodiscard]] bool readPast(VirtualPad& pad)
    {
        // The D-pad's right is set aside for this, and eventsOf() leaves it out: a test that is
        // about that button cannot use either helper.
        return tap(pad, *m_recorded, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadInput::DpadRight);
    }
    // The events of `pad` but those readPast() caused.
    QList<PadEvent> eventsOf(int pad) const
    {
        QList<PadEvent> events;
        for (const PadEvent& event : m_recorded->events) {
            if (event.pad == pad && event.input != PadInput::DpadRight)
                events << event;
        }
        return events;
    }

    // Declared first and so destroyed last, if cleanupTestCase() has not done it: the reader and
    // the recorder go before SDL's joysticks do.
    std::unique_ptr<zendrix::testing::SdlJoysticks> m_sdl;
    std::unique_ptr<PadReader> m_reader;
    std::unique_ptr<PadRecorder> m_recorded;
};

void PadReaderTest::initTestCase()
{
    m_sdl = std::make_unique<zendrix::testing::SdlJoysticks>();
    QVERIFY(m_sdl->started());
    previousHandler = qInstallMessageHandler(recordWarning);
}

void PadReaderTest::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    m_sdl.reset();
}

void PadReaderTest::init()
{
    m_reader = std::make_unique<PadReader>();
    // The recorder is attached before start(), so that it cannot miss a pad that the reader finds
    // at once.
    m_recorded = std::make_unique<PadRecorder>(m_reader.get());
    m_reader->start();
}

void PadReaderTest::cleanup()
{
    // The recorder was made with a pointer to the reader, so it goes first. The warnings are
    // cleared last, so that one printed while the reader ends is not counted in the next test.
    m_recorded.reset();
    m_reader.reset();
    const QMutexLocker locker(&warningsLock);
    warnings.clear();
}

void PadReaderTest::plugAndUnplug()
{
    auto pad = std::make_unique<VirtualPad>();
    QVERIFY(pad->isPlugged());
    const int first = pad->id();
    QVERIFY(m_recorded->waitForConnected(first));
    QVERIFY(tap(*pad, *m_recorded, SDL_CONTROLLER_BUTTON_A, PadInput::South));

    pad->unplug();
    // The first pad told gone must be this one.
    zendrix::testing::waitUntil([this] { return !m_recorded->disconnected.isEmpty(); });
    QCOMPARE(m_recorded->disconnected, QList<int>{first});

    // Plugged in again, it is another pad, and read as the first was.
    pad = std::make_unique<VirtualPad>();
    QVERIFY(m_recorded->waitForConnected(pad->id()));
    QVERIFY(pad->id() != first);
    QVERIFY(tap(*pad, *m_recorded, SDL_CONTROLLER_BUTTON_B, PadInput::East));
    QCOMPARE(m_recorded->events, (QList<PadEvent>{{first, PadInput::South, true},
                                                  {first, PadInput::South, false},
                                                  {pad->id(), PadInput::East, true},
                                                  {pad->id(), PadInput::East, false}}));
}

void PadReaderTest::aPadPluggedInBeforeTheStartIsRead()
{
    // init() has already started a reader. It is dropped, so that the pad is plugged in and its
    // button held before the new one exists.
    m_recorded.reset();
    m_reader.reset();
    VirtualPad pad;
    pad.setButton(SDL_CONTROLLER_BUTTON_START, true);
    m_reader = std::make_unique<PadReader>();
    m_recorded = std::make_unique<PadRecorder>(m_reader.get());
    m_reader->start();

    QVERIFY(m_recorded->waitForConnected(pad.id()));
    // Held as the reader starts: a press.
    QVERIFY(m_recorded->waitFor({pad.id(), PadInput::Start, true}));
    pad.setButton(SDL_CONTROLLER_BUTTON_START, false);
    QVERIFY(m_recorded->waitFor({pad.id(), PadInput::Start, false}));
}

void PadReaderTest::stickDeadZone_data()
{
    QTest::addColumn<QList<int>>("positions"); // of the left stick's vertical axis, in turn
    QTest::addColumn<QList<PadEvent>>("events");
    const int pad = 0; // filled in by the test
    const PadEvent downPressed{pad, PadInput::StickDown, true};
    const PadEvent downReleased{pad, PadInput::StickDown, false};

    // Half of 32768 is 16384, so 16383 on either side is the last position that presses nothing.
    QTest::newRow("short of half way")
        << QList<int>{8000, -8000, 16383, -16383, 0} << QList<PadEvent>{};
    QTest::newRow("half way down and back")
        << QList<int>{16384, 0} << QList<PadEvent>{downPressed, downReleased};
    // A quarter is 8192: at 9000 and at 8192 itself the stick still counts as pushed, and 8191 is
    // the first position that releases it.
    QTest::newRow("pushed until back within a quarter")
        << QList<int>{32767, 9000, 8192, 8191} << QList<PadEvent>{downPressed, downReleased};
    // 15000 and 12000 are short of half way but not within a quarter, so the first press goes on:
    // no release, no second press. The stick ends held, so the row expects one event.
    QTest::newRow("shaking at the mark")
        << QList<int>{16384, 15000, 16500, 12000, 16384} << QList<PadEvent>{downPressed};
    // -32768 has no positive counterpart in 16 bits, so an implementation that negates the
    // position must do it in a wider type.
    QTest::newRow("all the way up")
        << QList<int>{-32768, -10000, -5000}
        << QList<PadEvent>{{pad, PadInput::StickUp, true}, {pad, PadInput::StickUp, false}};
}

void PadReaderTest::stickDeadZone()
{
    QFETCH(QList<int>, positions);
    QFETCH(QList<PadEvent>, events);
    VirtualPad pad;
    QVERIFY(m_recorded->waitForConnected(pad.id()));
    for (const int position : positions) {
        pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, Sint16(position));
        // Each position must be read before the next is set. Otherwise the reader could see only
        // the later one, and a row such as 16384, 0 might give no event.
        QVERIFY(readPast(pad));
    }
    // The rows were written with pad 0, as the real id is known only once the pad is plugged in.
    for (PadEvent& event : events)
        event.pad = pad.id();
    QCOMPARE(eventsOf(pad.id()), events);
}

void PadReaderTest::pulledOutMidPress()
{
    VirtualPad pad;
    const int id = pad.id();
    QVERIFY(m_recorded->waitForConnected(id));
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    QVERIFY(m_recorded->waitFor({id, PadInput::DpadUp, true}));
    QVERIFY(m_recorded->waitFor({id, PadInput::StickRight, true}));

    pad.unplug();
    // The first pad told gone must be this one.
    zendrix::testing::waitUntil([this] { return !m_recorded->disconnected.isEmpty(); });
    QCOMPARE(m_recorded->disconnected, QList<int>{id});
    QCOMPARE(eventsOf(id), (QList<PadEvent>{{id, PadInput::DpadUp, true},
                                            {id, PadInput::StickRight, true},
                                            {id, PadInput::DpadUp, false},
                                            {id, PadInput::StickRight, false}}));
}

void PadReaderTest::twoPadsAtOnce()
{
    // Both have the same name, so only the id can tell their events apart.
    VirtualPad first("Couch Pad");
    VirtualPad second("Couch Pad");
    QVERIFY(m_recorded->waitForConnected(first.id()));
    QVERIFY(m_recorded->waitForConnected(second.id()));
    first.setButton(SDL_CONTROLLER_BUTTON_A, true);
    second.setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    QVERIFY(m_recorded->waitFor({first.id(), PadInput::South, true}));
    QVERIFY(m_recorded->waitFor({second.id(), PadInput::LeftShoulder, true}));
    second.setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    QVERIFY(m_recorded->waitFor({second.id(), PadInput::LeftShoulder, false}));
    // No event is expected from the first pad, so there is none to wait for. Reading past its
    // state makes sure that a wrong release would have been recorded by now.
    QVERIFY(readPast(first));

    // The first pad's A is still down: only the second's shoulder was let go.
    QCOMPARE(eventsOf(first.id()), (QList<PadEvent>{{first.id(), PadInput::South, true}}));
    QCOMPARE(eventsOf(second.id()),
             (QList<PadEvent>{{second.id(), PadInput::LeftShoulder, true},
                              {second.id(), PadInput::LeftShoulder, false}}));
}

void PadReaderTest::aPadWithoutMappingIsIgnoredWithOneLine()
{
    // A name in two scripts, its accent apart from its letter, and a line feed.
    VirtualPad unknown("Mando e\xcc\x81 \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\nX", false);
    QVERIFY(unknown.isPlugged());
    unknown.setButton(SDL_CONTROLLER_BUTTON_A, true);
    VirtualPad known;
    QVERIFY(m_recorded->waitForConnected(known.id()));
    // An ignored pad gives no event to wait for, so the known pad serves as the clock: this call
    // lets the reader get past the press, and the next one past the release.
    QVERIFY(readPast(known));
    unknown.setButton(SDL_CONTROLLER_BUTTON_A, false);
    QVERIFY(readPast(known));

    QVERIFY(!m_recorded->connected.contains(unknown.id()));
    QCOMPARE(eventsOf(unknown.id()), QList<PadEvent>());
    // Exactly one warning, though the pad was used twice. The line feed in its name is shown as
    // U+240A, which keeps the message on one line, and the accent and the Arabic stay as they
    // were.
    QCOMPARE(warningsSoFar(),
             QStringList{u"Game controller \"Mando e\u0301 \u0639\u0631\u0628\u064a\u240aX\" "
                         u"ignored: no mapping is known for it (SDL_GAMECONTROLLERCONFIG can "
                         u"give one for GUID "_s +
                         guidOf(unknown.id()) + u")"_s});
}

// Run with SDL_GAMECONTROLLERCONFIG mapping "Odd Stick" (tests/pad/CMakeLists.txt): SDL reads
// it as its joysticks start.
void PadReaderTest::aMappingFromTheEnvironmentIsUsed()
{
    // Setting the variable here would be too late, because initTestCase() has already started
    // SDL's joysticks.
    if (qEnvironmentVariableIsEmpty("SDL_GAMECONTROLLERCONFIG"))
        QSKIP("run with a mapping in the environment, as pad_reader_mapping_from_environment");
    VirtualPad unknown("Odd Stick", false);
    QVERIFY(m_recorded->waitForConnected(unknown.id()));
    // Its button 3 is A, its axis 0 the stick's horizontal.
    unknown.setButton(SDL_GameControllerButton(3), true);
    // In SDL's own numbering button 3 is Y, so a press of South shows that the mapping was used.
    QVERIFY(m_recorded->waitFor({unknown.id(), PadInput::South, true}));
    unknown.setAxis(SDL_GameControllerAxis(0), -20000);
    // -20000 is past half way, -16384, so it counts as a push to the left.
    QVERIFY(m_recorded->waitFor({unknown.id(), PadInput::StickLeft, true}));
    QCOMPARE(warningsSoFar(), QStringList());
}

void PadReaderTest::aFloodOfPressesEndsReleased()
{
    VirtualPad pad;
    QVERIFY(m_recorded->waitForConnected(pad.id()));
    // Flipped as fast as the test can, until the reader has told of a good many of the flips.
    QElapsedTimer flooding;
    flooding.start();
    for (int i = 0;
         m_recorded->events.size() < 100 && !flooding.hasExpired(zendrix::testing::deadlineMs);
         ++i) {
        // Even rounds press A and push the stick fully down, odd ones release A and push it fully
        // up, so the stick never rests at the centre between two rounds.
        pad.setButton(SDL_CONTROLLER_BUTTON_A, i % 2 == 0);
        pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, Sint16(i % 2 == 0 ? 32767 : -32768));
        // The event loop runs in one round of a hundred, so the flips between come with no pause
        // for the reader.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(m_recorded->events.size() >= 100);
    // The loop may stop after either kind of round, so both inputs are put to rest before the last
    // reading.
    pad.setButton(SDL_CONTROLLER_BUTTON_A, false);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    QVERIFY(readPast(pad));

    // Whatever the reader saw of it, each input was pressed and released in turn, and is let go.
    for (const PadInput input : {PadInput::South, PadInput::StickUp, PadInput::StickDown}) {
        bool down = false;
        for (const PadEvent& event : eventsOf(pad.id())) {
            if (event.input != input)
                continue;
            // How many flips the reader catches depends on timing, so no count is expected, only
            // the order. Starting from released, press, release, press passes this check, and two
            // presses in a row fail it.
            QCOMPARE(event.pressed, !down);
            down = event.pressed;
        }
        QVERIFY(!down);
    }
}

// A QCoreApplication is enough: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(PadReaderTest)
#include "tst_pad_reader.moc"
