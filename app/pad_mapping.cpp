// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pad_mapping.h"

#include <algorithm>

namespace zendrix {

namespace {

using A = PadAction;
using I = PadInput;

// The directions move as the arrow keys and Tab do: up and down in the focused control, left
// and right to the previous and next control in tab order.
constexpr PadBinding bindings[] = {
    {I::DpadUp, A::Key, Qt::Key_Up, true},
    {I::DpadDown, A::Key, Qt::Key_Down, true},
    {I::DpadLeft, A::Key, Qt::ShiftModifier | Qt::Key_Tab, true},
    {I::DpadRight, A::Key, Qt::Key_Tab, true},
    {I::StickUp, A::Key, Qt::Key_Up, true},
    {I::StickDown, A::Key, Qt::Key_Down, true},
    {I::StickLeft, A::Key, Qt::ShiftModifier | Qt::Key_Tab, true},
    {I::StickRight, A::Key, Qt::Key_Tab, true},
    {I::South, A::Activate},
    {I::East, A::Key, Qt::Key_Escape},
    {I::Start, A::StartGame},
    {I::Back, A::ShowConfig},
    {I::LeftShoulder, A::PreviousGroup},
    {I::RightShoulder, A::NextGroup},
};

constexpr ActivateKey activates[] = {
    {ActivatedControl::OpenList, Qt::Key_Return},
    {ActivatedControl::FolderList, Qt::Key_Return},
    {ActivatedControl::EditableDropDown, Qt::Key_F4},
    {ActivatedControl::Other, Qt::Key_Space},
};

} // namespace

std::span<const PadBinding> padBindings()
{
    return bindings;
}

const PadBinding& padBinding(PadInput input)
{
    return *std::find_if(std::begin(bindings), std::end(bindings),
                         [input](const PadBinding& binding) { return binding.input == input; });
}

std::span<const ActivateKey> activateKeys()
{
    return activates;
}

Qt::Key activateKey(ActivatedControl control)
{
    return std::find_if(std::begin(activates), std::end(activates),
                        [control](const ActivateKey& row) { return row.control == control; })
        ->key;
}

} // namespace zendrix
