// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/fonts.h"

#include <QColor>
#include <QHash>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <span>
#include <vector>

namespace zendrix {

// Windows are laid out in twips: 1/1440 inch, so 15 twips make one logical pixel at 96 dpi.
// Qt's high-DPI scaling maps logical pixels to the screen.
constexpr int twipsToPixels(int twips)
{
    return (twips * 2 + 15) / 30; // rounded to the nearest pixel
}
constexpr QRect twipsToPixels(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

enum class ControlKind
{
    Frame,         // captioned group box; the option buttons directly inside form one group
    OptionButton,  // radio button
    CheckBox,      //
    DropDownCombo, // editable text with a list of fixed items
    DropDownList,  // non-editable list, empty until an item is picked
    ScrollBar,     // horizontal
    Label,         // static text on an opaque background
    CommandButton, // push button
    PictureBox,    // picture unscaled from the top-left, clipped, sunken border, takes focus
    Image,         // picture stretched to the box
    DriveList,
    DirectoryList,
    FileList,
};

enum class InitialState
{
    Normal,
    Checked,  // a check box that starts checked
    Disabled, // greyed out for the whole run
};

// One control of a window: what it is, where it sits, what it says.
struct ControlSpec
{
    QStringView name; // objectName; a control array's elements get a suffix "_0", "_1", ...
    ControlKind kind;
    QStringView container;        // the frame it sits in; empty for the window's client area
    QStringView caption;          // caption, initial text, or the label's text
    int left, top, width, height; // in twips, from the container's top-left corner
    int tab;                      // position in the tab order; -1 for none
    FontRole font = FontRole::Default;
    InitialState state = InitialState::Normal;
    QStringView picture = {};        // resource path of the picture a picture box or image shows
    QStringView accessibleName = {}; // for controls whose caption does not say what they hold
    bool border = false;             // an image's single-line border
    QStringView labelled = {};       // a label's: the control it names to screen readers
};

// Creates the controls of `specs` inside `client`, in table order, and returns them by name.
// Later rows are drawn above earlier ones, but labels and images lie beneath every other control
// of their container, as the classic form drew them on the container itself. Containers must
// come before what they contain. A drop-down box lists the items of its switch table, found by
// its name.
// A control's accessible name is its `accessibleName`, else its caption; a drop-down has none of
// its own (screen readers announce it by its value), and a label that names a control becomes
// that control's accessible label, without an access key.
QHash<QString, QWidget*> buildControls(QWidget* client, std::span<const ControlSpec> specs);

// A control looked up among those `buildControls` made; `problem` says why `control` is null.
template <typename Control> struct FoundControl
{
    Control* control = nullptr;
    QString problem;
};

// The control of that name, if it is of the kind `Control`.
template <typename Control>
FoundControl<Control> findControl(const QHash<QString, QWidget*>& controls, QStringView name)
{
    QWidget* widget = controls.value(name.toString());
    if (!widget)
        return {nullptr, QStringLiteral("no control is named %1").arg(name)};
    auto* control = qobject_cast<Control*>(widget);
    if (!control) {
        return {nullptr, QStringLiteral("the control %1 is a %2, not a %3")
                             .arg(name, QLatin1StringView(widget->metaObject()->className()),
                                  QLatin1StringView(Control::staticMetaObject.className()))};
    }
    return {control, {}};
}

// The control of that name and kind. A window whose table lacks it cannot work, so the program
// ends here, in every build, with the problem and the name on standard error.
template <typename Control>
Control* requireControl(const QHash<QString, QWidget*>& controls, QStringView name)
{
    const FoundControl<Control> found = findControl<Control>(controls, name);
    if (!found.control)
        qFatal("%s", qPrintable(found.problem));
    return found.control;
}

// Fills `widget`'s background with `colour`, whatever colour the window behind it has.
void setOpaqueBackground(QWidget* widget, const QColor& colour);

// Orders the keyboard focus chain of `controls` by their tab positions in `specs`.
void applyTabOrder(const QHash<QString, QWidget*>& controls, std::span<const ControlSpec> specs);

// `controls`, all of them rows of `specs`, in their tab order there.
std::vector<QWidget*> inTabOrder(std::vector<QWidget*> controls,
                                 std::span<const ControlSpec> specs);

// A caption as a screen reader should say it: without the access-key marker.
QString withoutMnemonic(QStringView caption);

// The caption, as the window shows it, of the frame that holds the control `name` of `specs`;
// empty when it sits in no frame.
QString containerCaption(std::span<const ControlSpec> specs, QStringView name);

} // namespace zendrix
