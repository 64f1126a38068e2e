// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files that a test writes and reads back: ROM files, stand-in scripts, logs.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace zendrix::testing {

// Writes `bytes` to `path`, making its folder; the test fails when it cannot.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A script that its owner may run.
inline void writeExecutable(const QString& path, const QString& text)
{
    writeFile(path, text.toUtf8());
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The file's bytes; empty when there is none.
inline QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace zendrix::testing
