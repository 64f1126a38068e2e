#include "launch/message_box.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTextBoundaryFinder>

namespace zendrix {

namespace {

constexpr QChar zeroWidthSpace = QChar(0x200B);

class LiteralMessageBox : public QMessageBox
{
public:
    LiteralMessageBox(QWidget* parent, const QString& text)
        : QMessageBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                      breakableDisplayText(text), QMessageBox::Ok, parent),
          m_text(text)
    {
        setTextFormat(Qt::PlainText);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event == QKeySequence::Copy) {
            QApplication::clipboard()->setText(m_text);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    QString m_text;
};

// Character boundaries are grapheme boundaries, so that a base letter keeps its accents and a
// surrogate pair stays whole.
QList<qsizetype> characterEnds(QStringView run)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, run);
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
        ends.append(end);
    return ends;
}

void appendRun(QString& display, QStringView run)
{
    const QList<qsizetype> ends = characterEnds(run);
    if (ends.size() <= longestUnbrokenRun) {
        display += run;
        return;
    }
    qsizetype start = 0;
    for (const qsizetype end : ends) {
        if (start > 0)
            display += zeroWidthSpace;
        display += run.sliced(start, end - start);
        start = end;
    }
}

} // namespace

QString breakableDisplayText(const QString& text)
{
    QString display;
    display.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !text.at(at).isSpace())
            continue;
        appendRun(display, QStringView(text).sliced(runStart, at - runStart));
        if (at < text.size())
            display += text.at(at);
        runStart = at + 1;
    }
    return display;
}

void showLiteralMessage(QWidget* parent, const QString& text)
{
    LiteralMessageBox box(parent, text);
    box.exec();
}

} // namespace zendrix
