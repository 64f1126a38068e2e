// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/control_table.h"

#include "app/fitting_style.h"
#include "app/fonts.h"
#include "app/stored_picture.h"
#include "browse/directory_list.h"
#include "browse/drive_list.h"
#include "browse/file_list.h"
#include "launch/switch_tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace zendrix {

namespace {

// Swallows the font change events of the widget it watches.
class FontChangeFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::FontChange || QObject::eventFilter(watched, event);
    }
};

void setControlFont(QWidget* control, const QFont& font)
{
    // A drop-down box makes its popup list on every font change, a good part of the window's
    // start-up. The popup is the box's child and takes the box's font when it is made, so the
    // box gets its font, before it is shown, without the event, and makes the popup on opening.
    if (qobject_cast<QComboBox*>(control)) {
        FontChangeFilter quiet;
        control->installEventFilter(&quiet);
        control->setFont(font);
        control->removeEventFilter(&quiet);
        return;
    }
    control->setFont(font);
}

// Gives a new control its rectangle and its font. Each control gets them once: here, as soon as
// it is made, or where its maker needs them before it goes on.
template <typename Control>
Control* place(Control* control, const ControlSpec& spec, const QFont& font)
{
    control->setGeometry(twipsToPixels(spec.left, spec.top, spec.width, spec.height));
    setControlFont(control, font);
    return control;
}

QComboBox* makeDropDown(QWidget* parent, const ControlSpec& spec, const QFont& font, bool editable,
                        QCompleter*& standIn)
{
    auto* box = new QComboBox(parent);
    box->addItems(dropDownItems(spec.name));
    box->setCurrentIndex(-1);
    box->setMaxVisibleItems(box->count());
    // Placed before it becomes editable: a box without a size of its own is then sized to its
    // items, measuring every item in a font it does not keep; and the line edit takes the box's
    // font when it is made, and lays its text out in it.
    place(box, spec, font);
    if (editable) {
        // Given its line edit rather than made editable, which would make the popup list now
        // only to allow it a scroll bar: the box shows all its items, so none is ever needed.
        auto* edit = new QLineEdit(box);
        edit->setPalette(box->palette());
        // Typed text stays exactly as typed: no completion, and Enter adds no item. A box makes
        // a completer over its items for a line edit that has none, only to be dropped here;
        // one empty stand-in, lent to each line edit in turn, spares making them.
        if (!standIn)
            standIn = new QCompleter(parent->window());
        edit->setCompleter(standIn);
        box->setLineEdit(edit);
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setEditText(spec.caption.toString());
    }
    return box;
}

QLabel* makePicture(QWidget* parent, const ControlSpec& spec, const QFont& font, bool stretched)
{
    auto* label = new QLabel(parent);
    QString picture = spec.picture.toString();
    if (stretched) {
        label->setScaledContents(true);
        if (spec.border)
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        // The label scales its picture to the device pixels it fills, as this does.
        const int frame = 2 * label->frameWidth();
        const QSize shown =
            QSize(twipsToPixels(spec.width) - frame, twipsToPixels(spec.height) - frame) *
            parent->devicePixelRatio();
        const QString scaled = readyScaledPicture(picture, shown);
        if (QResource(scaled).isValid())
            picture = scaled;
    } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setFocusPolicy(Qt::StrongFocus);
    }
    const QResource stored(picture);
    label->setPixmap(
        QPixmap::fromImage(storedPictureImage(QByteArrayView(stored.data(), stored.size()))));
    return place(label, spec, font);
}

// Frames and labels are opaque panels in the standard window colour.
void useStandardBackground(QWidget* control)
{
    setOpaqueBackground(control, QGuiApplication::palette().color(QPalette::Window));
}

// The control of one row of the table, in its rectangle and its font.
QWidget* makeControl(QWidget* parent, const ControlSpec& spec, const QFont& font,
                     QCompleter*& standIn)
{
    const QString caption = spec.caption.toString();
    switch (spec.kind) {
    case ControlKind::Frame: {
        // A frame measures its caption when it gets it, so the caption waits for the frame's
        // font: measuring in the application's font would load a face for nothing.
        auto* frame = place(new QGroupBox(parent), spec, font);
        frame->setTitle(caption);
        useStandardBackground(frame);
        return frame;
    }
    case ControlKind::OptionButton:
        return place(new QRadioButton(caption, parent), spec, font);
    case ControlKind::CheckBox: {
        auto* box = place(new QCheckBox(caption, parent), spec, font);
        box->setChecked(spec.state == InitialState::Checked);
        return box;
    }
    case ControlKind::DropDownCombo:
        return makeDropDown(parent, spec, font, true, standIn);
    case ControlKind::DropDownList:
        return makeDropDown(parent, spec, font, false, standIn);
    case ControlKind::ScrollBar: {
        auto* bar = place(new QScrollBar(Qt::Horizontal, parent), spec, font);
        bar->setFocusPolicy(Qt::StrongFocus);
        // A scroll bar's keys run backwards by default (made for scrolling a view); on a bar
        // that sets a value, Left and Down lower it and Right and Up raise it.
        bar->setInvertedControls(false);
        return bar;
    }
    case ControlKind::Label: {
        auto* label = place(new QLabel(caption, parent), spec, font);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        useStandardBackground(label);
        return label;
    }
    case ControlKind::CommandButton: {
        auto* button = place(new QPushButton(caption, parent), spec, font);
        // As a standard push button does: Enter and keypad Enter press it too, not only Space.
        button->setAutoDefault(true);
        return button;
    }
    case ControlKind::PictureBox:
        return makePicture(parent, spec, font, false);
    case ControlKind::Image:
        return makePicture(parent, spec, font, true);
    case ControlKind::DriveList:
        return place(new DriveList(parent), spec, font);
    case ControlKind::DirectoryList:
        return place(new DirectoryList(parent), spec, font);
    case ControlKind::FileList:
        return place(new FileList(parent), spec, font);
    }
    Q_UNREACHABLE();
    return nullptr;
}

