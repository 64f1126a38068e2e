#pragma once

#include <QHash>
#include <QRect>
#include <QStringView>

#include <span>

class QWidget;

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

enum class FontRole
{
    Default,      // the window's font
    FrameCaption, // the window's font, bold and underlined
    SmallCaption, // the inner frames' captions
    LabelCaption, // the section labels: bold, underlined
    CreditLine,   // the About window's credit lines: bold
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
    std::span<const QStringView> items = {}; // a drop-down's fixed items, in order
    QStringView picture = {};        // resource path of the picture a picture box or image shows
    QStringView accessibleName = {}; // for controls whose caption does not say what they hold
    bool border = false;             // an image's single-line border
    QStringView labelled = {};       // a label's: the control it names to screen readers
};

// Creates the controls of `specs` inside `client`, in table order (later rows are drawn above
// earlier ones), and returns them by name. Containers must come before what they contain.
// A control's accessible name is its `accessibleName`, else its caption; a drop-down has none of
// its own (screen readers announce it by its value), and a label that names a control becomes
// that control's accessible label, without an access key.
QHash<QString, QWidget*> buildControls(QWidget* client, std::span<const ControlSpec> specs);

// Orders the keyboard focus chain of `controls` by their tab positions in `specs`.
void applyTabOrder(const QHash<QString, QWidget*>& controls, std::span<const ControlSpec> specs);

// A caption as a screen reader should say it: without the access-key marker.
QString withoutMnemonic(QStringView caption);

} // namespace zendrix
