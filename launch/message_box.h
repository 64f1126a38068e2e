// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace zendrix {

// One line of a wrapped text: where it starts in the text and how many characters it holds.
struct TextLine
{
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// Breaks `text` into lines no wider than `width`, as `advance` measures a piece of it, without
// changing a character: the lines hold the whole text, in order. A line breaks after a run of
// spaces; a word breaks only where it alone is wider than `width`, then between two characters
// (a letter keeps its accents, a surrogate pair stays whole); a line feed ends its line. The
// spaces where a line breaks stay at its end and take no room.
// Hand-written because the toolkit's line breaking also breaks after the hyphen of a switch
// ("-" / "noym3812opl") and after a slash, and cannot be told not to.
QList<TextLine> wrapText(QStringView text, qreal width,
                         const std::function<qreal(QStringView)>& advance);

// Shows `text` literally (no markup, no mnemonics) in a modal message box with a single OK
// button that shows its caption alone, no icon and the application's display name as title, in
// the desktop's font whatever the parent's and the application's; returns once it is dismissed.
// The box wraps the text by wrapText at its edge, lays each line out left to right and shows
// every character; screen readers, a mouse selection and Ctrl+C get the text itself. Ctrl+C
// copies the selection, or the whole text when nothing is selected. (The clipboard hands other
// programs the text as UTF-8, where a stray byte's code point becomes "?".)
void showLiteralMessage(QWidget* parent, const QString& text);

} // namespace zendrix
