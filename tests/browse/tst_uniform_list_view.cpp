// SPDX-License-Identifier: GPL-3.0-or-later
// The uniform list view against QListView itself, side by side on the same rows: the same
// geometry, scroll bars, picture, keys, mouse and accessibility.

#include "browse/uniform_list_view.h"
#include "tests/support/deadline.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::UniformListView;

namespace {

// Names of many lengths and scripts; the last one long, as the row size is measured on it, or
// short, so that longer ones are cut.
QStringList names(int count, bool longLast)
{
    const QStringList shapes = {u"pacman.zip"_s,
                                u"Élan vital (Rev 2).zip"_s,
                                u"e\u0301lan.zip"_s,
                                u"\u0644\u0639\u0628\u0629.zip"_s,
                                u"a much longer name of a set of files.7z"_s,
                                u"x"_s};
    QStringList rows;
    for (int row = 0; row < count; ++row)
        rows.append(QString::number(row) + u' ' + shapes[row % shapes.size()]);
    if (count > 0)
        rows.last() =
            longLast ? u"the very last and the longest name of all of them.zip"_s : u"z"_s;
    return rows;
}

// A QListView and a UniformListView on one model, each in a window of its own of the same size.
struct Pair
{
    Pair(int count, bool longLast, QSize size) : model(names(count, longLast))
    {
        reference.setUniformItemSizes(true);
        for (QListView* view : views()) {
            view->setModel(&model);
            view->resize(size);
            view->show();
        }
    }

    QList<QListView*> views() { return {&reference, &uniform}; }

    // Both shown, and each has had the focus once, which makes its first row current.
    bool exposed();

    QStringListModel model;
    QListView reference;
    UniformListView uniform;
};

// Everything a person or a screen reader could tell apart, as text.
QStringList stateOf(QListView* view)
{
    QCoreApplication::processEvents();
    QStringList state;
    for (const QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
        state.append(u"bar %1: %2..%3 page %4 step %5 value %6 shown %7"_s.arg(bar->objectName())
                         .arg(bar->minimum())
                         .arg(bar->maximum())
                         .arg(bar->pageStep())
                         .arg(bar->singleStep())
                         .arg(bar->value())
                         .arg(bar->isVisible()));
    }
    state.append(
        u"viewport %1x%2"_s.arg(view->viewport()->width()).arg(view->viewport()->height()));
    state.append(u"current %1"_s.arg(view->currentIndex().row()));
    QStringList selected;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        selected.append(QString::number(index.row()));
    state.append(u"selected "_s + selected.join(u','));
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        state.append(u"row %1 at %2,%3 %4x%5"_s.arg(row)
                         .arg(rect.x())
                         .arg(rect.y())
                         .arg(rect.width())
                         .arg(rect.height()));
    }
    const QRect area = view->viewport()->rect();
    for (int y = -2; y < area.height() + 4; y += 3) {
        for (int x : {-1, 0, 5, area.width() - 1, area.width() + 3})
            state.append(u"at %1,%2: %3"_s.arg(x).arg(y).arg(view->indexAt({x, y}).row()));
    }
    return state;
}

// Gives the view the focus; only one window at a time has it.
bool focus(QListView* view)
{
    view->activateWindow();
    if (!QTest::qWaitForWindowActive(view))
        return false;
    view->setFocus();
    return view->hasFocus();
}

// The view as drawn with the focus in it.
QImage picture(QListView* view)
{
    return focus(view) ? view->grab().toImage() : QImage();
}

QStringList accessibleTree(QListView* view)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    if (!list)
        return {u"no interface"_s};
    QStringList tree = {u"role %1 children %2"_s.arg(int(list->role())).arg(list->childCount())};
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    for (int child = 0; child < list->childCount(); ++child) {
        QAccessibleInterface* item = list->child(child);
        const QRect rect = item->rect().translated(-origin);
        tree.append(u"%1 role %2 name %3 at %4,%5 %6x%7 state %8"_s.arg(child)
                        .arg(int(item->role()))
                        .arg(item->text(QAccessible::Name))
                        .arg(rect.x())
                        .arg(rect.y())
                        .arg(rect.width())
                        .arg(rect.height())
                        .arg(item->state().selected));
    }
    return tree;
}

// What the views tell screen readers of their rows: each event of a view that names a row, by
// its kind and the row, as "kind row" texts in the order told (what a window's activation tells
// of the view as a whole is left out). QAccessible passes events on only while it is
// active, which takes a screen reader's bus (with_screen_reader_bus.sh).
class HeardEvents
{
public:
    HeardEvents()
    {
        heard().clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (qobject_cast<QListView*>(event->object()) && event->child() >= 0)
                heard().append({event->object(), event->type(), event->child()});
        });
    }
    ~HeardEvents() { QAccessible::installUpdateHandler(nullptr); }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    QStringList of(const QListView* view) const
    {
        QStringList told;
        for (const Event& event : std::as_const(heard())) {
            if (event.view == view)
                told.append(u"%1 %2"_s.arg(kindName(event.type)).arg(event.row));
        }
        return told;
    }

