// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What each input of a game controller does in Zendrix's windows: mostly the key a keyboard user
// would press, so that every control does for the pad what it does for that key. The manual
// holds a copy of both tables, which a test compares with these.

#include "pad/pad_input.h"

#include <QKeyCombination>

#include <optional>
#include <span>

namespace zendrix {

enum class PadAction
{
    Key,           // presses the binding's key
    Activate,      // presses the key that works the focused control (activateKeys)
    StartGame,     // presses "Start Game"
    ShowConfig,    // presses "Show Config"
    PreviousGroup, // the focus to the first list of the previous browser group
    NextGroup,     // the focus to the first list of the next browser group
};

struct PadBinding
{
    PadInput input;
    PadAction action;
    QKeyCombination key = {}; // of PadAction::Key
    bool repeats = false;     // held, it acts again after padFirstRepeatMs, then every padRepeatMs
};

inline constexpr int padFirstRepeatMs = 400;
inline constexpr int padRepeatMs = 80;

// One row for each input.
std::span<const PadBinding> padBindings();
const PadBinding& padBinding(PadInput input);

// The kinds of focused control that PadAction::Activate tells apart.
enum class ActivatedControl
{
    OpenList,         // an open drop-down list or menu: picks the highlighted item
    FolderList,       // opens the highlighted folder
    EditableDropDown, // opens its list (the other drop-downs open on Space)
    Other,            // presses a button, toggles a check box, picks a file, opens a drive list
};

struct ActivateKey
{
    ActivatedControl control;
    Qt::Key key;
};

// One row for each kind.
std::span<const ActivateKey> activateKeys();
Qt::Key activateKey(ActivatedControl control);

} // namespace zendrix
