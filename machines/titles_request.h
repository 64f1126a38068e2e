// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "machines/adapter_request.h"
#include "machines/machine_titles.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace zendrix {

// Asks an adapter in the background for the machines its emulator knows and their titles
// (`zendrix-mame --titles`, handoff/mame_handoff.h), one request at a time, through `start`, the
// request seam of the platform services (PlatformServices::startRequest). The adapter runs in a
// process group of its own, with the emulator it starts, and is stopped with it: by a new
// request, by stop() and when this object goes, which collects it. No request is given a time
// limit; one that fails, writes more than handoff::titlesAnswerLimit or never ends simply never
// answers.
class TitlesRequest : public QObject
{
    Q_OBJECT

public:
    explicit TitlesRequest(QObject* parent = nullptr, RequestStarter start = startRequest);
    ~TitlesRequest() override;

    // Starts asking the route's adapter; a request still under way is stopped first.
    void ask(const AdapterRoute& route);
    // Stops the request under way, if any; it then never answers.
    void stop();
    // Whether a request is under way.
    bool isAsking() const;

signals:
    // A request ended well with at least one machine.
    void answered(std::shared_ptr<const MachineTitles> titles);

private:
    void finish(bool succeeded);

    RequestStarter m_start;
    RunningRequest* m_request = nullptr;
    QByteArray m_answer;
};

} // namespace zendrix
