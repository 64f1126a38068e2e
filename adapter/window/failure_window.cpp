// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/window/failure_window.h"

#include "adapter/window/display_probe.h"
#include "handoff/mame_handoff.h"
#include "packaging/version.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace zendrix::adapter {

namespace {

// Wide enough for the headings and a folder's path; narrower still where the screen is.
constexpr int preferredMinimumWidth = 560;
// The emulator's lines: at least a few of them in view, at most a dozen before they scroll.
constexpr int fewestShownLines = 3;
constexpr int mostShownLines = 12;

QString fromBytes(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString joinedLines(const std::vector<std::string>& lines)
{
    QStringList joined;
    for (const std::string& line : lines)
        joined.append(fromBytes(line));
    return joined.join(u'\n');
}

// Names of games and folders are shown as they are, never as markup.
QLabel* literalLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// Made before the part it heads: the accessibility interface lists widgets in the order they
// were made.
void addHeading(QVBoxLayout& layout, const char* heading, QWidget* parent)
{
    auto* headingLabel = literalLabel(QString::fromUtf8(heading), parent);
    QFont bold = headingLabel->font();
    bold.setBold(true);
    headingLabel->setFont(bold);
    layout.addWidget(headingLabel);
}

// The last line where the emulator says that it cannot go on, or -1.
int fatalLine(const std::vector<std::string>& lines)
{
    const auto fatal = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
        return line.starts_with("Fatal error");
    });
    return fatal == lines.rend() ? -1 : static_cast<int>(lines.rend() - fatal) - 1;
}

// The emulator's lines, unwrapped as it wrote them: they ask for room for up to a dozen lines
// and make do with a few, scrolling the rest, so that the parts below stay in view. They show
// their end, where the emulator says what stopped it, as the box opens and whenever it is resized
// until someone scrolls it elsewhere.
class EmulatorLines : public QPlainTextEdit
{
public:
    EmulatorLines(const std::vector<std::string>& lines, QWidget* parent)
        : QPlainTextEdit(parent), m_lineCount(static_cast<int>(lines.size())),
          m_fatalLine(fatalLine(lines))
    {
        setReadOnly(true);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setPlainText(joinedLines(lines));
        setAccessibleName(QString::fromUtf8(emulatorLinesHeading));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override
    {
        return {QPlainTextEdit::sizeHint().width(),
                heightFor(std::clamp(m_lineCount, fewestShownLines, mostShownLines))};
    }
    QSize minimumSizeHint() const override
    {
        return {QPlainTextEdit::minimumSizeHint().width(),
                heightFor(std::min(m_lineCount, fewestShownLines))};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Still where showEnd() left it, or at the end, where a larger box moved it.
        const QScrollBar* bar = verticalScrollBar();
        const bool whereShown = bar->value() == m_shownAt || bar->value() == bar->maximum();
        QPlainTextEdit::resizeEvent(event);
        if (whereShown)
            showEnd();
    }

private:
    // The last lines, or, where more lines follow the fatal one than the box holds, the lines
    // from the fatal one on. The vertical scroll bar counts lines here, which never wrap.
    void showEnd()
    {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(m_fatalLine >= 0 ? std::min(m_fatalLine, bar->maximum()) : bar->maximum());
        m_shownAt = bar->value();
    }

    // A line more than asked for: room for the horizontal scroll bar that long lines bring.
    int heightFor(int lines) const
    {
        return fontMetrics().lineSpacing() * (lines + 1) + 2 * frameWidth() +
               static_cast<int>(document()->documentMargin() * 2);
    }

    int m_lineCount;
    int m_fatalLine;
    // Where showEnd() left the vertical scroll bar; a new box's is at 0.
    int m_shownAt = 0;
};

QIcon zendrixIcon()
{
    QIcon icon;
    icon.addFile(u":/pictures/zendrix-16.png"_s);
    icon.addFile(u":/pictures/zendrix-32.png"_s);
    return icon;
}

} // namespace

FailureWindow::FailureWindow(const FailureReport& report, QWidget* parent) : QDialog(parent)
{
    const QString title = fromBytes(report.title);
    setWindowTitle(title);
    setAccessibleName(title);
    const QString summaryText = fromBytes(report.summary);
    setAccessibleDescription(summaryText.section(u'\n', 0, 0));
    setWindowIcon(zendrixIcon());
    auto* layout = new QVBoxLayout(this);

    QLabel* summary = literalLabel(summaryText, this);
    QFont large = summary->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.15);
    summary->setFont(large);
    layout->addWidget(summary);

    if (!report.emulatorLines.empty()) {
        addHeading(*layout, emulatorLinesHeading, this);
        layout->addWidget(new EmulatorLines(report.emulatorLines, this), 1);
    }
    if (!report.searchedFolders.empty()) {
        addHeading(*layout, searchedFoldersHeading, this);
        layout->addWidget(literalLabel(joinedLines(report.searchedFolders), this));
    }
    addHeading(*layout, adviceHeading, this);
    layout->addWidget(literalLabel(fromBytes(report.advice), this));
    // Without an emulator box nothing takes the room a larger window gives: it goes below.
    layout->addStretch(report.emulatorLines.empty() ? 1 : 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setDefault(true);
    close->setFocus();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The size constraint would put the layout's own minimum, which knows nothing of wrapped
    // text, back in place of the one fitToScreen() sets.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    fitToScreen();
}

void FailureWindow::showEvent(QShowEvent* event)
{
    // The screen, and with it the font's size in pixels, is known for sure only now.
    fitToScreen();
    QDialog::showEvent(event);
}

// Wrapped text needs more height the narrower it is, which a layout's minimum size does not
// say: the minimum is its height at the narrowest width, so that no narrower, taller layout is
// ever asked for; every wider one needs less.
void FailureWindow::fitToScreen()
{
    const QRect available = screen()->availableGeometry();
    const int minimumWidth = std::min(preferredMinimumWidth, available.width());
    layout()->activate();
    const int minimumHeight = layout()->minimumHeightForWidth(minimumWidth);
    setMinimumSize(minimumWidth, std::min(minimumHeight, available.height()));
    setMaximumSize(available.size());

    const int width = std::clamp(layout()->sizeHint().width(), minimumWidth,
                                 std::max(minimumWidth, available.width() * 3 / 4));
    const int height = std::clamp(layout()->heightForWidth(width), minimumHeight,
                                  std::max(minimumHeight, available.height()));
    resize(width, std::min(height, available.height()));
}

void showFailureWindow(const FailureReport& report, std::chrono::milliseconds windowSystemTimeLimit,
                       const std::function<void(FailureWindow&)>& whenShown)
{
    std::optional<std::string> platforms = windowPlatforms(windowSystemTimeLimit);
    if (!platforms)
        return;
    // The emulator's arguments are not Qt's: "-display" or "-style" among them must not reach it.
    std::string name(handoff::mame.adapterName);
    char platformOption[] = "-platform";
    std::vector<char*> argv{name.data()};
    if (!platforms->empty())
        argv.insert(argv.end(), {platformOption, platforms->data()});
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    QApplication application(argc, argv.data());
    QApplication::setApplicationName(QString::fromUtf8(
        handoff::mame.adapterName.data(), qsizetype(handoff::mame.adapterName.size())));
    // The window is part of Zendrix to the desktop, which finds its name and icon there.
    QGuiApplication::setDesktopFileName(QStringView(zendrix::desktopFileName).toString());
    FailureWindow window(report);
    if (whenShown)
        QTimer::singleShot(0, &window, [&window, &whenShown] { whenShown(window); });
    window.exec();
}

} // namespace zendrix::adapter
