// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "machines/adapter_request.h"
#include "machines/machine_verdicts.h"

#include "handoff/mame_handoff.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <utility>

class QTimer;

namespace zendrix {

// How long the audit may give no verdict while names wait for theirs.
inline constexpr std::chrono::milliseconds auditAnswerLimit = std::chrono::seconds(30);

// How long the window's end waits for the verdicts found to be written to the cache: a disk that
// holds the write longer loses them rather than holding Exit.
inline constexpr std::chrono::milliseconds auditKeepLimit = std::chrono::milliseconds(100);

// How long an adapter asked to stop may take to end its emulator call before it is killed: the
// one home of that grace, which the window takes from its platform services.
inline constexpr std::chrono::milliseconds auditStopGrace = std::chrono::seconds(5);

// Asks an adapter in the background which machines of a ROM folder will play (`zendrix-mame
// --audit`, handoff/mame_handoff.h), one request at a time, through `start`, the request seam of
// the platform services. The adapter runs in a process group of its own, and each emulator call
// in another. It is stopped by a new request, by stop() and when this object goes: asked to end
// (RunningRequest::end()), it ends the emulator call under way and then itself, and is killed
// with its group if it is still there `stopGrace` later; it is collected once it has ended,
// whether this object is still there or not, and nothing waits for it. Each
// batch is one audit batch, checked in order, one emulator call at a time: a first small one for
// the rows on screen, then the rest, which the adapter puts into as few calls as the command line
// holds. When no verdict has come for `answerLimit` while names wait (counted from the last
// one, so that a slow audit that answers is never ended), the request is ended and every name it
// still owes is "Not checked: the emulator did not answer"; so are those it owes when it ends by
// itself.
class AuditRequest : public QObject
{
    Q_OBJECT

public:
    // The limits are the caller's: the window's are its platform services'.
    AuditRequest(QObject* parent, RequestStarter start, std::chrono::milliseconds answerLimit,
                 std::chrono::milliseconds stopGrace);
    ~AuditRequest() override;

    // Starts auditing the batches of machine names for the ROM folder `romFolder` through the
    // route's adapter; a request under way is stopped first. A name that holds a newline, which
    // the audit cannot be given, or that reads as an option is passed over.
    void ask(const AdapterRoute& route, const QString& romFolder,
             const QList<QList<QByteArray>>& batches);
    // One more batch for the request under way, its names that are not awaited already; false
    // when none is under way or it no longer takes any (it has told of every name).
    bool add(const QList<QByteArray>& names);
    // Stops the request under way, if any; it then says nothing more.
    void stop();
    // Whether a request is under way.
    bool isAsking() const;
    // Whether the request under way still owes a verdict of `machine`.
    bool awaits(const QByteArray& machine) const { return m_awaited.contains(machine); }

signals:
    // Verdicts, as they come.
    void verdictsArrived(const QList<zendrix::MachineVerdict>& verdicts);
    // The request under way has told of every name, or has ended.
    void done();

private:
    void read(const QByteArray& bytes);
    void writeBatch(const QList<QByteArray>& names);
    QList<MachineVerdict> notChecked() const;
    void giveUp();
    void finish();

    RequestStarter m_start;
    std::chrono::milliseconds m_answerLimit;
    std::chrono::milliseconds m_stopGrace;
    QTimer* m_silence;
    RunningRequest* m_request = nullptr;
    QByteArray m_pending;
    QSet<QByteArray> m_awaited;
    bool m_closing = false;
};

} // namespace zendrix
