// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace zendrix::testing {

// What a window says through the accessibility interface, as a screen reader would read it: the
// name and the text of each accessible object, one a line, in the tree's order.
inline void collectAccessibleText(QAccessibleInterface* node, QStringList& parts)
{
    if (node == nullptr || !node->isValid())
        return;
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        parts.append(name);
    if (QAccessibleTextInterface* text = node->textInterface()) {
        const QString content = text->text(0, text->characterCount());
        if (!content.isEmpty() && content != name)
            parts.append(content);
    }
    for (int index = 0; index < node->childCount(); ++index)
        collectAccessibleText(node->child(index), parts);
}

inline QString accessibleText(QWidget& window)
{
    QStringList parts;
    collectAccessibleText(QAccessible::queryAccessibleInterface(&window), parts);
    return parts.join(u'\n');
}

} // namespace zendrix::testing