// Labels and images are drawn on their container itself, beneath all its other controls, as on
// the classic form: a label whose rectangle reaches into a frame or the volume bar leaves its
// border whole.
bool drawnOnContainer(ControlKind kind)
{
    return kind == ControlKind::Label || kind == ControlKind::Image;
}

// A drop-down's caption is its initial text, a value rather than a name.
bool captionIsName(ControlKind kind)
{
    return kind != ControlKind::DropDownCombo && kind != ControlKind::DropDownList;
}

} // namespace

void setOpaqueBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QString withoutMnemonic(QStringView caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i; // "&x" shows x; "&&" shows one ampersand
        text += caption[i];
    }
    return text;
}

QString containerCaption(std::span<const ControlSpec> specs, QStringView name)
{
    const auto named = [specs](QStringView wanted) {
        return std::ranges::find(specs, wanted, &ControlSpec::name);
    };
    const auto control = named(name);
    if (control == specs.end() || control->container.isEmpty())
        return {};
    const auto container = named(control->container);
    return container == specs.end() ? QString() : withoutMnemonic(container->caption);
}

QHash<QString, QWidget*> buildControls(QWidget* client, std::span<const ControlSpec> specs)
{
    QHash<QString, QWidget*> controls;
    const ControlFonts fonts;
    IndicatorAndFrameFitStyle* fitting =
        nullptr;                   // one for the frames and option buttons, made when needed
    QCompleter* standIn = nullptr; // see makeDropDown
    for (const ControlSpec& spec : specs) {
        // A container must come before its controls.
        QWidget* container =
            spec.container.isEmpty() ? client : requireControl<QWidget>(controls, spec.container);

        QWidget* control = makeControl(container, spec, fonts.font(spec.font), standIn);
        control->setObjectName(spec.name.toString());
        if (spec.kind == ControlKind::OptionButton || spec.kind == ControlKind::Frame) {
            if (!fitting)
                fitting = new IndicatorAndFrameFitStyle(client);
            control->setStyle(fitting);
        }
        control->setEnabled(spec.state != InitialState::Disabled);
        if (!spec.accessibleName.isEmpty())
            control->setAccessibleName(spec.accessibleName.toString());
        else if (captionIsName(spec.kind))
            control->setAccessibleName(withoutMnemonic(spec.caption));
        controls.insert(control->objectName(), control);
    }
    // Lowered last row first, so that among themselves they keep the table's order.
    for (auto spec = specs.rbegin(); spec != specs.rend(); ++spec) {
        if (drawnOnContainer(spec->kind))
            controls.value(spec->name.toString())->lower();
    }
    for (const ControlSpec& spec : specs) {
        if (spec.labelled.isEmpty())
            continue;
        auto* label = qobject_cast<QLabel*>(controls.value(spec.name.toString()));
        QWidget* named = controls.value(spec.labelled.toString());
        Q_ASSERT_X(label && named, "buildControls", "a label names a control of the table");
        // A caption without '&' gives the label no access key.
        Q_ASSERT_X(!spec.caption.contains(u'&'), "buildControls", "a naming label has no '&'");
        label->setBuddy(named);
    }
    return controls;
}

void applyTabOrder(const QHash<QString, QWidget*>& controls, std::span<const ControlSpec> specs)
{
    // Only controls that take the focus are chained: moving a frame in the chain would move
    // everything inside it along.
    std::vector<const ControlSpec*> ordered;
    for (const ControlSpec& spec : specs) {
        const QWidget* control = controls.value(spec.name.toString());
        if (spec.tab >= 0 && (control->focusPolicy() & Qt::TabFocus))
            ordered.push_back(&spec);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const ControlSpec* a, const ControlSpec* b) { return a->tab < b->tab; });
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        QWidget::setTabOrder(controls.value(ordered[i - 1]->name.toString()),
                             controls.value(ordered[i]->name.toString()));
    }
}

std::vector<QWidget*> inTabOrder(std::vector<QWidget*> controls, std::span<const ControlSpec> specs)
{
    const auto tab = [specs](const QWidget* control) {
        const auto spec =
            std::find_if(specs.begin(), specs.end(), [control](const ControlSpec& row) {
                return row.name == control->objectName();
            });
        Q_ASSERT_X(spec != specs.end(), "inTabOrder", "every control is a row of the table");
        return spec->tab;
    };
    std::stable_sort(controls.begin(), controls.end(),
                     [&tab](const QWidget* a, const QWidget* b) { return tab(a) < tab(b); });
    return controls;
}

} // namespace zendrix
