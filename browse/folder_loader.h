// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "browse/folder_reading.h"

#include <QObject>

#include <functional>
#include <memory>

namespace zendrix {

// Reads a folder in one pass; readFolder() unless a test hands in its own.
using FolderReader = std::function<FolderReading(const QString& folder)>;

// Reads folders off the window's thread, so that a folder of a million entries or a share that
// stops answering never holds the window up: it repaints, its menus open and it closes while
// the read goes on. Each read runs on a thread of its own, which nothing waits for, not even the
// program's exit. A later load() replaces the one under way: the earlier read's result is
// dropped when it comes. loaded() is emitted on the loader's thread.
class FolderLoader : public QObject
{
    Q_OBJECT

public:
    explicit FolderLoader(QObject* parent = nullptr);
    ~FolderLoader() override;

    void setReader(FolderReader reader);

    // Starts reading `folder` (a clean absolute path).
    void load(const QString& folder);
    // Whether a load has yet to emit loaded().
    bool isLoading() const { return m_loading; }

signals:
    void loaded(const ShownFolder& folder);

private:
    struct Mailbox;

    void deliver(quint64 load, const ShownFolder& folder);

    FolderReader m_reader;
    std::shared_ptr<Mailbox> m_mailbox;
    quint64 m_latest = 0;
    bool m_loading = false;
};

} // namespace zendrix
