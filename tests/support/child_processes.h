// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>

#include <signal.h>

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

// Whether the process has ended; one that has ended and waits to be collected, as an orphan does
// until its new parent collects it, counts.
inline bool processEnded(qint64 id)
{
    if (::kill(pid_t(id), 0) != 0)
        return errno == ESRCH;
    QFile status(QStringLiteral("/proc/%1/stat").arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = status.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Whether the process has ended or has been sent SIGKILL, which it cannot escape: right after a
// kill, which returns before the process has gone, one of the two holds.
inline bool endedOrKilled(qint64 id)
{
    if (processEnded(id))
        return true;
    QFile status(QStringLiteral("/proc/%1/status").arg(id));
    if (!status.open(QIODevice::ReadOnly))
        return processEnded(id);
    const qulonglong kill = 1ull << (SIGKILL - 1);
    for (const QByteArray& line : status.readAll().split('\n'))
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) &&
            (line.mid(7).trimmed().toULongLong(nullptr, 16) & kill) != 0)
            return true;
    return processEnded(id);
}

} // namespace zendrix::testing
