// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace zendrix::testing {

// This process's children, running or ended and not yet collected, as "pid state".
inline QStringList childProcesses()
{
    QStringList children;
    const QString ownId = QString::number(QCoreApplication::applicationPid());
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList fields =
            line.mid(line.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
        if (fields.size() > 1 && fields[1] == ownId)
            children.append(entry + u' ' + fields[0]);
    }
    return children;
}

} // namespace zendrix::testing
