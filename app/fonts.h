#pragma once

#include "app/control_table.h"

#include <QFont>

namespace zendrix {

// The windows ask for their fonts by their classic names; this maps each name to a face that is
// installed where the classic one is not (Comic Neue for Comic Sans MS, a sans face for the
// others), so the captions keep their size and fit their controls.
void installFontSubstitutions();

// The font of a control with the given role; every attribute is set, so no caption inherits bold
// or underline from the frame it sits in.
QFont fontFor(FontRole role);

} // namespace zendrix
