// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/failure_window.h"

#include "adapter/display_probe.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace zendrix::adapter {

namespace {

// Passes the length along, so the text does not end at a zero byte within it.
QString fromBytes(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Puts line breaks only between the lines; one after the last would show as an empty line in the
// window.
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
    // Left to itself, a QLabel guesses the format and would render text that looks like HTML.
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

// Walks the tree depth first, each object before its children. The check at the top also covers a
// missing child, so the recursion needs none of its own.
void collectAccessibleText(QAccessibleInterface* node, QStringList& parts)
{
    if (node == nullptr || !node->isValid())
        return;
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        parts.append(name);
    if (QAccessibleTextInterface* text = node->textInterface()) {
        const QString content = text->text(0, text->characterCount());
        // An object whose text is also its name is listed once.
        if (!content.isEmpty() && content != name)
            parts.append(content);
    }
    for (int index = 0; index < node->childCount(); ++index)
        collectAccessibleText(node->child(index), parts);
}

} // namespace

FailureWindow::FailureWindow(const FailureReport& report, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(u"zendrix-mame"_s);
    auto* layout = new QVBoxLayout(this);

    QLabel* summary = literalLabel(fromBytes(report.summary), this);
    QFont large = summary->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.15);
    summary->setFont(large);
    layout->addWidget(summary);

    if (!report.emulatorLines.empty()) {
        addHeading(*layout, emulatorLinesHeading, this);
        auto* lines = new QPlainTextEdit(this);
        lines->setReadOnly(true);
        // Long lines scroll sideways, so each line of the emulator's stays one line on screen.
        lines->setLineWrapMode(QPlainTextEdit::NoWrap);
        lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        lines->setPlainText(joinedLines(report.emulatorLines));
        // Gives a screen reader the heading when it reaches the field itself, so accessibleText()
        // lists it twice: for the label and for the field.
        lines->setAccessibleName(QString::fromUtf8(emulatorLinesHeading));
        // Room for at most 12 lines and one more: 3 lines ask for 4 line heights, 40 lines for 13,
        // and the rest is scrolled to.
        const int shownLines = std::min<int>(static_cast<int>(report.emulatorLines.size()), 12);
        lines->setMinimumHeight(lines->fontMetrics().lineSpacing() * (shownLines + 1) +
                                2 * lines->frameWidth());
        layout->addWidget(lines);
    }
    if (!report.searchedFolders.empty()) {
        addHeading(*layout, searchedFoldersHeading, this);
        layout->addWidget(literalLabel(joinedLines(report.searchedFolders), this));
    }
    addHeading(*layout, adviceHeading, this);
    layout->addWidget(literalLabel(fromBytes(report.advice), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setDefault(true);
    // Otherwise the first field that takes the focus could get it, such as the emulator's lines.
    close->setFocus();
    // Close has the reject role in a button box, so a click on it arrives as rejected(), not
    // accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(560);
}

void showFailureWindow(const FailureReport& report,
                       const std::function<void(FailureWindow&)>& whenShown)
{
    // Asked before any QApplication exists, because Qt ends the whole process when it cannot load
    // a platform. An empty string, unlike no value, leaves the choice to Qt.
    std::optional<std::string> platforms = windowPlatforms();
    if (!platforms)
        return;
    // The emulator's arguments are not Qt's: "-display" or "-style" among them must not reach it.
    char name[] = "zendrix-mame";
    char platformOption[] = "-platform";
    std::vector<char*> argv{name};
    if (!platforms->empty())
        argv.insert(argv.end(), {platformOption, platforms->data()});
    argv.push_back(nullptr);
    // Leaves out the closing null pointer: 1 without a platform, 3 with one. QApplication keeps
    // references to `argc` and the argument list, so these, and the strings they point to, are
    // declared before it and outlive it.
    int argc = static_cast<int>(argv.size()) - 1;
    QApplication application(argc, argv.data());
    QApplication::setApplicationName(u"zendrix-mame"_s);
    FailureWindow window(report);
    // Runs only once exec() has shown the window and started the event loop. Capturing by
    // reference works because exec() does not return before the window is closed.
    if (whenShown)
        QTimer::singleShot(0, &window, [&window, &whenShown] { whenShown(window); });
    window.exec();
}

QString accessibleText(QWidget& window)
{
    QStringList parts;
    // The interface belongs to Qt's accessibility cache and is not deleted here. If there is none,
    // the result is empty.
    collectAccessibleText(QAccessible::queryAccessibleInterface(&window), parts);
    return parts.join(u'\n');
}

} // namespace zendrix::adapter
