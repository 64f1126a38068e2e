#pragma once

#include <QString>

class QWidget;

namespace zendrix {

// The text as the message box lays it out: the same characters, with a zero-width space after
// every character of a run of more than `longestUnbrokenRun` characters without white space. The
// box's label breaks lines only between words, so a long file name or path would otherwise run
// past the edge of the box and be cut off; this way it wraps and every character stays visible.
inline constexpr int longestUnbrokenRun = 24;
QString breakableDisplayText(const QString& text);

// Shows `text` literally (no markup, no mnemonics) in a modal message box with a single OK
// button, no icon and the application's display name as title; returns once it is dismissed.
// Copying from the box (Ctrl+C) copies `text` itself.
void showLiteralMessage(QWidget* parent, const QString& text);

} // namespace zendrix
