// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/audit_request.h"

#include "handoff/mame_handoff.h"

#include <QTimer>

#include <algorithm>

#include <string_view>

using namespace Qt::StringLiterals;

namespace zendrix {

namespace {

QString textOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Far longer than any verdict line: an answer that holds none this long is no audit's.
constexpr qsizetype longestLine = 64 * 1024;

// Whether a name can be put to the audit: one line, and no option of the emulator's.
bool takes(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('\n') &&
           !handoff::readsAsOption(std::string_view(name.constData(), std::size_t(name.size())));
}

} // namespace

AuditRequest::AuditRequest(QObject* parent, RequestStarter start,
                           std::chrono::milliseconds answerLimit,
                           std::chrono::milliseconds stopGrace)
    : QObject(parent), m_start(std::move(start)), m_answerLimit(answerLimit),
      m_stopGrace(stopGrace), m_silence(new QTimer(this))
{
    m_silence->setSingleShot(true);
    connect(m_silence, &QTimer::timeout, this, &AuditRequest::giveUp);
}

// The request under way is asked to end, and is collected once it has, after this object.
AuditRequest::~AuditRequest()
{
    stop();
}

bool AuditRequest::isAsking() const
{
    return m_request != nullptr;
}

void AuditRequest::ask(const AdapterRoute& route, const QString& romFolder,
                       const QList<QList<QByteArray>>& batches)
{
    stop();
    const auto named = [](const QList<QByteArray>& batch) {
        return std::ranges::any_of(batch, [](const QByteArray& name) { return takes(name); });
    };
    if (!std::ranges::any_of(batches, named))
        return;
    RequestStart request = requestThrough(route, handoff::auditOption);
    request.environment.append({QString::fromLatin1(handoff::romFolderVariable), romFolder});
    request.takesInput = true;
    RunningRequest* running = m_start(request, this).request;
    if (running == nullptr)
        return;
    m_request = running;
    connect(running, &RunningRequest::answered, this, &AuditRequest::read);
    connect(running, &RunningRequest::finished, this, &AuditRequest::finish);
    for (const QList<QByteArray>& batch : batches)
        writeBatch(batch);
}

bool AuditRequest::add(const QList<QByteArray>& names)
{
    if (m_request == nullptr || m_closing)
        return false;
    writeBatch(names);
    return true;
}

void AuditRequest::writeBatch(const QList<QByteArray>& names)
{
    QByteArray lines;
    for (const QByteArray& name : names) {
        if (!takes(name) || m_awaited.contains(name))
            continue;
        m_awaited.insert(name);
        lines += name + '\n';
    }
    if (lines.isEmpty())
        return;
    // An empty line ends the batch, which the audit then starts.
    m_request->write(lines + '\n');
    if (!m_silence->isActive())
        m_silence->start(m_answerLimit);
}

void AuditRequest::read(const QByteArray& bytes)
{
    m_pending += bytes;
    QList<MachineVerdict> verdicts;
    qsizetype start = 0;
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
        const std::string_view line(m_pending.constData() + start, std::size_t(end - start));
        start = end + 1;
        const std::optional<handoff::AuditLine> parsed = handoff::parseAuditLine(line);
        if (!parsed)
            continue;
        QByteArray name(parsed->name.data(), qsizetype(parsed->name.size()));
        if (m_awaited.remove(name))
            verdicts.append({std::move(name), parsed->verdict, textOf(parsed->text)});
    }
    m_pending.remove(0, start);
    if (m_pending.size() > longestLine) {
        giveUp();
        return;
    }
    if (verdicts.isEmpty())
        return;
    // The limit counts from the last verdict: a slow emulator that answers keeps its audit,
    // while an adapter that writes anything else and no verdict does not.
    m_silence->start(m_answerLimit);
    emit verdictsArrived(verdicts);
    if (m_awaited.isEmpty() && m_request != nullptr && !m_closing) {
        m_silence->stop();
        // Every name is told of: the end of its input ends the adapter.
        m_closing = true;
        m_request->closeInput();
        emit done();
    }
}

QList<MachineVerdict> AuditRequest::notChecked() const
{
    QList<MachineVerdict> verdicts;
    const QString text = textOf(handoff::verdictWord(handoff::Verdict::NotChecked)) + u": "_s +
                         textOf(handoff::didNotAnswerPhrase);
    for (const QByteArray& name : std::as_const(m_awaited))
        verdicts.append({name, handoff::Verdict::NotChecked, text});
    return verdicts;
}

// The names still awaited are "Not checked", and the request ends.
void AuditRequest::giveUp()
{
    const QList<MachineVerdict> verdicts = notChecked();
    const bool owed = m_request != nullptr && !m_closing;
    stop();
    if (!verdicts.isEmpty())
        emit verdictsArrived(verdicts);
    if (owed)
        emit done();
}

void AuditRequest::finish()
{
    RunningRequest* running = std::exchange(m_request, nullptr);
    if (running == nullptr)
        return;
    running->disconnect(this);
    running->deleteLater();
    const QList<MachineVerdict> verdicts = notChecked();
    const bool owed = !m_closing;
    m_silence->stop();
    m_pending.clear();
    m_awaited.clear();
    m_closing = false;
    if (!verdicts.isEmpty())
        emit verdictsArrived(verdicts);
    if (owed)
        emit done();
}

void AuditRequest::stop()
{
    m_silence->stop();
    RunningRequest* running = std::exchange(m_request, nullptr);
    m_pending.clear();
    m_awaited.clear();
    m_closing = false;
    if (running == nullptr)
        return;
    running->disconnect(this);
    // The adapter ends the emulator call under way, which is in a group of its own that a kill
    // of the adapter's would not reach, and then itself; it outlives this object, so that
    // neither a new request nor Exit kills it first or waits for it.
    running->end(m_stopGrace);
}

} // namespace zendrix
