// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rom_audit.h"

#include "browse/file_list.h"
#include "browse/work_queue.h"
#include "handoff/mame_handoff.h"
#include "machines/machine_titles.h"
#include "machines/machine_verdicts.h"
#include "names/name_codec.h"

#include <QDir>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace zendrix {

// What the work queue found of a folder's files, row by row of the list's contents: their
// stamps, what the cache said of each, and the files of each machine to audit.
struct RomAudit::Files
{
    std::shared_ptr<const FolderContents> contents;
    // The cache's files (or those of the look before, of the same emulator).
    std::shared_ptr<const KeptVerdicts> kept;
    // A row's stamp; a size of -1 for a file that runs no machine or cannot be looked at.
    std::vector<FileStamp> stamps;
    // A row's kept file in `kept` when it still holds for the file, else -1.
    std::vector<qint32> keptAt;
    // The rows of each machine audited.
    QMultiHash<QByteArray, qsizetype> rowsOf;
};

// What one look at a folder found, for the window's thread.
struct RomAudit::FolderLook
{
    QString folder;
    QByteArray key;
    std::shared_ptr<Files> files = std::make_shared<Files>();
    // The verdicts told before the look that still hold.
    CachedVerdicts told;
    // Every verdict known, by machine.
    std::shared_ptr<MachineVerdicts> verdicts = std::make_shared<MachineVerdicts>(false);
    // The machines to audit, each with the first row of its files, in the rows' order.
    QList<std::pair<qsizetype, QByteArray>> toAudit;
};

namespace {

// Looks at the files of `names` that run a machine, in parts side by side, each on a thread with
// a reading of its own (a stat a file is most of a cached open): leaves a row's machine and
// stamp, or no machine for a file that runs none or cannot be looked at. False when the
// cancellation stopped it.
bool stampFiles(const NameList& names, const QString& folder, const StampSource& readStamps,
                const Cancellation& cancellation, std::vector<QByteArray>& machines,
                std::vector<FileStamp>& stamps)
{
    // A part of fewer files would save less than its thread's start costs.
    constexpr qsizetype fewestAPart = 512;
    // The cores this process may run on, not the machine's.
    const qsizetype cores = std::max(1, QThread::idealThreadCount());
    const qsizetype parts =
        std::clamp<qsizetype>(names.size() / fewestAPart, 1, std::min<qsizetype>(4, cores));
    std::atomic<bool> stopped = false;
    const auto stampPart = [&](qsizetype part) {
        const StampReading stampOf = readStamps(folder);
        const qsizetype end = names.size() * (part + 1) / parts;
        for (qsizetype row = names.size() * part / parts; row < end; ++row) {
            if (row % 256 == 0 && cancellation.isRequested()) {
                stopped = true;
                return;
            }
            const QByteArrayView name = names.bytesAt(row);
            QByteArray machine = machineOfRomFile(name);
            if (machine.isEmpty())
                continue;
            const std::optional<FileStamp> stamp = stampOf(name);
            if (!stamp)
                continue;
            machines[std::size_t(row)] = std::move(machine);
            stamps[std::size_t(row)] = *stamp;
        }
    };
    std::vector<std::thread> helpers;
    for (qsizetype part = 1; part < parts; ++part)
        helpers.emplace_back(stampPart, part);
    stampPart(0);
    for (std::thread& helper : helpers)
        helper.join();
    return !stopped;
}

} // namespace

RomAudit::RomAudit(FileList* romFiles, WorkQueue* work, RequestStarter start, QString cacheFolder,
                   QObject* parent, std::chrono::milliseconds answerLimit,
                   std::chrono::milliseconds stopGrace, StampSource stamps)
    : QObject(parent), m_romFiles(romFiles), m_work(work),
      m_request(new AuditRequest(this, std::move(start), answerLimit, stopGrace)),
      m_cacheFolder(std::move(cacheFolder)), m_stamps(std::move(stamps))
{
    connect(m_romFiles, &FileList::folderShown, this, &RomAudit::folderShown);
    connect(m_request, &AuditRequest::verdictsArrived, this, &RomAudit::showVerdicts);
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

// True as well while no verdicts are held, as without a route or until the first look at a folder
// comes back.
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
    lookAtFolder();
}

