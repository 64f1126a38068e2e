// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ROM names that hold options of today's emulator, which would have it write files, run a script
// or list its machines instead of playing, were their words given to it as options; and the
// folders in which a test sees whether anything of them was carried out.

#include "tests/support/folder_snapshot.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace zendrix::testing {

struct OptionInName
{
    const char* option;
    QString words;
};

// Each option with the value it takes, as a name would hold them. -autoboot_script runs x.lua of
// the current folder (homeAndFolder() writes one).
inline const QList<OptionInName> optionsInNames = {
    {"-wavwrite", QStringLiteral("-wavwrite victim")},
    {"-aviwrite", QStringLiteral("-aviwrite x.avi")},
    {"-snapname", QStringLiteral("-snapname x")},
    {"-createconfig", QStringLiteral("-createconfig")},
    {"-homepath", QStringLiteral("-homepath .")},
    {"-cfg_directory", QStringLiteral("-cfg_directory .")},
    {"-plugin", QStringLiteral("-plugin hiscore")},
    {"-autoboot_script", QStringLiteral("-skip_gameinfo -autoboot_script x.lua")},
    {"-listxml", QStringLiteral("-listxml")},
};

// Where the words stand in the name: its first words, between two others, or its last.
inline const QList<const char*> positionsInName = {"first", "later", "last"};

// The ROM name with `words` at `position` among the words of a game's name.
inline QString nameWith(const QString& words, const char* position)
{
    if (qstrcmp(position, "first") == 0)
        return words + QStringLiteral(" pong");
    if (qstrcmp(position, "later") == 0)
        return QStringLiteral("pong ") + words + QStringLiteral(" x");
    return QStringLiteral("pong ") + words;
}

// A home whose mame.ini has the emulator run without video and sound and end after two emulated
// seconds, so that a game that should not start ends all the same; a current folder that holds
// the file "victim" (20 bytes), a mame.ini edited by hand and x.lua, a script that would write
// "script-ran" beside itself; and an empty ROM folder. Everything lies under `root`.
struct HomeAndFolder
{
    QString home;
    QString current;
    QString roms;
};

inline std::optional<HomeAndFolder> homeAndFolder(const QTemporaryDir& root)
{
    const HomeAndFolder made{root.filePath(QStringLiteral("home")),
                             root.filePath(QStringLiteral("current")),
                             root.filePath(QStringLiteral("roms"))};
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    if (!QDir().mkpath(made.home + QStringLiteral("/.mame")) || !QDir().mkpath(made.current) ||
        !QDir().mkpath(made.roms) ||
        !write(made.home + QStringLiteral("/.mame/mame.ini"),
               "video none\nsound none\nseconds_to_run 2\n") ||
        !write(made.current + QStringLiteral("/victim"), "12345678901234567890") ||
        !write(made.current + QStringLiteral("/mame.ini"), "# edited by hand\n") ||
        !write(made.current + QStringLiteral("/x.lua"),
               "local f = io.open(\"script-ran\", \"w\")\nf:write(\"ran\")\nf:close()\n"))
        return std::nullopt;
    return made;
}

} // namespace zendrix::testing
