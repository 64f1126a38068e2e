// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of both windows is whole with the fonts the program picks: the text a control
// shows fits the room its style leaves it, in the control's own font, and each option button's
// indicator lies inside the button and inside the lines of its frame. ctest runs this at
// QT_SCALE_FACTOR 1, 1.5 and 2.

#include "app/about_window.h"
#include "app/main_window.h"
#include "browse/drive_list.h"
#include "tests/support/recording_services.h"
#include "tests/support/settling.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zendrix::testing::RecordingServices;

namespace {

// The style option a control paints itself with (initStyleOption is protected).
template <typename Option, typename Widget> Option styleOptionOf(const Widget* widget)
{
    struct Access : Widget
    {
        using Widget::initStyleOption;
    };
    Option option;
    (widget->*(&Access::initStyleOption))(&option);
    return option;
}

struct Room
{
    QRect text;      // where the style draws the caption
    QRect indicator; // a check box's or option button's indicator; empty for other kinds
    QStringList texts;
};

// The room a control's style leaves for its text, and every text it can show there: its caption,
// and a drop-down box's items too unless it is disabled for good (then it only shows its caption).
Room roomOf(const QWidget* control)
{
    const QStyle* style = control->style();
    if (auto* button = qobject_cast<const QRadioButton*>(control)) {
        const auto option = styleOptionOf<QStyleOptionButton>(button);
        return {style->subElementRect(QStyle::SE_RadioButtonContents, &option, button),
                style->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button),
                {button->text()}};
    }
    if (auto* box = qobject_cast<const QCheckBox*>(control)) {
        const auto option = styleOptionOf<QStyleOptionButton>(box);
        return {style->subElementRect(QStyle::SE_CheckBoxContents, &option, box),
                style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box),
                {box->text()}};
    }
    if (auto* button = qobject_cast<const QPushButton*>(control)) {
        const auto option = styleOptionOf<QStyleOptionButton>(button);
        return {style->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                {},
                {button->text()}};
    }
    if (auto* frame = qobject_cast<const QGroupBox*>(control)) {
        const auto option = styleOptionOf<QStyleOptionGroupBox>(frame);
        // The style sizes the caption's rectangle to its text: it must lie inside the frame.
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        return {label & frame->rect(), {}, {frame->title()}};
    }
    if (auto* box = qobject_cast<const QComboBox*>(control)) {
        const auto option = styleOptionOf<QStyleOptionComboBox>(box);
        Room room{
            style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box),
            {},
            {box->currentText()}};
        for (int i = 0; box->isEnabled() && i < box->count(); ++i)
            room.texts << box->itemText(i);
        return room;
    }
    if (auto* label = qobject_cast<const QLabel*>(control))
        return {label->contentsRect(), {}, {label->text()}};
    return {};
}

// Whether a control shows a caption or a fixed text; the drive, folder and file lists show the
// machine's names, which they elide as they must.
bool showsFixedText(const QWidget* control)
{
    if (qobject_cast<const zendrix::DriveList*>(control))
        return false;
    if (auto* label = qobject_cast<const QLabel*>(control))
        return !label->text().isEmpty();
    if (auto* frame = qobject_cast<const QGroupBox*>(control))
        return !frame->title().isEmpty();
    return qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QComboBox*>(control);
}

// The controls checked, as WINDOW/CONTROL: every control of both windows that shows a caption.
QStringList checkedControls()
{
    const char* mainControls[] = {
        "Frame7",    "Frame6",   "Frame3",    "Frame1",    "Command1",  "AboutButton", "Showconfig",
        "Startgame", "Option4",  "Option5",   "Label1_0",  "Label3",    "screenmode",  "Monitor",
        "Tweak",     "stretch",  "tripple",   "scanlines", "vsync",     "Frame2",      "Frame8",
        "Frame4",    "Label1_1", "meter",     "Label2_1",  "Soundcard", "Label2_0",    "samplerate",
        "audiotype", "fmsound",  "clockwise", "anticlock", "norot",     "depth",       "depthb",
        "autodep",   "flipx",    "flipy",     "noflip"};
    QStringList names;
    for (const char* name : mainControls)
        names << u"ZendrixForm/"_s + QString::fromLatin1(name);
    for (const char* name : {"Label1_0", "Label1_1", "Label2", "Command1"})
        names << u"About/"_s + QString::fromLatin1(name);
    return names;
}

} // namespace

class CaptionFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void runsAtTheScaleAskedFor();
    void everyCaptionedControlIsChecked();
    void fits_data();
    void fits();

private:
    // Where a window's controls are; the About window is a child of the main window, so the
    // main window's are looked for in its client area.
    QWidget* window(const QString& name) const
    {
        return name == u"About" ? m_about : m_main->centralWidget();
    }
    // The controls the table below must cover: every control of both windows with a caption.
    QStringList captionedControls() const;

    RecordingServices m_recorded;
    std::unique_ptr<zendrix::MainWindow> m_main;
    QWidget* m_about = nullptr; // owned by the main window
};

void CaptionFitTest::initTestCase()
{
    m_main = std::make_unique<zendrix::MainWindow>(m_recorded.services());
    m_main->show();
    QVERIFY(zendrix::testing::waitUntilSettled(*m_main));
    m_about = new zendrix::AboutWindow(m_main.get(), QPoint());
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
}

void CaptionFitTest::cleanupTestCase()
{
    m_main.reset();
}

void CaptionFitTest::runsAtTheScaleAskedFor()
{
    // Each ctest entry sets QT_SCALE_FACTOR; check that the windows really are drawn at it.
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble(&ok);
    QVERIFY(ok);
    QCOMPARE(m_main->devicePixelRatio(), scale);
    QCOMPARE(m_about->devicePixelRatio(), scale);
}

QStringList CaptionFitTest::captionedControls() const
{
    QStringList names;
    for (const QString& windowName : {u"ZendrixForm"_s, u"About"_s}) {
        for (const QWidget* control : window(windowName)->findChildren<QWidget*>()) {
            if (!control->objectName().isEmpty() && !control->objectName().startsWith(u"qt_") &&
                showsFixedText(control))
                names << windowName + u'/' + control->objectName();
        }
    }
    names.sort();
    return names;
}

void CaptionFitTest::everyCaptionedControlIsChecked()
{
    QStringList checked = checkedControls();
    checked.sort();
    QCOMPARE(captionedControls(), checked);
}

void CaptionFitTest::fits_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    for (const QString& name : checkedControls()) {
        QTest::newRow(qPrintable(name)) << name.section(u'/', 0, 0) << name.section(u'/', 1);
    }
}

void CaptionFitTest::fits()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    const auto named = this->window(window)->findChildren<QWidget*>(control);
    QCOMPARE(named.size(), 1);
    const QWidget* widget = named.front();

    const Room room = roomOf(widget);
    QVERIFY(!room.texts.isEmpty());
    const QFontMetrics metrics = widget->fontMetrics();
    for (const QString& text : room.texts) {
        const QSize needed = metrics.size(Qt::TextShowMnemonic, text);
        QVERIFY2(needed.width() <= room.text.width() && needed.height() <= room.text.height(),
                 qPrintable(u"\"%1\" needs %2 x %3 pixels in %4 x %5"_s.arg(text)
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.text.width())
                                .arg(room.text.height())));
    }
    if (room.indicator.isNull())
        return;
    const auto describe = [](const QRect& r) {
        return u"%1,%2 %3 x %4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(widget->rect().contains(room.indicator),
             qPrintable(u"indicator %1 outside the button's %2"_s.arg(describe(room.indicator),
                                                                      describe(widget->rect()))));
    // Inside the lines of the frame the button sits in, clear of its caption.
    if (auto* frame = qobject_cast<const QGroupBox*>(widget->parentWidget())) {
        const auto option = styleOptionOf<QStyleOptionGroupBox>(frame);
        const QRect lines = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxFrame, frame);
        const QRect indicator = room.indicator.translated(widget->pos());
        QVERIFY2(lines.adjusted(1, 1, -1, -1).contains(indicator),
                 qPrintable(u"indicator %1 on or outside the lines %2 of its frame"_s.arg(
                     describe(indicator), describe(lines))));
    }
}

QTEST_MAIN(CaptionFitTest)
#include "tst_caption_fit.moc"
