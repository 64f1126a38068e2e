// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real folder shown through a FUSE file system that holds a call (a folder's read, a stat, an
// open) until the test lets it go, as a share that stops answering would (held_fs.cpp).

#include "tests/support/deadline.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace zendrix::testing {

class HeldFileSystem
{
public:
    // Mounts `source` at `mountPoint`, a folder, with the helper at `helper` (empty where the
    // build has none). Where there is no FUSE, notice() says why; where the mount fails,
    // failure() does.
    HeldFileSystem(const QString& helper, const QString& source, const QString& mountPoint)
    {
        if (helper.isEmpty()) {
            m_notice = QStringLiteral("the tests were built without libfuse3");
            return;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            m_notice = QStringLiteral("there is no /dev/fuse here");
            return;
        }
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helper.start(helper, {source, mountPoint});
        if (!waitFor(QStringLiteral("mounted")))
            m_failure = QStringLiteral("held_fs did not mount %1").arg(mountPoint);
    }

    // Lets every call go and unmounts, waiting for the helper to end.
    ~HeldFileSystem()
    {
        if (m_helper.state() == QProcess::NotRunning)
            return;
        m_helper.closeWriteChannel();
        if (!m_helper.waitForFinished(deadlineMs))
            m_helper.kill();
        m_helper.waitForFinished(deadlineMs);
    }

    HeldFileSystem(const HeldFileSystem&) = delete;
    HeldFileSystem& operator=(const HeldFileSystem&) = delete;

    bool isMounted() const { return m_notice.isEmpty() && m_failure.isEmpty(); }
    // Why there is no FUSE, for a skip.
    QString notice() const { return m_notice; }
    // Why the mount failed where there is FUSE, for a failure.
    QString failure() const { return m_failure; }

    // Calls of `operation` (getattr, opendir, readdir, open, access) on `path` (inside the
    // mount: "/roms") wait from now on; false when the helper did not confirm in time.
    bool hold(const QString& operation, const QString& path)
    {
        return command(QStringLiteral("hold"), operation, path) &&
               waitFor(QStringLiteral("holding %1 %2").arg(operation, path));
    }
    bool release(const QString& operation, const QString& path)
    {
        return command(QStringLiteral("release"), operation, path) &&
               waitFor(QStringLiteral("released %1 %2").arg(operation, path));
    }
    // Whether a call of `operation` on `path` waits (or has waited), within the deadline; each
    // call that was held answers one wait.
    bool waitUntilHeld(const QString& operation, const QString& path)
    {
        return waitFor(QStringLiteral("held %1 %2").arg(operation, path));
    }

    // Whether a call of `operation` on `path` has waited, by what the helper has said so far:
    // no wait, for a test that keeps the window's events going until it has.
    bool hasHeld(const QString& operation, const QString& path)
    {
        while (m_helper.canReadLine())
            m_said.append(QString::fromUtf8(m_helper.readLine()).trimmed());
        return m_said.removeOne(QStringLiteral("held %1 %2").arg(operation, path));
    }

    // The helper's process id, which no other child of the test's shares.
    qint64 helperId() const { return m_helper.processId(); }

private:
    bool command(const QString& verb, const QString& operation, const QString& path)
    {
        if (!isMounted())
            return false;
        m_helper.write(QStringLiteral("%1 %2 %3\n").arg(verb, operation, path).toUtf8());
        return m_helper.waitForBytesWritten(deadlineMs);
    }

    // Whether the helper has said `line`, within the deadline.
    bool waitFor(const QString& line)
    {
        const QDeadlineTimer deadline(deadlineMs);
        for (;;) {
            while (m_helper.canReadLine())
                m_said.append(QString::fromUtf8(m_helper.readLine()).trimmed());
            if (m_said.removeOne(line))
                return true;
            if (deadline.hasExpired() || m_helper.state() == QProcess::NotRunning)
                return false;
            m_helper.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
    }

    QProcess m_helper;
    QStringList m_said;
    QString m_notice;
    QString m_failure;
};

} // namespace zendrix::testing