private:
    struct Event
    {
        const QObject* view;
        QAccessible::Event type;
        int row;
    };
    // The update handler is a plain function: what it hears has to live outside the object.
    static QList<Event>& heard()
    {
        static QList<Event> events;
        return events;
    }
    static QString kindName(QAccessible::Event type)
    {
        switch (type) {
        case QAccessible::Focus:
            return u"focus"_s;
        case QAccessible::SelectionAdd:
            return u"selected"_s;
        case QAccessible::SelectionRemove:
            return u"let go"_s;
        default:
            return u"event 0x%1"_s.arg(int(type), 0, 16);
        }
    }
};

// Clicks `point` of the view. A press on a row shown in part scrolls it into view a moment later
// (QAbstractItemView's delayed auto-scroll, a double-click interval and 100 ms after the press);
// that scroll is made at once here, as it will come, so that both views are compared at the same
// step rather than one of them before its timer ran and the other after.
void click(QListView* view, const QPoint& point)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    if (view->currentIndex().isValid())
        view->scrollTo(view->currentIndex());
}

bool Pair::exposed()
{
    return QTest::qWaitForWindowExposed(&reference) && QTest::qWaitForWindowExposed(&uniform) &&
           focus(&reference) && focus(&uniform);
}

} // namespace

class UniformListViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void looksAndReadsAsAListView_data();
    void looksAndReadsAsAListView();
    void keysMoveAsInAListView_data();
    void keysMoveAsInAListView();
    void scrollingAndMouseAsInAListView_data();
    void scrollingAndMouseAsInAListView();
    void keysMoveByWholeRows_data();
    void keysMoveByWholeRows();
    void dragSelectsAsInAListView_data();
    void dragSelectsAsInAListView();
    void screenReadersHearAsFromAListView();

private:
    void addSizes();
};

void UniformListViewTest::initTestCase()
{
    QAccessible::setActive(true);
}

void UniformListViewTest::addSizes()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("longLast");
    QTest::addColumn<QSize>("size");
    // The file list's and the folder list's sizes in the window, and a tiny one.
    for (const QSize size : {QSize(145, 290), QSize(137, 92), QSize(40, 30)}) {
        for (const int count : {0, 1, 5, 40, 300}) {
            for (const bool longLast : {true, false}) {
                QTest::addRow("%d rows, %dx%d, %s last", count, size.width(), size.height(),
                              longLast ? "long" : "short")
                    << count << longLast << size;
            }
        }
    }
}

void UniformListViewTest::looksAndReadsAsAListView_data()
{
    addSizes();
}

