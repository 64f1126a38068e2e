// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pad_navigation.h"

#include "app/main_window.h"
#include "app/pad_mapping.h"
#include "browse/directory_list.h"
#include "browse/uniform_list_view.h"
#include "pad/pad_reader.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// Where a key of the keyboard goes: to the widget that grabs the keyboard, else to the open
// drop-down list or menu, else to the focused control of the active window.
QWidget* keyReceiver()
{
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

QString keyText(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Space:
        return u" "_s;
    case Qt::Key_Return:
        return u"\r"_s;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return u"\t"_s;
    case Qt::Key_Escape:
        return u"\x1b"_s;
    default:
        return {};
    }
}

// Presses and releases a key as the platform delivers one of the keyboard: first as a shortcut
// override (an open drop-down list takes Enter that way), then as the press, then the release,
// each to the receiver of that moment. The pad's keys are none of the window's shortcuts, so the
// press always goes on to the control. Hand-written: Qt's only way to inject a key into its own
// delivery is QTest's.
void pressKey(QKeyCombination combination)
{
    Qt::Key key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))
        key = Qt::Key_Backtab; // as the platforms deliver Shift+Tab
    const QString text = keyText(key);
    for (const QEvent::Type type :
         {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QWidget* receiver = keyReceiver();
        if (!receiver)
            return;
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(receiver, &event);
    }
}

// What the key of PadAction::Activate works on.
ActivatedControl activatedControl()
{
    if (QApplication::activePopupWidget())
        return ActivatedControl::OpenList;
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<DirectoryList*>(focus))
        return ActivatedControl::FolderList;
    // An editable drop-down's focus may be its line edit.
    auto* box = qobject_cast<QComboBox*>(focus);
    if (!box && focus)
        box = qobject_cast<QComboBox*>(focus->parentWidget());
    if (box && box->isEditable())
        return ActivatedControl::EditableDropDown;
    return ActivatedControl::Other;
}

// Whether `widget` is `window` or one of the windows over it.
bool belongsTo(const QWidget* widget, const QWidget* window)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == window)
            return true;
    }
    return false;
}

// The browser group that holds `widget`, an index of `groups`; -1 for none.
int groupOf(const std::vector<std::vector<QWidget*>>& groups, const QWidget* widget)
{
    for (std::size_t group = 0; group < groups.size(); ++group) {
        if (std::find(groups[group].begin(), groups[group].end(), widget) != groups[group].end())
            return int(group);
    }
    return -1;
}

} // namespace

PadNavigation::PadNavigation(QWidget* window, PadTargets targets, PadReader* reader, Repeat repeat)
    : QObject(window), m_window(window), m_targets(std::move(targets)), m_times(repeat),
      m_repeat(new QTimer(this))
{
    m_repeat->setSingleShot(true);
    connect(m_repeat, &QTimer::timeout, this, &PadNavigation::repeat);
    connect(reader, &PadReader::input, this, &PadNavigation::handle);
}

bool PadNavigation::isRepeating() const
{
    return m_held.has_value();
}

void PadNavigation::handle(const PadEvent& event)
{
    if (!event.pressed) {
        if (m_held && m_held->pad == event.pad && m_held->input == event.input)
            stopRepeating();
        return;
    }
    // Another press ends a repeat, as another key does on a keyboard, and closes a tooltip, also
    // when it is none of the keys a list hears.
    stopRepeating();
    if (auto* list = qobject_cast<UniformListView*>(QApplication::focusWidget()))
        list->closeToolTip();
    QToolTip::hideText();
    if (!programIsActive())
        return;
    if (padBinding(event.input).repeats) {
        m_held = Held{event.pad, event.input};
        m_repeat->start(m_times.firstMs);
    }
    act(event.input);
}

void PadNavigation::repeat()
{
    if (!m_held)
        return;
    if (!programIsActive()) {
        stopRepeating();
        return;
    }
    const PadInput input = m_held->input;
    m_repeat->start(m_times.thenMs);
    act(input);
}

void PadNavigation::stopRepeating()
{
    m_repeat->stop();
    m_held.reset();
}

// An action may open a message box and wait for it, handling further pad events meanwhile: it
// runs last, and nothing here reads the navigation's state after it.
void PadNavigation::act(PadInput input)
{
    const PadBinding& binding = padBinding(input);
    switch (binding.action) {
    case PadAction::Key:
        pressKey(binding.key);
        break;
    case PadAction::Activate:
        pressKey(activateKey(activatedControl()));
        break;
    case PadAction::StartGame:
        if (mainWindowTakesInput())
            m_targets.startGame->click();
        break;
    case PadAction::ShowConfig:
        if (mainWindowTakesInput())
            m_targets.showConfig->click();
        break;
    case PadAction::PreviousGroup:
        jumpToGroup(false);
        break;
    case PadAction::NextGroup:
        jumpToGroup(true);
        break;
    }
}

bool PadNavigation::programIsActive() const
{
    if (const QWidget* popup = QApplication::activePopupWidget())
        return belongsTo(popup, m_window);
    return belongsTo(QApplication::activeWindow(), m_window);
}

bool PadNavigation::mainWindowTakesInput() const
{
    return QApplication::activeWindow() == m_window && !QApplication::activePopupWidget() &&
           !QApplication::activeModalWidget();
}

// The groups follow each other in the tab order of their first lists: the next is the first whose
// first list tabbing on from the focus reaches, the focus's own group passed over.
void PadNavigation::jumpToGroup(bool forward)
{
    if (!mainWindowTakesInput())
        return;
    const auto& groups = m_targets.browserGroups;
    QWidget* focus = m_window->focusWidget() ? m_window->focusWidget() : m_window;
    const int own = groupOf(groups, focus);
    for (QWidget* widget = focus;;) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (widget == focus)
            return;
        const int group = groupOf(groups, widget);
        if (group >= 0 && group != own && widget == groups[std::size_t(group)].front()) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

namespace {

// Starts a reader once its window has first been painted. Loading and starting SDL, on the
// reader's thread, while the window is built and painted made the window some 10 ms later to
// the screen: both threads' page faults and the loader wait on the same locks.
class StartOnceShown : public QObject
{
public:
    StartOnceShown(QWidget* window, PadReader* reader)
        : QObject(reader), m_window(window), m_reader(reader)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWindow* shown = m_window->windowHandle();
        // The widget is shown once its window exists: the expose comes to the window.
        if (watched == m_window && event->type() == QEvent::Show && shown)
            shown->installEventFilter(this);
        if (watched == shown && event->type() == QEvent::Expose && shown->isExposed()) {
            // Queued, it runs once the expose is handled, and the window painted with it.
            QTimer::singleShot(0, m_reader, &PadReader::start);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    PadReader* m_reader;
};

} // namespace

void driveByPads(MainWindow& window)
{
    auto* reader = new PadReader(&window);
    new PadNavigation(&window, window.padTargets(), reader, {});
    new StartOnceShown(&window, reader);
}

} // namespace zendrix
