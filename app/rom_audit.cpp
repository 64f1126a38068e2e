// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rom_audit.h"

#include "browse/file_list.h"
#include "browse/work_queue.h"
#include "handoff/mame_handoff.h"
#include "machines/machine_titles.h"
#include "machines/machine_verdicts.h"
#include "names/name_codec.h"

#include <QDir>

namespace zendrix {

// What the work queue finds of a folder's files: their stamps and machines, and what the cache
// or the verdicts already known say of them.
struct RomAudit::Survey
{
    QString folder;
    QByteArray key;
    CachedVerdicts known;
    QHash<QByteArray, FileStamp> stamps;
    QMultiHash<QByteArray, QByteArray> filesOf;
    // The machines to audit, each with the first row of its files, in the rows' order.
    QList<std::pair<qsizetype, QByteArray>> toAudit;
};

RomAudit::RomAudit(FileList* romFiles, WorkQueue* work, RequestStarter start, QString cacheFolder,
                   QObject* parent, std::chrono::milliseconds answerLimit,
                   std::chrono::milliseconds stopGrace)
    : QObject(parent), m_romFiles(romFiles), m_work(work),
      m_request(new AuditRequest(this, std::move(start), answerLimit, stopGrace)),
      m_cacheFolder(std::move(cacheFolder))
{
    connect(m_romFiles, &FileList::folderShown, this, &RomAudit::folderShown);
    connect(m_request, &AuditRequest::told, this, &RomAudit::told);
    connect(m_request, &AuditRequest::done, this, [this] {
        save();
        if (m_verdicts) {
            m_verdicts->setChecking(false);
            m_romFiles->setMachineVerdicts(m_verdicts);
            emit verdictsChanged();
        }
        emit done();
    });
}

bool RomAudit::isDone() const
{
    return !m_verdicts || !m_verdicts->isChecking();
}

void RomAudit::setRoute(const std::optional<AdapterRoute>& route)
{
    if (route == m_route)
        return;
    reset();
    m_route = route;
    survey();
}

void RomAudit::folderShown()
{
    if (m_romFiles->folder() != m_folder)
        reset();
    survey();
}

// What was found of the folder shown is saved, and the audit stops; no verdicts are shown.
void RomAudit::reset()
{
    save();
    m_request->stop();
    if (m_survey != 0)
        m_work->cancel(m_survey);
    m_survey = 0;
    m_folder.clear();
    m_key.clear();
    m_known.clear();
    m_stamps.clear();
    m_filesOf.clear();
    m_verdicts.reset();
    m_romFiles->setMachineVerdicts(nullptr);
}

void RomAudit::survey()
{
    if (!m_route)
        return;
    if (m_survey != 0)
        m_work->cancel(m_survey);
    const QString folder = m_romFiles->folder();
    m_folder = folder;
    // What is known of the folder shown serves a new look at it before the cache does.
    m_survey = m_work->post([this, route = *m_route, folder, contents = m_romFiles->contents(),
                             cacheFolder = m_cacheFolder, key = m_key,
                             known = m_known](const Cancellation& cancellation) {
        auto found = std::make_shared<Survey>();
        found->folder = folder;
        found->key = emulatorKey(route);
        const CachedVerdicts cached = !key.isEmpty() && key == found->key
                                          ? known
                                          : readAuditCache(cacheFolder, found->key, folder);
        const FolderStamps place(folder);
        QSet<QByteArray> listed;
        const NameList& names = contents->files;
        for (qsizetype row = 0; row < names.size(); ++row) {
            if (row % 1024 == 0 && cancellation.isRequested())
                return WorkQueue::Delivery();
            const QByteArray name = names.bytesAt(row).toByteArray();
            const QByteArray machine = machineOfRomFile(name);
            if (machine.isEmpty())
                continue;
            const std::optional<FileStamp> stamp = place.of(name);
            if (!stamp)
                continue;
            found->stamps.insert(name, *stamp);
            found->filesOf.insert(machine, name);
            const auto kept = cached.constFind(name);
            if (kept != cached.constEnd() && kept->stamp == *stamp)
                found->known.insert(name, *kept);
            else if (!listed.contains(machine)) {
                listed.insert(machine);
                found->toAudit.append({row, machine});
            }
        }
        return WorkQueue::Delivery([this, found] { surveyed(found); });
    });
}

void RomAudit::surveyed(const std::shared_ptr<Survey>& found)
{
    m_survey = 0;
    if (found->folder != m_romFiles->folder())
        return;
    const bool sameAudit = found->key == m_key && m_request->isAsking();
    if (found->key != m_key)
        m_request->stop();
    // Verdicts that came while the files were looked at still hold for the files unchanged.
    CachedVerdicts known = found->known;
    if (found->key == m_key)
        for (auto file = m_known.cbegin(); file != m_known.cend(); ++file)
            if (found->stamps.value(file.key()) == file->stamp)
                known.insert(file.key(), *file);
    m_key = found->key;
    m_known = std::move(known);
    m_stamps = found->stamps;
    m_filesOf = found->filesOf;
    if (m_key.isEmpty()) {
        m_verdicts.reset();
        m_romFiles->setMachineVerdicts(nullptr);
        return;
    }
    auto verdicts = std::make_shared<MachineVerdicts>(false);
    for (auto file = m_known.cbegin(); file != m_known.cend(); ++file)
        if (const auto kept = verdictOfText(machineOfRomFile(file.key()), file->verdict))
            verdicts->set(*kept);
    QList<QByteArray> onScreen;
    QList<QByteArray> others;
    const auto [first, last] = m_romFiles->rowsOnScreen();
    for (const auto& [row, machine] : std::as_const(found->toAudit)) {
        if (m_request->awaits(machine) || verdicts->holds(machine))
            continue;
        if (row >= first && row <= last && onScreen.size() < firstBatchLimit)
            onScreen.append(machine);
        else
            others.append(machine);
    }
    const bool asking = !onScreen.isEmpty() || !others.isEmpty();
    if (sameAudit && asking) {
        m_request->add(onScreen);
        m_request->add(others);
    } else if (asking) {
        m_request->ask(*m_route, m_folder, {onScreen, others});
    }
    verdicts->setChecking(m_request->isAsking());
    m_verdicts = verdicts;
    m_romFiles->setMachineVerdicts(m_verdicts);
    emit verdictsChanged();
    if (!m_verdicts->isChecking())
        emit done();
}

void RomAudit::told(const QList<MachineVerdict>& verdicts)
{
    if (!m_verdicts)
        return;
    for (const MachineVerdict& told : verdicts) {
        m_verdicts->set(told);
        // What the emulator could not tell is asked again on the next look.
        if (told.verdict == handoff::Verdict::NotChecked)
            continue;
        for (auto file = m_filesOf.constFind(told.machine);
             file != m_filesOf.cend() && file.key() == told.machine; ++file) {
            m_known.insert(*file, {m_stamps.value(*file), told.text});
            m_unsaved = true;
        }
    }
    m_romFiles->setMachineVerdicts(m_verdicts);
    emit verdictsChanged();
}

// Written on the work queue, which nothing waits for but the window's end, for a while.
void RomAudit::save()
{
    if (!m_unsaved || m_key.isEmpty())
        return;
    m_unsaved = false;
    // A promise dropped unkept, with a job the queue drops at its end, makes the future ready.
    auto written = std::make_shared<std::promise<void>>();
    m_kept = written->get_future().share();
    m_work->post([cacheFolder = m_cacheFolder, key = m_key, folder = m_folder, known = m_known,
                  written](const Cancellation&) {
        writeAuditCache(cacheFolder, key, folder, known);
        written->set_value();
        return WorkQueue::Delivery();
    });
}

void RomAudit::keep()
{
    save();
}

bool RomAudit::waitUntilKept(std::chrono::milliseconds limit) const
{
    return !m_kept.valid() || m_kept.wait_for(limit) == std::future_status::ready;
}

} // namespace zendrix