void UniformListViewTest::looksAndReadsAsAListView()
{
    QFETCH(int, count);
    QFETCH(bool, longLast);
    QFETCH(QSize, size);
    Pair pair(count, longLast, size);
    QVERIFY(pair.exposed());

    for (const int row : {-1, 0, count / 2, count - 1}) {
        for (QListView* view : pair.views()) {
            view->setFocus();
            if (row >= 0)
                view->setCurrentIndex(pair.model.index(row, 0));
            if (row >= 0)
                view->scrollTo(pair.model.index(row, 0), QAbstractItemView::PositionAtCenter);
        }
        QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
        QCOMPARE(accessibleTree(&pair.uniform), accessibleTree(&pair.reference));
        QCOMPARE(picture(&pair.uniform), picture(&pair.reference));
    }
    // Other rows in a reset, as another folder is shown: measured anew, on the last row.
    pair.model.setStringList(names(count / 2 + 3, !longLast));
    for (QListView* view : pair.views())
        view->scrollTo(pair.model.index(count / 4, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    QCOMPARE(accessibleTree(&pair.uniform), accessibleTree(&pair.reference));
    QCOMPARE(picture(&pair.uniform), picture(&pair.reference));
}

void UniformListViewTest::keysMoveAsInAListView_data()
{
    addSizes();
}

void UniformListViewTest::keysMoveAsInAListView()
{
    QFETCH(int, count);
    QFETCH(bool, longLast);
    QFETCH(QSize, size);
    Pair pair(count, longLast, size);
    QVERIFY(pair.exposed());

    const QList<Qt::Key> keys = {Qt::Key_Down,  Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up,
                                 Qt::Key_End,   Qt::Key_PageUp,   Qt::Key_Left,     Qt::Key_Right,
                                 Qt::Key_Home,  Qt::Key_PageDown, Qt::Key_Down,     Qt::Key_PageUp,
                                 Qt::Key_PageUp};
    for (const Qt::Key key : keys) {
        for (QListView* view : pair.views()) {
            QVERIFY(focus(view));
            QTest::keyClick(view, key);
        }
        QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    }
    // Typing a name's beginning finds it.
    for (QListView* view : pair.views()) {
        QVERIFY(focus(view));
        QTest::keyClicks(view, u"2"_s);
    }
    QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    QCOMPARE(picture(&pair.uniform), picture(&pair.reference));
}

void UniformListViewTest::scrollingAndMouseAsInAListView_data()
{
    addSizes();
}

void UniformListViewTest::scrollingAndMouseAsInAListView()
{
    QFETCH(int, count);
    QFETCH(bool, longLast);
    QFETCH(QSize, size);
    Pair pair(count, longLast, size);
    QVERIFY(pair.exposed());

    for (const auto hint :
         {QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtTop,
          QAbstractItemView::PositionAtBottom, QAbstractItemView::PositionAtCenter}) {
        for (const int row : {count - 1, 0, count / 3, count / 2 + 1}) {
            for (QListView* view : pair.views())
                view->scrollTo(pair.model.index(row, 0), hint);
            QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
        }
    }
    // The wheel, the bar's own arrows and a click on a row, a double click, a drag.
    for (QListView* view : pair.views()) {
        view->verticalScrollBar()->setValue(0);
        QWheelEvent down(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &down);
    }
    QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    for (QListView* view : pair.views())
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    for (const QPoint point : {QPoint(3, 3), QPoint(3, size.height() - 8), QPoint(30, 20)}) {
        for (QListView* view : pair.views()) {
            QVERIFY(focus(view));
            click(view, point);
        }
        QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    }
    for (QListView* view : pair.views()) {
        QVERIFY(focus(view));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseMove(view->viewport(), QPoint(4, size.height() - 2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(4, size.height() - 2));
    }
    QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    QCOMPARE(picture(&pair.uniform), picture(&pair.reference));
}

void UniformListViewTest::keysMoveByWholeRows_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("start"); // the current row before the key; -1 for none
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("scroll"); // the vertical bar's value: the top row shown

    // Rows of 20 pixels in a viewport of 100: a page holds 5 rows.
    QTest::newRow("down") << Qt::Key_Down << 40 << 0 << 1 << u"1"_s << 0;
    QTest::newRow("up from the first") << Qt::Key_Up << 40 << 0 << 0 << u"0"_s << 0;
    QTest::newRow("down from the last") << Qt::Key_Down << 40 << 39 << 39 << u"39"_s << 35;
    QTest::newRow("page down") << Qt::Key_PageDown << 40 << 0 << 4 << u"4"_s << 0;
    QTest::newRow("page down from the bottom row")
        << Qt::Key_PageDown << 40 << 4 << 8 << u"8"_s << 4;
    QTest::newRow("page down near the end") << Qt::Key_PageDown << 40 << 38 << 39 << u"39"_s << 35;
    QTest::newRow("page down, every row shown") << Qt::Key_PageDown << 3 << 0 << 2 << u"2"_s << 0;
    QTest::newRow("page up from the last") << Qt::Key_PageUp << 40 << 39 << 35 << u"35"_s << 35;
    QTest::newRow("page up from the bottom row")
        << Qt::Key_PageUp << 40 << 20 << 16 << u"16"_s << 16;
    QTest::newRow("page up near the top") << Qt::Key_PageUp << 40 << 2 << 0 << u"0"_s << 0;
    QTest::newRow("end") << Qt::Key_End << 40 << 0 << 39 << u"39"_s << 35;
    QTest::newRow("home") << Qt::Key_Home << 40 << 39 << 0 << u"0"_s << 0;
    QTest::newRow("left stays") << Qt::Key_Left << 40 << 20 << 20 << u"20"_s << 16;
    QTest::newRow("right stays") << Qt::Key_Right << 40 << 20 << 20 << u"20"_s << 16;
    QTest::newRow("no current row: the first") << Qt::Key_PageDown << 40 << -1 << 0 << u"0"_s << 0;
    QTest::newRow("no rows") << Qt::Key_Down << 0 << -1 << -1 << QString() << 0;
}

// Each key from a given row, in a QListView and the uniform view alike: where the current row,
// the selection and the scroll bar end.
void UniformListViewTest::keysMoveByWholeRows()
{
    QFETCH(Qt::Key, key);
    QFETCH(int, rows);
    QFETCH(int, start);
    QStandardItemModel model;
    for (int row = 0; row < rows; ++row) {
        auto* item = new QStandardItem(QString::number(row));
        item->setSizeHint(QSize(100, 20));
        model.appendRow(item);
    }
    QListView reference;
    reference.setUniformItemSizes(true);
    UniformListView uniform;
    for (QListView* view : {&reference, static_cast<QListView*>(&uniform)}) {
        view->setFrameShape(QFrame::NoFrame);
        view->setModel(&model);
        view->resize(150, 100);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(focus(view));
        if (start >= 0)
            view->setCurrentIndex(model.index(start, 0));
        else
            view->selectionModel()->clear();
        QTest::keyClick(view, key);
        QCoreApplication::processEvents();

        QStringList selected;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            selected.append(QString::number(index.row()));
        QCOMPARE(view->viewport()->height(), 100);
        QTEST(view->currentIndex().row(), "current");
        QTEST(selected.join(u','), "selected");
        QTEST(view->verticalScrollBar()->value(), "scroll");
    }
}

void UniformListViewTest::dragSelectsAsInAListView_data()
{
    QTest::addColumn<QAbstractItemView::SelectionMode>("mode");
    QTest::addColumn<int>("from");     // the row pressed, at its left; -1 below the rows
    QTest::addColumn<int>("to");       // the row the mouse is let go on
    QTest::addColumn<int>("x");        // and where on it
    QTest::addColumn<QString>("rows"); // the rows selected, written out

    QTest::newRow("extended, down")
        << QAbstractItemView::ExtendedSelection << 1 << 4 << 5 << u"1,2,3,4"_s;
    // The rectangle of a drag upward comes with its corners the wrong way round.
    QTest::newRow("extended, up, to the right")
        << QAbstractItemView::ExtendedSelection << 3 << 0 << 120 << u"0,1,2,3"_s;
    QTest::newRow("extended, from below the rows up")
        << QAbstractItemView::ExtendedSelection << -1 << 2 << 5 << u"2,3,4"_s;
    QTest::newRow("multi, down") << QAbstractItemView::MultiSelection << 2 << 4 << 60 << u"2,3,4"_s;
    QTest::newRow("single, down") << QAbstractItemView::SingleSelection << 1 << 4 << 5 << u"4"_s;
}

// A drag that selects, in each mode: in those that select more than one row, the rows its
// rectangle meets.
void UniformListViewTest::dragSelectsAsInAListView()
{
    QFETCH(QAbstractItemView::SelectionMode, mode);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, x);
    QFETCH(QString, rows);
    Pair pair(5, false, QSize(145, 290));
    QVERIFY(pair.exposed());

    for (QListView* view : pair.views()) {
        view->setSelectionMode(mode);
        QVERIFY(focus(view));
        const QPoint pressed(5, from < 0
                                    ? view->viewport()->height() - 5
                                    : view->visualRect(pair.model.index(from, 0)).center().y());
        const QPoint released(x, view->visualRect(pair.model.index(to, 0)).center().y());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pressed);
        QMouseEvent moved(QEvent::MouseMove, released, view->viewport()->mapToGlobal(released),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &moved);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, released);
    }
    for (QListView* view : pair.views()) {
        QStringList selected;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            selected.append(QString::number(index.row()));
        selected.sort();
        QCOMPARE(selected.join(u','), rows);
    }
    QCOMPARE(stateOf(&pair.uniform), stateOf(&pair.reference));
    QCOMPARE(picture(&pair.uniform), picture(&pair.reference));
}

// Keys and a click, told to screen readers row by row, as a QListView tells them.
void UniformListViewTest::screenReadersHearAsFromAListView()
{
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QSKIP("needs a screen reader's bus: browse_uniform_list_view_accessibility runs it");
    QVERIFY(QTest::qWaitFor([] { return QAccessible::isActive(); }, zendrix::testing::deadlineMs));
    Pair pair(40, true, QSize(145, 290));
    QVERIFY(pair.exposed());
    for (QListView* view : pair.views())
        view->setCurrentIndex(pair.model.index(0, 0));

    const HeardEvents events;
    for (QListView* view : pair.views()) {
        QVERIFY(focus(view));
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_End);
        click(view, view->visualRect(pair.model.index(36, 0)).center());
    }
    const QStringList told = {u"selected 1"_s,  u"let go 0"_s,    u"focus 1"_s,
                              u"selected 39"_s, u"let go 1"_s,    u"focus 39"_s,
                              u"focus 36"_s,    u"selected 36"_s, u"let go 39"_s};
    QCOMPARE(events.of(&pair.reference), told);
    QCOMPARE(events.of(&pair.uniform), told);
}

QTEST_MAIN(UniformListViewTest)
#include "tst_uniform_list_view.moc"
