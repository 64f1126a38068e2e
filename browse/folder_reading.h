// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the browser lists take from a folder, and the platform seam that reads it: the functions
// at the end of this file are the only code that differs by system, in one file per system
// (system_posix.cpp).

#include "browse/volumes.h"
#include "browse/work_queue.h"
#include "process/file_descriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace zendrix {

// The names of one kind of entry of a folder, packed for folders of a million entries: each
// name's bytes and a NUL, back to back in blocks that grow to a megabyte and are never moved
// (so that reading a large folder copies no name twice), and where each name starts in natural
// order (natural_order.h). About five bytes a name beyond its own; no text is made until a
// name is asked for.
class NameList
{
public:
    qsizetype size() const { return qsizetype(m_starts.size()); }
    bool isEmpty() const { return m_starts.empty(); }
    // The bytes of the name at `row` of the natural order.
    QByteArrayView bytesAt(qsizetype row) const;
    // The name at `row`, decoded losslessly (names/name_codec.h).
    QString nameAt(qsizetype row) const;
    // The row of the name with these bytes, or -1.
    qsizetype rowOf(QByteArrayView name) const;
    // The row of the name of the most characters, the first of equals; -1 when empty. Found as
    // the names are added, so that a list's width can be measured on it alone.
    qsizetype longestRow() const { return m_longestRow; }
    // The first row from `from` on (and then, with `wrap`, from the top) whose display form
    // (names/name_codec.h) starts with `text`, as QString::startsWith() compares them; -1 for
    // none. Quick at a million rows: the first characters of every name are kept for it, folded.
    qsizetype firstStartingWith(QStringView text, qsizetype from, bool wrap,
                                Qt::CaseSensitivity sensitivity) const;

    // For the reading: adds a name in any order, and returns where its bytes are kept, for good;
    // sortNaturally() puts the rows in order, false when it stopped at the cancellation's
    // request. Or arrange() does, given the order of the names as they were added (their rows
    // until then) and their prefixes for the search (m_prefixes) in that order.
    const char* append(const char* name, size_t length);
    bool sortNaturally(const Cancellation& cancellation = Cancellation::never());
    void arrange(std::vector<std::uint32_t> order, const std::vector<std::uint32_t>& prefixes);

private:
    // The last block keeps what it holds and no more.
    void trim();

    // A name's start: its block in the upper bits, where it begins in the block in the lower.
    static constexpr int offsetBits = 20;
    static constexpr std::size_t largestBlock = std::size_t(1) << offsetBits;
    const char* bytesFrom(std::uint32_t start) const
    {
        return m_blocks[start >> offsetBits].get() + (start & (largestBlock - 1));
    }

    // Held by malloc, so that the last block gives back what it does not hold without a copy.
    struct Free
    {
        void operator()(char* block) const { std::free(block); }
    };
    std::vector<std::unique_ptr<char[], Free>> m_blocks;
    std::size_t m_lastBlockSize = 0;
    std::size_t m_lastBlockUsed = 0;
    std::vector<std::uint32_t> m_starts;
    // The longest name: its characters, where it was added, then its row once in order.
    std::size_t m_longestLength = 0;
    std::size_t m_longestAdded = 0;
    qsizetype m_longestRow = -1;
    // For each row, the first four UTF-16 units of its display form case-folded, a byte each
    // (searchPrefix() in folder_reading.cpp): what a search looks at first.
    std::vector<std::uint32_t> m_prefixes;
};

// The visible entries of a folder, read once for every list that shows it. Folders are folders
// or links to one, files are regular files or links to one; hidden (dot) entries are left out,
// and so are sockets, devices, pipes and broken links.
struct FolderContents
{
    NameList folders;
    NameList files;
};

// The kinds of entry the lists show.
enum class EntryKind
{
    Folder,
    File,
};

// What one reading of a folder leaves for the next by the same reader: the memory of the names'
// keys and the buffers the entries were read into, so that the system need not give them again
// (and zero them) for every reading. Only a reading of several batches and of no more names than
// are keyed as they come (some hundred thousand) leaves them; any other reading, a small folder's
// included, frees what the one before left. Readings may share one from several threads; one
// reading at a time takes what is kept.
class ReadingMemory
{
public:
    ReadingMemory();
    ~ReadingMemory();
    ReadingMemory(const ReadingMemory&) = delete;
    ReadingMemory& operator=(const ReadingMemory&) = delete;

private:
    friend class FolderContentsBuilder;
    struct Room;

    // What is kept, for a reading, or null; what it leaves, or null to keep nothing.
    std::unique_ptr<Room> take();
    void keep(std::unique_ptr<Room> room);

    std::mutex m_mutex;
    std::unique_ptr<Room> m_kept;
};

// Collects the names of a folder as its reading finds them and puts them in natural order: what
// the reading code of each system hands its entries to. The reading reads a batch of entries at a
// time into a buffer of the builder's; from the second batch on, a thread of the builder's own
// sorts the batches out (`sortOut`, which hands each entry it keeps to add()) and makes the
// names' keys while the next batches are read, so that the reading thread does little besides
// asking the system, and only the sort itself follows the last batch. Everything stops with the
// cancellation. Given a reading memory, it starts from what the reading before left there, and
// leaves there what it used once it has finished.
class FolderContentsBuilder
{
public:
    using SortOut = std::function<void(QByteArrayView batch, FolderContentsBuilder& builder)>;