void RomAudit::folderShown()
{
    if (m_romFiles->folder() != m_folder)
        reset();
    lookAtFolder();
}

// What was found of the folder shown is saved, and the audit stops; no verdicts are shown.
void RomAudit::reset()
{
    save();
    m_request->stop();
    if (m_look != 0)
        m_work->cancel(m_look);
    m_look = 0;
    m_folder.clear();
    m_key.clear();
    m_files.reset();
    m_told.clear();
    m_toldSince.clear();
    m_verdicts.reset();
    m_romFiles->setMachineVerdicts(nullptr);
}

void RomAudit::lookAtFolder()
{
    if (!m_route)
        return;
    if (m_look != 0)
        m_work->cancel(m_look);
    const QString folder = m_romFiles->folder();
    m_folder = folder;
    m_toldSince.clear();
    // What is known of the folder shown serves a new look at it before the cache does.
    m_look = m_work->post([this, route = *m_route, folder, contents = m_romFiles->contents(),
                           cacheFolder = m_cacheFolder, readStamps = m_stamps, key = m_key,
                           kept = m_files ? m_files->kept : nullptr,
                           told = m_told](const Cancellation& cancellation) {
        auto found = std::make_shared<FolderLook>();
        found->folder = folder;
        found->key = emulatorKey(route);
        Files& files = *found->files;
        files.contents = contents;
        const bool reuse = !key.isEmpty() && key == found->key && kept;
        // The cache is read while the files are looked at.
        std::future<KeptVerdicts> reading;
        if (!reuse)
            reading =
                std::async(std::launch::async, readKeptVerdicts, cacheFolder, found->key, folder);
        const NameList& names = contents->files;
        std::vector<QByteArray> machines(std::size_t(names.size()));
        files.stamps.assign(std::size_t(names.size()), FileStamp{});
        files.keptAt.assign(std::size_t(names.size()), -1);
        const bool stamped =
            stampFiles(names, folder, readStamps, cancellation, machines, files.stamps);
        files.kept = reuse ? kept : std::make_shared<const KeptVerdicts>(reading.get());
        if (!stamped)
            return WorkQueue::Delivery();
        KeptFileFinder finder(*files.kept);
        QSet<QByteArray> listed;
        for (qsizetype row = 0; row < names.size(); ++row) {
            const QByteArray& machine = machines[std::size_t(row)];
            if (machine.isEmpty())
                continue;
            const FileStamp& stamp = files.stamps[std::size_t(row)];
            const QByteArrayView name = names.bytesAt(row);
            const QByteArray byName = QByteArray::fromRawData(name.data(), name.size());
            const auto toldOf = told.isEmpty() ? told.cend() : told.constFind(byName);
            if (toldOf != told.cend() && toldOf->stamp == stamp) {
                found->told.insert(name.toByteArray(), *toldOf);
                found->verdicts->setKept(machine, toldOf->verdict);
            } else if (const qsizetype at = finder.find(name);
                       at >= 0 && files.kept->file(at).stamp == stamp &&
                       found->verdicts->setKept(machine,
                                                files.kept->verdictOf(files.kept->file(at)))) {
                files.keptAt[std::size_t(row)] = qint32(at);
            } else if (!listed.contains(machine)) {
                listed.insert(machine);
                found->toAudit.append({row, machine});
            }
        }
        // The files of the machines to audit, all of them, so that a verdict holds for each.
        for (qsizetype row = 0; !listed.isEmpty() && row < names.size(); ++row)
            if (listed.contains(machines[std::size_t(row)]))
                files.rowsOf.insert(machines[std::size_t(row)], row);
        return WorkQueue::Delivery([this, found] { showFolderLook(found); });
    });
}

