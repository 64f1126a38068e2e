// SPDX-License-Identifier: GPL-3.0-or-later
#include "machines/titles_request.h"

#include "handoff/mame_handoff.h"

namespace zendrix {

TitlesRequest::TitlesRequest(QObject* parent, RequestStarter start)
    : QObject(parent), m_start(std::move(start))
{}

// The requests stopped are children of this object, killed but perhaps not yet collected: they
// are collected as they go with it, so that none is left behind, not even as a zombie.
TitlesRequest::~TitlesRequest()
{
    stop();
}

bool TitlesRequest::isAsking() const
{
    return m_request != nullptr;
}

void TitlesRequest::ask(const AdapterRoute& route)
{
    stop();
    RunningRequest* running = m_start(requestThrough(route, handoff::titlesOption), this).request;
    if (running == nullptr)
        return;
    m_request = running;
    connect(running, &RunningRequest::answered, this, [this](const QByteArray& bytes) {
        m_answer += bytes;
        if (std::size_t(m_answer.size()) > handoff::titlesAnswerLimit)
            stop();
    });
    connect(running, &RunningRequest::finished, this, &TitlesRequest::finish);
}

void TitlesRequest::finish(bool succeeded)
{
    RunningRequest* running = std::exchange(m_request, nullptr);
    if (running == nullptr)
        return;
    running->deleteLater();
    const QByteArray answer = std::exchange(m_answer, {});
    if (!succeeded)
        return;
    auto titles = std::make_shared<const MachineTitles>(MachineTitles::fromListing(answer));
    if (!titles->isEmpty())
        emit answered(std::move(titles));
}

void TitlesRequest::stop()
{
    RunningRequest* running = std::exchange(m_request, nullptr);
    m_answer.clear();
    if (running == nullptr)
        return;
    running->disconnect(this);
    // Collected, and deleted, as soon as it has ended, without waiting here.
    running->stop();
}

} // namespace zendrix
