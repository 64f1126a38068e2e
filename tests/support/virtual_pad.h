// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Game controllers for the tests: SDL's own virtual joysticks, which SDL reads as it reads a pad
// plugged in. A test that uses them links SDL2::SDL2.

#include "pad/pad_input.h"
#include "pad/pad_reader.h"
#include "tests/support/deadline.h"

#include <QList>
#include <QTest>

#include <SDL.h>

namespace zendrix {

// How a test tells a failure's event.
inline char* toString(const PadEvent& event)
{
    return QTest::toString(QStringLiteral("pad %1, input %2 %3")
                               .arg(event.pad)
                               .arg(int(event.input))
                               .arg(event.pressed ? u"pressed" : u"released"));
}

} // namespace zendrix

Q_DECLARE_METATYPE(zendrix::PadEvent)

namespace zendrix::testing {

// SDL's joysticks for as long as it lives, so that virtual ones can be plugged in; the reader
// starts its game controllers on top. SDL is told to leave the test's signals alone, as the
// reader tells it.
class SdlJoysticks
{
public:
    SdlJoysticks()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        m_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    ~SdlJoysticks()
    {
        if (m_started)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (SDL_WasInit(0) == 0)
            SDL_Quit();
    }
    SdlJoysticks(const SdlJoysticks&) = delete;
    SdlJoysticks& operator=(const SdlJoysticks&) = delete;

    bool started() const { return m_started; }

private:
    bool m_started;
};

// A virtual pad plugged in for as long as it lives. A game controller has SDL's layout, so SDL
// maps it by itself: button n is SDL_GameControllerButton n, axis n SDL_GameControllerAxis n.
// Anything else is a joystick that SDL knows no mapping for.
class VirtualPad
{
public:
    explicit VirtualPad(const char* name = "Couch Pad", bool gameController = true,
                        Uint16 vendor = 0x1209, Uint16 product = 0x2025)
    {
        SDL_VirtualJoystickDesc description{};
        description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        description.type =
            gameController ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        description.naxes = SDL_CONTROLLER_AXIS_MAX;
        description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        description.vendor_id = vendor;
        description.product_id = product;
        description.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&description);
        if (index >= 0)
            m_joystick = SDL_JoystickOpen(index);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool isPlugged() const { return m_joystick != nullptr; }
    // The pad's number in the reader's events.
    int id() const { return m_joystick ? SDL_JoystickInstanceID(m_joystick) : -1; }

    void setButton(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(m_joystick, button, down ? 1 : 0);
    }
    void setAxis(SDL_GameControllerAxis axis, Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(m_joystick, axis, value);
    }

    void unplug()
    {
        if (!m_joystick)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id) {
                SDL_JoystickDetachVirtual(index);
                return;
            }
        }
    }

private:
    SDL_Joystick* m_joystick = nullptr;
};

// Records what a reader reports, from the moment it is made. Made after whatever else listens
// to the reader, it hears each event after them.
class PadRecorder
{
public:
    explicit PadRecorder(PadReader* reader)
    {
        QObject::connect(reader, &PadReader::input, &m_context,
                         [this](const PadEvent& event) { events << event; });
        QObject::connect(reader, &PadReader::connected, &m_context,
                         [this](int pad) { connected << pad; });
        QObject::connect(reader, &PadReader::disconnected, &m_context,
                         [this](int pad) { disconnected << pad; });
    }

    // Waits until the reader has reported `event`, counting from the `from`th event.
    [[nodiscard]] bool waitFor(const PadEvent& event, qsizetype from = 0) const
    {
        return QTest::qWaitFor([&] { return events.indexOf(event, from) >= 0; }, deadlineMs);
    }
    [[nodiscard]] bool waitForConnected(int pad) const
    {
        return QTest::qWaitFor([&] { return connected.contains(pad); }, deadlineMs);
    }

    QList<PadEvent> events;
    QList<int> connected;
    QList<int> disconnected;

private:
    QObject m_context;
};

// Presses and releases `button` of `pad`, the release once the reader has told of the press:
// the reader reads the state of a virtual pad, and would not see a press released before it
// looks. True once it has told of both.
[[nodiscard]] inline bool tap(VirtualPad& pad, const PadRecorder& recorder,
                              SDL_GameControllerButton button, PadInput input)
{
    const qsizetype from = recorder.events.size();
    pad.setButton(button, true);
    if (!recorder.waitFor({pad.id(), input, true}, from))
        return false;
    pad.setButton(button, false);
    return recorder.waitFor({pad.id(), input, false}, from);
}

} // namespace zendrix::testing