void RomAudit::showFolderLook(const std::shared_ptr<FolderLook>& found)
{
    m_look = 0;
    if (found->folder != m_romFiles->folder())
        return;
    const bool sameAudit = found->key == m_key && m_request->isAsking();
    if (found->key != m_key)
        m_request->stop();
    const std::shared_ptr<MachineVerdicts> verdicts = found->verdicts;
    CachedVerdicts told = found->told;
    // Verdicts that came while the files were looked at still hold for the files unchanged.
    if (found->key == m_key && !m_toldSince.isEmpty()) {
        const NameList& names = found->files->contents->files;
        QHash<QByteArrayView, qsizetype> rowOf;
        for (qsizetype row = 0; row < names.size(); ++row)
            if (found->files->stamps[std::size_t(row)].size >= 0)
                rowOf.insert(names.bytesAt(row), row);
        for (const QByteArray& name : std::as_const(m_toldSince)) {
            const auto file = m_told.constFind(name);
            const auto row = rowOf.constFind(name);
            if (file != m_told.cend() && row != rowOf.cend() &&
                found->files->stamps[std::size_t(*row)] == file->stamp) {
                told.insert(name, *file);
                verdicts->setKept(machineOfRomFile(name), file->verdict);
            }
        }
    }
    m_toldSince.clear();
    m_key = found->key;
    m_files = found->files;
    m_told = std::move(told);
    if (m_key.isEmpty()) {
        m_verdicts.reset();
        m_romFiles->setMachineVerdicts(nullptr);
        return;
    }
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

void RomAudit::showVerdicts(const QList<MachineVerdict>& verdicts)
{
    if (!m_verdicts)
        return;
    for (const MachineVerdict& told : verdicts) {
        m_verdicts->set(told);
        // What the emulator could not tell is asked again on the next look.
        if (told.verdict == handoff::Verdict::NotChecked || !m_files)
            continue;
        for (auto row = m_files->rowsOf.constFind(told.machine);
             row != m_files->rowsOf.cend() && row.key() == told.machine; ++row) {
            const QByteArray name = m_files->contents->files.bytesAt(*row).toByteArray();
            m_told.insert(name, {m_files->stamps[std::size_t(*row)], told.text});
            m_toldSince.append(name);
            m_unsaved = true;
        }
    }
    m_romFiles->setMachineVerdicts(m_verdicts);
    emit verdictsChanged();
}

// Written on the work queue, which nothing waits for but the window's end, for a while: the files
// in the list's order, each with the verdict told of it, else the one the cache kept.
void RomAudit::save()
{
    if (!m_unsaved || m_key.isEmpty() || !m_files)
        return;
    m_unsaved = false;
    // A promise dropped unkept, with a job the queue drops at its end, makes the future ready.
    auto written = std::make_shared<std::promise<void>>();
    m_kept = written->get_future().share();
    m_work->post([cacheFolder = m_cacheFolder, key = m_key, folder = m_folder, files = m_files,
                  told = m_told, written](const Cancellation&) {
        const NameList& names = files->contents->files;
        QList<CachedFile> kept;
        for (qsizetype row = 0; row < names.size(); ++row) {
            if (files->stamps[std::size_t(row)].size < 0)
                continue;
            const QByteArrayView name = names.bytesAt(row);
            const auto toldOf = told.constFind(QByteArray::fromRawData(name.data(), name.size()));
            const qint32 at = files->keptAt[std::size_t(row)];
            if (toldOf != told.cend())
                kept.append({name.toByteArray(), *toldOf});
            else if (at >= 0)
                kept.append(
                    {name.toByteArray(),
                     {files->kept->file(at).stamp, files->kept->verdictOf(files->kept->file(at))}});
        }
        writeAuditCache(cacheFolder, key, folder, kept);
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
