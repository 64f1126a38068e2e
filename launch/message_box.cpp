// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/message_box.h"

#include "names/name_codec.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

// The widest a message line grows before it wraps, as the platform's own message box has it.
int widestLine(const QWidget* parent)
{
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? std::min(500, screen->availableGeometry().width() / 2) : 500;
}

// The message as the box shows it: wrapped by wrapText at the label's width and drawn line by
// line. It is a label to screen readers (a static text, named by the text itself) but lays out,
// paints and selects the text on its own. A file name's control characters and stray bytes are
// drawn as the lists draw them (displayName, one shown character for each of the text's), so a
// name stays on one line; what a reader, a selection or Ctrl+C gets is still the text itself.
class MessageText : public QLabel
{
public:
    MessageText(const QString& text, int widest, QWidget* parent)
        : QLabel(parent), m_widest(widest), m_shown(displayName(text))
    {
        setObjectName(u"message"_s);
        setTextFormat(Qt::PlainText);
        setText(text);
        // Exactly the text: a label's own accessible name would drop an ampersand.
        setAccessibleName(text);
        setCursor(Qt::IBeamCursor);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString selectedText() const
    {
        const auto [from, to] = std::minmax(m_anchor, m_cursor);
        return text().sliced(from, to - from);
    }

    void selectAll()
    {
        m_anchor = 0;
        m_cursor = text().size();
        update();
    }

    QSize sizeHint() const override
    {
        qreal natural = 0;
        for (const TextLine& line : lines(qInf()))
            natural = std::max(natural, advance(drawn(line)));
        const int width = std::min(static_cast<int>(std::ceil(natural)), m_widest);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return static_cast<int>(lines(width).size()) * fontMetrics().lineSpacing();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const auto [from, to] = std::minmax(m_anchor, m_cursor);
        const QList<TextLine> shown = lines(width());
        for (qsizetype row = 0; row < shown.size(); ++row) {
            const TextLine& line = shown[row];
            QTextLayout layout(drawn(line), font());
            layOut(layout);
            QList<QTextLayout::FormatRange> selection;
            const qsizetype start = std::max(from, line.start) - line.start;
            const qsizetype end = std::min(to, line.start + line.length) - line.start;
            if (start < end) {
                QTextLayout::FormatRange range;
                range.start = static_cast<int>(start);
                range.length = static_cast<int>(end - start);
                range.format.setBackground(palette().highlight());
                range.format.setForeground(palette().highlightedText());
                selection << range;
            }
            layout.draw(&painter, QPointF(0, qreal(row) * fontMetrics().lineSpacing()), selection);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mousePressEvent(event);
        m_anchor = m_cursor = positionAt(event->position().toPoint());
        update();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return QLabel::mouseMoveEvent(event);
        m_cursor = positionAt(event->position().toPoint());
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mouseReleaseEvent(event);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (m_anchor != m_cursor && clipboard->supportsSelection())
            clipboard->setText(selectedText(), QClipboard::Selection);
    }

private:
    qreal advance(QStringView piece) const
    {
        return QFontMetricsF(font()).horizontalAdvance(piece.toString());
    }

    QList<TextLine> lines(qreal width) const
    {
        return wrapText(m_shown, width, [this](QStringView piece) { return advance(piece); });
    }

    // What a line draws.
    QString drawn(const TextLine& line) const { return m_shown.sliced(line.start, line.length); }

    static void layOut(QTextLayout& layout)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        // A command line reads left to right whatever its first strong letter: an Arabic ROM
        // name first must not carry the switches' hyphens to the far end.
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(0);
        layout.endLayout();
    }

    // The position in the text under `point`: the start above the text, the end below it.
    qsizetype positionAt(QPoint point) const
    {
        const QList<TextLine> shown = lines(width());
        if (point.y() < 0)
            return 0;
        const qsizetype row = point.y() / fontMetrics().lineSpacing();
        if (row >= shown.size())
            return text().size();
        QTextLayout layout(drawn(shown[row]), font());
        layOut(layout);
        return shown[row].start + layout.lineAt(0).xToCursor(point.x());
    }

    int m_widest;
    QString m_shown; // as long as text(), character for character
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
};

class LiteralMessageBox : public QDialog
{
public:
    LiteralMessageBox(QWidget* parent, const QString& text) : QDialog(parent), m_message(nullptr)
    {
        // The desktop's font as it is, whatever font the window it belongs to and the application
        // use: every attribute set, so none (a stretch, the kerning) comes from the window's.
        QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        desktop.setResolveMask(QFont::AllPropertiesResolved);
        setFont(desktop);
        m_message = new MessageText(text, widestLine(parent), this);
        setWindowTitle(QApplication::applicationDisplayName());
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        // The caption alone: a style may give the standard button a picture.
        buttons->button(QDialogButtonBox::Ok)->setIcon(QIcon());
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_message);
        layout->addWidget(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event == QKeySequence::Copy) {
            const QString selected = m_message->selectedText();
            QApplication::clipboard()->setText(selected.isEmpty() ? m_message->text() : selected);
            return;
        }
        if (event == QKeySequence::SelectAll) {
            m_message->selectAll();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    MessageText* m_message;
};

// The ends of the characters of `text` from `from` to `to`, as positions in `text`.
QList<qsizetype> characterEnds(QStringView text, qsizetype from, qsizetype to)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(from, to - from));
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
        ends.append(from + end);
    return ends;
}

} // namespace

QList<TextLine> wrapText(QStringView text, qreal width,
                         const std::function<qreal(QStringView)>& advance)
{
    QList<TextLine> lines;
    qsizetype lineStart = 0;
    const auto fits = [&](qsizetype end) {
        return advance(text.sliced(lineStart, end - lineStart)) <= width;
    };
    const auto endLine = [&](qsizetype end) {
        lines.append({lineStart, end - lineStart});
        lineStart = end;
    };

    qsizetype at = 0; // the next word's start; the line so far holds everything before it
    while (at < text.size()) {
        qsizetype wordEnd = at;
        while (wordEnd < text.size() && text[wordEnd] != u' ' && text[wordEnd] != u'\n')
            ++wordEnd;
        qsizetype next = wordEnd;
        while (next < text.size() && text[next] == u' ')
            ++next;

        if (lineStart < at && !fits(wordEnd))
            endLine(at); // the word starts the next line
        if (!fits(wordEnd)) {
            // Wider than a line on its own: as many characters a line as fit, at least one.
            qsizetype fitting = lineStart;
            const QList<qsizetype> ends = characterEnds(text, at, wordEnd);
            for (qsizetype i = 0; i < ends.size();) {
                if (fits(ends[i])) {
                    fitting = ends[i++];
                    continue;
                }
                if (fitting == lineStart)
                    fitting = ends[i++];
                endLine(fitting);
            }
        }
        at = next;
        if (at < text.size() && text[at] == u'\n')
            endLine(++at);
    }
    if (lineStart < text.size() || lines.isEmpty())
        endLine(text.size());
    return lines;
}

void showLiteralMessage(QWidget* parent, const QString& text)
{
    LiteralMessageBox box(parent, text);
    box.exec();
}

} // namespace zendrix
