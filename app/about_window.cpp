// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_window.h"

#include "app/control_table.h"
#include "app/window_placement.h"
#include "packaging/version.h"

#include <QKeyEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

using K = ControlKind;
using F = FontRole;

// clang-format off
constexpr ControlSpec aboutControls[] = {
//   name           kind              container  caption                                   left  top   width height tab font
    {u"Frame1",     K::Frame,         {},        {},                                          0,    0, 3855, 1215, 0},
    {u"Image1",     K::Image,         u"Frame1", {},                                        120,  170, 3615,  975, -1, F::Default, InitialState::Normal,
                                                                                              u":/pictures/banner.picture", u"Zendrix banner"},
    {u"Label1_0",   K::Label,         {},        u"By the Zendrix developers, December 2026", 240, 1320, 3495,  255, 1, F::CreditLine},
    {u"Label1_1",   K::Label,         {},        u"Visit the Zendrix web site for news!",     360, 1560, 3255,  255, 2, F::CreditLine},
    {u"Label2",     K::Label,         {},        u"Please report bugs to bugs@zendrix.invalid", 240, 1920, 3615, 255, 4},
    {u"Command1",   K::CommandButton, {},        u"Whooo. Yeh!",                           1200, 2280, 1455,  375, 3},
};
// clang-format on

constexpr QRgb background = qRgb(1, 0, 66);
constexpr QRgb panelBackground = qRgb(192, 192, 192);
// The client area's size and its top-left corner on the screen, over the main window's middle.
constexpr int clientWidth = 3900, clientHeight = 2685;
constexpr int clientLeft = 5520, clientTop = 4950;

} // namespace

AboutWindow::AboutWindow(QWidget* parent, QPoint mainWindowMoved)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(u"About"_s);
    setWindowTitle(u"About Zendrix V%1"_s.arg(QStringView(versionText)));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setOpaqueBackground(this, QColor::fromRgb(background));

    const auto controls = buildControls(this, aboutControls);
    applyTabOrder(controls, aboutControls);
    setOpaqueBackground(requireControl<QWidget>(controls, u"Frame1"),
                        QColor::fromRgb(panelBackground));

    auto* close = requireControl<QPushButton>(controls, u"Command1");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    close->setFocus();

    // The main window's frame is the best guess for this window's, which is not drawn yet.
    const QRect place = twipsToPixels(clientLeft, clientTop, clientWidth, clientHeight);
    placeOnScreen(this, place.translated(mainWindowMoved),
                  parent ? frameMargins(parent->window()) : QMargins());
    setFixedSize(size());
}

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    // A dialog closes on Escape; this one has nothing to cancel.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zendrix
