// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pad/pad_input.h"

#include <QObject>
#include <QString>

#include <thread>

namespace zendrix {

// How often the reader looks at the pads: with none plugged in, only to find one plugged in.
inline constexpr int padReadingMs = 10;
inline constexpr int padLookingMs = 1000;
// How far the stick must be pushed to count as pushed, and how far back to count as let go, out
// of its full travel of 32767. Between the two it stays as it was, so that a stick resting near
// its middle, or shaking near the mark, sends nothing.
inline constexpr int stickPushedAt = 16384;
inline constexpr int stickLetGoBelow = 8192;

// Reads the machine's game controllers through SDL's game-controller subsystem, on a thread of
// its own, and reports them on the thread that made the reader, by queued calls, in the order
// they happened.
//
// - A pad SDL knows, by its own mapping database or by a mapping given in the environment
//   variable SDL_GAMECONTROLLERCONFIG, is opened when it is plugged in (or at the start, when it
//   already is) and dropped when it is pulled out. A pad SDL knows no mapping for is left alone,
//   with one line on standard error.
// - Each input of PadInput is reported as it is pressed and released, pad by pad, as the state
//   SDL keeps of the pad shows it at each reading: however fast a pad sends, an input changes
//   at most once a reading, and a press shorter than a reading may go unseen. Every press is
//   followed by its release, also when the pad is pulled out mid-press.
// - The thread starts with start(). With no pad plugged in, it wakes once every padLookingMs;
//   with one, every padReadingMs. Destroying the reader ends it at once (once SDL has started,
//   when it is still starting).
// - SDL is loaded and started on that thread, told to leave the program's signals alone. Where
//   it cannot be, one line on standard error says why, and no pad is read.
class PadReader : public QObject
{
    Q_OBJECT

public:
    explicit PadReader(QObject* parent = nullptr);
    ~PadReader() override;

    // Starts reading; once is enough, and later calls do nothing.
    void start();

signals:
    void connected(int pad, const QString& name);
    void disconnected(int pad);
    void input(const zendrix::PadEvent& event);

private:
    // Last, so that it ends first: the thread reports to this object.
    std::jthread m_thread;
};

} // namespace zendrix
