// SPDX-License-Identifier: GPL-3.0-or-later
// How long zendrix-mame takes to start a game and end with it, with and without a pad: a
// stand-in emulator that lists Debian's settings and ends at once, started side by side by the
// adapter as installed, which looks for pads on this machine, by the test build told there is
// none (nothing looked for, SDL never loaded) and by the test build told there is one (a
// controller file written and removed). Prints figures and exits 0.

#include "timing.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using zendrix::bench::median;
using zendrix::bench::timed;
using zendrix::bench::Timing;

namespace {

constexpr int rounds = 31;

struct Way
{
    const char* name;
    QString adapter;
    // ZENDRIX_MAME_TEST_PADS; nothing for the adapter's own SDL.
    std::optional<QString> pads;
    std::vector<double> wall = {};
    std::vector<double> cpu = {};
};

} // namespace

int main()
{
    QTemporaryDir folder;
    const QString emulator = folder.filePath(u"mame"_s);
    QFile script(emulator);
    if (!script.open(QIODevice::WriteOnly))
        return 0;
    script.write("#!/bin/sh\n[ \"$1\" = -showconfig ] && exec /bin/cat '" ZENDRIX_SHOWCONFIG
                 "'\nexit 0\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    std::vector<Way> ways{
        {"no pad, as installed", QString::fromUtf8(ZENDRIX_MAME_ADAPTER), std::nullopt},
        {"no pad, SDL not asked", QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT), QString()},
        {"one pad, file written", QString::fromUtf8(ZENDRIX_MAME_TEST_VARIANT),
         u"0 030000005e0400008e02000047010000,Xbox 360,a:b0,back:b6,start:b7,"_s},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZENDRIX_MAME"_s, emulator);
    environment.insert(u"XDG_RUNTIME_DIR"_s, folder.path());
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"ZENDRIX_ROM_FOLDER"_s,
                                u"ZENDRIX_ROM_FILE"_s, u"ZENDRIX_MAME_TEST_PADS"_s})
        environment.remove(name);
    // Side by side, round after round, so that the machine's load falls on each alike.
    for (int round = 0; round < rounds; ++round) {
        for (Way& way : ways) {
            QProcessEnvironment given = environment;
            if (way.pads)
                given.insert(u"ZENDRIX_MAME_TEST_PADS"_s, *way.pads);
            const Timing timing = timed([&] {
                QProcess adapter;
                adapter.setProcessEnvironment(given);
                adapter.start(way.adapter, {u"pong"_s});
                adapter.waitForFinished(60'000);
            });
            way.wall.push_back(timing.wall);
            way.cpu.push_back(timing.cpu);
        }
    }
    std::printf("zendrix-mame pong, to its end, with a stand-in emulator; median of %d rounds\n",
                rounds);
    for (const Way& way : ways)
        std::printf("  %-22s wall %6.2f ms   CPU %6.2f ms\n", way.name, median(way.wall),
                    median(way.cpu));
    std::printf("ratio adapter-start-installed-to-none: %.2f\n",
                median(ways[0].wall) / median(ways[1].wall));
    return 0;
}
