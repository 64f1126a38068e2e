// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stand-in emulator for the tests that start one for real: a script that writes its arguments,
// one a line, to its own path with ".args" added. The file appears whole (written aside, then
// renamed), so a test that sees it may take it as the run's last word.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

namespace zendrix::testing {

inline void writeStandIn(const QString& path)
{
    QFile emulator(path);
    QVERIFY(emulator.open(QIODevice::WriteOnly | QIODevice::Truncate));
    emulator.write(
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\" &&\n"
        "mv \"$0.args.part\" \"$0.args\"\n");
    emulator.close();
    QVERIFY(emulator.setPermissions(emulator.permissions() | QFile::ExeOwner));
}

// Whether the stand-in at `path` has run and written its arguments.
inline bool standInHasRun(const QString& path)
{
    return QFile::exists(path + QStringLiteral(".args"));
}

// The arguments the stand-in at `path` has written; none before it ran.
inline QStringList standInArguments(const QString& path)
{
    QFile arguments(path + QStringLiteral(".args"));
    return arguments.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts)
               : QStringList();
}

} // namespace zendrix::testing
