// SPDX-License-Identifier: GPL-3.0-or-later
#include "pad/pad_reader.h"

#include "names/name_codec.h"

#include <QDebug>
#include <QLoggingCategory>

#include <SDL.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include <dlfcn.h>

namespace zendrix {

namespace {

// QT_LOGGING_RULES="zendrix.pad.warning=false" silences it.
Q_LOGGING_CATEGORY(padLog, "zendrix.pad")

// Loaded when the reader's thread starts, not linked: the library and the forty others it
// links would add some 6 ms to the program's start, on the window's thread.
constexpr char sdlLibrary[] = "libSDL2-2.0.so.0";

// The SDL functions the reader calls, as the loaded library has them.
struct Sdl
{
    // The types come from SDL's header through decltype, which names the functions without calling
    // them, so the program needs no link to the library.
    decltype(&SDL_GetError) getError;
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_WasInit) wasInit;
    decltype(&SDL_Quit) quit;
    decltype(&SDL_TLSCleanup) tlsCleanup;
    decltype(&SDL_PumpEvents) pumpEvents;
    decltype(&SDL_PeepEvents) peepEvents;
    decltype(&SDL_IsGameController) isGameController;
    decltype(&SDL_JoystickNameForIndex) joystickNameForIndex;
    decltype(&SDL_JoystickGetDeviceGUID) joystickDeviceGuid;
    decltype(&SDL_JoystickGetGUIDString) joystickGuidString;
    decltype(&SDL_GameControllerOpen) controllerOpen;
    decltype(&SDL_GameControllerClose) controllerClose;
    decltype(&SDL_GameControllerGetJoystick) controllerJoystick;
    decltype(&SDL_JoystickInstanceID) joystickInstance;
    decltype(&SDL_GameControllerName) controllerName;
    decltype(&SDL_GameControllerGetButton) controllerButton;
    decltype(&SDL_GameControllerGetAxis) controllerAxis;
};

// Looks `name` up in `library`; false, with the name in `missing`, when it is not there.
template <typename Function>
bool resolve(void* library, const char* name, Function& function, const char*& missing)
{
    void* found = dlsym(library, name);
    if (!found) {
        missing = name;
        return false;
    }
    // A data pointer cannot portably be cast to a function pointer, so its bytes are copied, which
    // needs both to be of one size.
    static_assert(sizeof(function) == sizeof(found));
    std::memcpy(&function, &found, sizeof(found));
    return true;
}

// SDL's functions, or why they cannot be had. The library stays loaded until the program ends.
std::optional<Sdl> loadSdl(QString& problem)
{
    // RTLD_NOW makes a library with unresolved functions fail here, where it can be reported, and
    // not at a later call. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
    // later.
    void* library = dlopen(sdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        problem = QString::fromLocal8Bit(dlerror());
        return std::nullopt;
    }
    Sdl sdl{};
    const char* missing = nullptr;
    // The chain stops at the first function not found, so `missing` names that one.
    const bool found =
        resolve(library, "SDL_GetError", sdl.getError, missing) &&
        resolve(library, "SDL_SetHint", sdl.setHint, missing) &&
        resolve(library, "SDL_InitSubSystem", sdl.initSubSystem, missing) &&
        resolve(library, "SDL_QuitSubSystem", sdl.quitSubSystem, missing) &&
        resolve(library, "SDL_WasInit", sdl.wasInit, missing) &&
        resolve(library, "SDL_Quit", sdl.quit, missing) &&
        resolve(library, "SDL_TLSCleanup", sdl.tlsCleanup, missing) &&
        resolve(library, "SDL_PumpEvents", sdl.pumpEvents, missing) &&
        resolve(library, "SDL_PeepEvents", sdl.peepEvents, missing) &&
        resolve(library, "SDL_IsGameController", sdl.isGameController, missing) &&
        resolve(library, "SDL_JoystickNameForIndex", sdl.joystickNameForIndex, missing) &&
        resolve(library, "SDL_JoystickGetDeviceGUID", sdl.joystickDeviceGuid, missing) &&
        resolve(library, "SDL_JoystickGetGUIDString", sdl.joystickGuidString, missing) &&
        resolve(library, "SDL_GameControllerOpen", sdl.controllerOpen, missing) &&
        resolve(library, "SDL_GameControllerClose", sdl.controllerClose, missing) &&
        resolve(library, "SDL_GameControllerGetJoystick", sdl.controllerJoystick, missing) &&
        resolve(library, "SDL_JoystickInstanceID", sdl.joystickInstance, missing) &&
        resolve(library, "SDL_GameControllerName", sdl.controllerName, missing) &&
        resolve(library, "SDL_GameControllerGetButton", sdl.controllerButton, missing) &&
        resolve(library, "SDL_GameControllerGetAxis", sdl.controllerAxis, missing);
    if (!found) {
        problem = QStringLiteral("%1 has no %2")
                      .arg(QLatin1StringView(sdlLibrary), QLatin1StringView(missing));
        return std::nullopt;
    }
    return sdl;
}

// Counts on RightShoulder being the last input and on values without gaps from 0: 13 + 1 gives 14.
// An input added after it would index past the end of OpenPad::held.
constexpr std::size_t inputCount = std::size_t(PadInput::RightShoulder) + 1;

struct ButtonInput
{
    PadInput input;
    SDL_GameControllerButton button;
};

// An input needs an entry here or in stickInputs to be reported; readOnce() goes through both
// tables for each pad.
constexpr ButtonInput buttonInputs[] = {
    {PadInput::DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {PadInput::DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {PadInput::DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {PadInput::DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {PadInput::South, SDL_CONTROLLER_BUTTON_A},
    {PadInput::East, SDL_CONTROLLER_BUTTON_B},
    {PadInput::Start, SDL_CONTROLLER_BUTTON_START},
    {PadInput::Back, SDL_CONTROLLER_BUTTON_BACK},
    {PadInput::LeftShoulder, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {PadInput::RightShoulder, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
};

// A stick direction: the axis, and -1 where pushing that way makes it negative (up and left).
struct StickInput
{
    PadInput input;
    SDL_GameControllerAxis axis;
    int sign;
};

constexpr StickInput stickInputs[] = {
    {PadInput::StickUp, SDL_CONTROLLER_AXIS_LEFTY, -1},
    {PadInput::StickDown, SDL_CONTROLLER_AXIS_LEFTY, 1},
    {PadInput::StickLeft, SDL_CONTROLLER_AXIS_LEFTX, -1},
    {PadInput::StickRight, SDL_CONTROLLER_AXIS_LEFTX, 1},
};

struct OpenPad
{
    // Closed by closePad() or closeAll(), not by this struct, so that the vector may move its
    // entries freely.
    SDL_GameController* controller;
    // SDL's instance id, which stays with the pad while it is plugged in, unlike the device index,
    // which can shift as others come and go.
    int id;
    std::array<bool, inputCount> held{}; // as last reported
};

// The reader's thread: SDL's state, and what it reports to the reader's own thread.
class Reading
{
public:
    Reading(const Sdl& sdl, PadReader* reader) : m_sdl(sdl), m_reader(reader) {}

    void readOnce();
    bool anyPad() const { return !m_pads.empty(); }
    // Closes every pad, reporting nothing: the reader is going away.
    void closeAll();

private:
    void take(const SDL_Event& event);
    void openPad(int deviceIndex);
    void closePad(int id);
    void ignoreUnknown(int deviceIndex);
    void reportIfChanged(OpenPad& pad, PadInput input, bool down);
    void report(int pad, PadInput input, bool pressed);

    const Sdl& m_sdl;
    // Used from this thread just to post queued calls. It stays valid because the reader's
    // destructor joins the thread first.
    PadReader* m_reader;
    std::vector<OpenPad> m_pads;
};

// Events come before states: a pad pulled out is dropped before its buttons are read, and one just
// opened is read in the same pass, so that a button already held is reported right after
// connected().
void Reading::readOnce()
{
    m_sdl.pumpEvents();
    std::array<SDL_Event, 64> events;
    for (;;) {
        // A full batch may have left more in the queue, so it is asked again: 64 events take a
        // second call, which returns 0. An error, -1, also ends the loop. Events of every type are
        // taken out, so that those take() ignores do not pile up.
        const int taken = m_sdl.peepEvents(events.data(), int(events.size()), SDL_GETEVENT,
                                           SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < taken; ++i)
            take(events[std::size_t(i)]);
        if (taken < int(events.size()))
            break;
    }
    for (OpenPad& pad : m_pads) {
        for (const ButtonInput& mapped : buttonInputs)
            reportIfChanged(pad, mapped.input,
                            m_sdl.controllerButton(pad.controller, mapped.button) != 0);
        for (const StickInput& mapped : stickInputs) {
            // The sign makes the wanted direction positive: an axis at -20000 gives 20000 for up
            // and -20000 for down. Widening to int first lets -32768 be negated without overflow.
            const int pushed = mapped.sign * int(m_sdl.controllerAxis(pad.controller, mapped.axis));
            // The mark depends on the last report: at 10000 a stick coming from the middle is not
            // yet pushed, while one coming back from 20000 is still held until it falls below
            // 8192.
            const bool held = pad.held[std::size_t(mapped.input)];
            reportIfChanged(pad, mapped.input,
                            held ? pushed >= stickLetGoBelow : pushed >= stickPushedAt);
        }
    }
}

// In the events of a device added, `which` is a device index; in that of a controller removed, it
// is the instance id.
void Reading::take(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
        // SDL sends this event for known pads as well, followed by a controller event that opens
        // them, so just those without a mapping are handled here.
        if (!m_sdl.isGameController(event.jdevice.which))
            ignoreUnknown(event.jdevice.which);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        openPad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        closePad(event.cdevice.which);
        break;
    default:
        break;
    }
}

void Reading::openPad(int deviceIndex)
{
    SDL_GameController* controller = m_sdl.controllerOpen(deviceIndex);
    if (!controller)
        return; // gone again already
    const int id = m_sdl.joystickInstance(m_sdl.controllerJoystick(controller));
    // Opening a pad again gives the same controller with one more reference, so the close below
    // drops that reference alone and the entry already listed stays usable.
    for (const OpenPad& pad : m_pads) {
        if (pad.id == id) {
            // Told of twice: plugged in by another thread as SDL started its game controllers,
            // as the tests plug in SDL's virtual pads.
            m_sdl.controllerClose(controller);
            return;
        }
    }
    // The pad starts with nothing held, so whatever is down at its first reading counts as a
    // press.
    m_pads.push_back({controller, id});
    const char* name = m_sdl.controllerName(controller);
    // Copied before the call is posted: SDL's string may be gone with the pad by the time the
    // signal is emitted. A pad without a name gives an empty one.
    const QString shown = QString::fromUtf8(name ? name : "");
    // The reader is the context of the call, so the signal is emitted on its thread, and a call
    // still waiting when the reader is destroyed is dropped.
    QMetaObject::invokeMethod(
        m_reader, [reader = m_reader, id, shown] { emit reader->connected(id, shown); },
        Qt::QueuedConnection);
}

void Reading::closePad(int id)
{
    for (auto pad = m_pads.begin(); pad != m_pads.end(); ++pad) {
        if (pad->id != id)
            continue;
        // Releases are posted before disconnected(), so a listener sees each press end while it
        // still knows the pad. An id that is not listed reports nothing.
        for (std::size_t input = 0; input < inputCount; ++input) {
            if (pad->held[input])
                report(id, PadInput(input), false);
        }
        m_sdl.controllerClose(pad->controller);
        // Erasing invalidates the iterator, so the controller is closed before it and the loop is
        // left after it.
        m_pads.erase(pad);
        QMetaObject::invokeMethod(
            m_reader, [reader = m_reader, id] { emit reader->disconnected(id); },
            Qt::QueuedConnection);
        return;
    }
}

void Reading::closeAll()
{
    for (const OpenPad& pad : m_pads)
        m_sdl.controllerClose(pad.controller);
    m_pads.clear();
}

void Reading::ignoreUnknown(int deviceIndex)
{
    const char* name = m_sdl.joystickNameForIndex(deviceIndex);
    // A GUID is written as 32 hexadecimal digits and a closing null.
    std::array<char, 33> guid{};
    m_sdl.joystickGuidString(m_sdl.joystickDeviceGuid(deviceIndex), guid.data(), int(guid.size()));
    qCWarning(padLog).noquote().nospace()
        << "Game controller \"" << displayName(decodeName(name ? name : "")) << "\" ignored: "
        << "no mapping is known for it (SDL_GAMECONTROLLERCONFIG can give one for GUID "
        << guid.data() << ")";
}

// Reports `input` as it is now, `down`, when that is not what was last reported.
void Reading::reportIfChanged(OpenPad& pad, PadInput input, bool down)
{
    // A reference, so that the assignment below updates the pad's own record, against which the
    // next reading is compared.
    bool& held = pad.held[std::size_t(input)];
    if (down != held)
        report(pad.id, input, down);
    held = down;
}

void Reading::report(int pad, PadInput input, bool pressed)
{
    const PadEvent event{pad, input, pressed};
    QMetaObject::invokeMethod(
        m_reader, [reader = m_reader, event] { emit reader->input(event); }, Qt::QueuedConnection);
}

// The body of the thread. What it starts is undone in reverse: pads closed, subsystem quit, SDL
// quit, thread storage freed.
void readPads(const std::stop_token& stop, PadReader* reader)
{
    QString problem;
    const std::optional<Sdl> sdl = loadSdl(problem);
    if (!sdl) {
        qCWarning(padLog).noquote().nospace() << "Game controllers are not read: " << problem;
        return;
    }
    if (stop.stop_requested())
        return; // the program ends as it starts: no need to start SDL
    // SDL would turn SIGINT and SIGTERM into events of its own, and the program would no
    // longer end on them.
    sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On failure the error text is read before the cleanup, which may free it, and there is no
    // subsystem to quit.
    if (sdl->initSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        qCWarning(padLog).noquote().nospace()
            << "Game controllers are not read: " << QString::fromUtf8(sdl->getError());
        sdl->tlsCleanup();
        return;
    }
    {
        // The block ends before SDL is quit, and closeAll() runs within it, because a controller
        // must be closed while its subsystem is still up.
        Reading reading(*sdl, reader);
        std::mutex mutex;
        std::condition_variable_any wake; // by the stop request alone
        while (!stop.stop_requested()) {
            reading.readOnce();
            // Chosen after the reading, so a pad found in it is read again after 10 ms, not after
            // a second.
            const auto pause =
                std::chrono::milliseconds(reading.anyPad() ? padReadingMs : padLookingMs);
            std::unique_lock lock(mutex);
            // The predicate stays false, so a spurious wakeup does not cut the pause short: it
            // ends when the time is up or a stop is requested. The mutex guards no data; the wait
            // just needs a lock.
            wake.wait_for(lock, stop, pause, [] { return false; });
        }
        reading.closeAll();
    }
    sdl->quitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Asked with 0, SDL lists every subsystem still running. It is shut down as a whole only when
    // there is none, so that another user of SDL in the program keeps its own.
    if (sdl->wasInit(0) == 0)
        sdl->quit();   // frees what SDL keeps besides its subsystems
    sdl->tlsCleanup(); // what SDL keeps for this thread, which it did not make
}

} // namespace

PadReader::PadReader(QObject* parent) : QObject(parent) {}

// Joins while the object is still whole, since the thread posts to it until it ends. Without
// start() there is no thread to join.
PadReader::~PadReader()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void PadReader::start()
{
    // A thread that has returned stays joinable until it is joined, so a later call does not try
    // again even where SDL could not be loaded.
    if (!m_thread.joinable())
        m_thread = std::jthread([this](const std::stop_token& stop) { readPads(stop, this); });
}

} // namespace zendrix
