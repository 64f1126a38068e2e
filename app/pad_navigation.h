// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/pad_mapping.h"
#include "pad/pad_input.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QPushButton;
class QTimer;
class QWidget;

namespace zendrix {

class MainWindow;
class PadReader;

// What the pad works in the main window besides the focused control.
struct PadTargets
{
    QPushButton* startGame;
    QPushButton* showConfig;
    // The lists of each browser group, each group's in tab order.
    std::vector<std::vector<QWidget*>> browserGroups;
};

// Drives the main window and the windows over it (the About window, message boxes, an open
// drop-down list) by the pads a PadReader reports, as pad_mapping.h maps them.
//
// A key goes where a key of the keyboard would: to the open drop-down list or menu, else to the
// focused control of the active window. The pad acts only while one of the program's own windows
// is active: while the emulator (or any other program) is, the pad is the game's, and the focus
// stays where it was. "Start Game", "Show Config" and the jumps between the browser groups act
// only while the main window itself takes input (no window over it, no list open), as a click
// on it would.
//
// A held direction repeats until it is let go, another input is pressed, its pad is pulled out or
// the program's windows are no longer active. A timer runs only while one repeats.
class PadNavigation : public QObject
{
    Q_OBJECT

public:
    // When a held direction acts again: the program's times, unless a test needs others.
    struct Repeat
    {
        int firstMs = padFirstRepeatMs;
        int thenMs = padRepeatMs;
    };

    // Works `window` through `targets`, by what `reader` reports; a child of `window`.
    PadNavigation(QWidget* window, PadTargets targets, PadReader* reader, Repeat repeat);

    bool isRepeating() const;

private:
    void handle(const PadEvent& event);
    void act(PadInput input);
    void repeat();
    void stopRepeating();
    bool programIsActive() const;
    bool mainWindowTakesInput() const;
    void jumpToGroup(bool forward);

    QWidget* m_window;
    PadTargets m_targets;
    Repeat m_times;
    QTimer* m_repeat;
    struct Held
    {
        int pad;
        PadInput input;
    };
    std::optional<Held> m_held; // the direction that repeats
};

// The machine's game controllers drive `window`: a PadReader and its PadNavigation, both the
// window's children. The reader starts once the window has first been painted on the screen.
void driveByPads(MainWindow& window);

} // namespace zendrix