    FolderContentsBuilder(const Cancellation& cancellation, SortOut sortOut,
                          ReadingMemory* memory = nullptr);
    ~FolderContentsBuilder();
    FolderContentsBuilder(const FolderContentsBuilder&) = delete;
    FolderContentsBuilder& operator=(const FolderContentsBuilder&) = delete;

    // A buffer to read the next batch into; waits while every buffer holds a batch that is still
    // to be sorted out.
    std::span<char> buffer();
    // The buffer last given holds a batch of `size` bytes.
    void batchRead(std::size_t size);
    // The contents, in natural order, once every batch is sorted out; null when the cancellation
    // stopped it.
    std::shared_ptr<const FolderContents> finish();

    // For `sortOut`: an entry the lists show.
    void add(EntryKind kind, const char* name, std::size_t length);

private:
    class Sorter;

    void sortOutInline();
    bool sortLists();
    std::unique_ptr<char[]> newBuffer();

    const Cancellation& m_cancellation;
    SortOut m_sortOut;
    ReadingMemory* const m_memory;
    std::shared_ptr<FolderContents> m_contents;
    std::unique_ptr<ReadingMemory::Room> m_room;
    // Batches read before there is a thread that sorts them out, and the buffer being read into.
    std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> m_read;
    std::unique_ptr<char[]> m_reading;
    std::unique_ptr<Sorter> m_sorter;
};

struct FolderReading
{
    // Shared by the lists that show the folder; never null, empty when the folder was not read.
    std::shared_ptr<const FolderContents> contents = std::make_shared<const FolderContents>();
    // Empty when the folder was read; otherwise why it could not be, as the system words it.
    QString failure;
    // The machine's volumes, listed along with the folder, for the drive list that shows where
    // the folder is; empty when they were not listed.
    QList<Volume> volumes;
    // The folder's change time (nanoseconds since the epoch) as the reading began, for a watch
    // made after the reading to tell whether it changed since (watchFolder()); 0 when unknown.
    std::int64_t changedAt = 0;

    bool succeeded() const { return failure.isEmpty(); }
};

class FolderWatch;

// A folder as the lists show it: its clean absolute path and what was read from it.
struct ShownFolder
{
    QString path;
    FolderReading reading;
    // The watches made just before the reading, so that no change after it is missed: one for
    // each group that is to follow the folder (a watch has one follower); empty when none was.
    QList<std::shared_ptr<FolderWatch>> watches = {};
};

// How a folder is read: in batches of entries, stopping once the cancellation is requested (the
// reading is then empty). readFolder() below unless a test hands in its own.
using FolderSource = std::function<FolderReading(const QString& folder, const Cancellation&)>;

// `path` (made absolute and clean) or, when it cannot be read or no longer exists, the nearest
// folder above it that can be (at worst the root, read or not). With `path` "." that is where the
// browser groups start: the process's current folder.
ShownFolder readNearestReadable(const QString& path, const FolderSource& read,
                                const Cancellation& cancellation = Cancellation::never());

// `path` made absolute against the current folder and clean ("." and ".." and doubled
// separators resolved as text).
QString absoluteCleanPath(const QString& path);

// The folder that holds `path`; the root for the root.
QString parentFolder(const QString& path);

// ---- The platform seam ----

// Reads `folder` (a path decoded by names/name_codec.h, so its bytes are the folder's own) in
// one pass, a batch of entries at a time; stops between two batches once the cancellation is
// requested. With `memory`, uses what the reading before left there (ReadingMemory).
FolderReading readFolder(const QString& folder,
                         const Cancellation& cancellation = Cancellation::never(),
                         ReadingMemory* memory = nullptr);

// A watch over the entries of one folder: its descriptor becomes readable once an entry has
// been added, removed or renamed, or the folder itself removed, moved or unmounted;
// takeChanges() empties it. Made by watchFolder() on a reader's thread, since making it looks
// the folder up; the descriptor is the kernel's queue of what changed, so reading and closing it
// touch no disk, and the window's thread may do both. Changes made by other machines to a
// network share are not seen.
class FolderWatch
{
public:
    explicit FolderWatch(int descriptor) : m_descriptor(descriptor) {}

    int descriptor() const { return m_descriptor.get(); }
    // Empties the queue; true when what came may change what the lists show (changes of dot-files
    // alone do not).
    bool takeChanges();

private:
    process::FileDescriptor m_descriptor;
};

struct FolderWatching
{
    // Null when the folder cannot be watched; it is then followed no further.
    std::shared_ptr<FolderWatch> watch;
    // The folder changed, or may have, since it was read, or has gone.
    bool changedSinceRead = false;
};

// Watches `folder`, which a reading found at the change time `changedAt`
// (FolderReading::changedAt; 0 when unknown, taken as unchanged).
FolderWatching watchFolder(const QString& folder, std::int64_t changedAt);

// The process's current folder. Once it has been removed, the path it had.
QString currentFolderPath();

// The message the system gives for an error number, for telling the user why.
QString systemErrorText(int errorNumber);

// And machineVolumes() of volumes.h.

} // namespace zendrix
