// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window's option controls give as it opens, written out once for every test.

#include "launch/control_readings.h"

#include <QString>
#include <QTest>

namespace zendrix::testing {

// The option string of the window as it opens: the seven check boxes' switches only.
inline const QString initialOptions =
    QStringLiteral("-notweak -noscanlines -nostretch -novsync -triplebuffer -nostereo "
                   "-noym3812opl ");

// The readings of the window as it opens, with no file selected and no folder read (the window
// reads the folders its file lists show).
inline ControlReadings openingReadings()
{
    ControlReadings readings;
    readings.screenmode = QStringLiteral("[Please select one]");
    readings.monitor = QStringLiteral("Select Type");
    readings.samplerate = QStringLiteral("[Select]");
    readings.tripple = 1;
    return readings;
}

} // namespace zendrix::testing

namespace zendrix {

// Lets QCOMPARE show two readings that differ, field by field.
inline char* toString(const ControlReadings& readings)
{
    using namespace Qt::StringLiterals;
    const auto text = [](const QString& value) {
        return u'"' + value + u'"';
    };
    const auto flag = [](bool value) {
        return QString::number(value ? 1 : 0);
    };
    const QStringList fields{
        u"executableName="_s + text(readings.executableName),
        u"romFileName="_s + text(readings.romFileName),
        u"emulatorFolder="_s + text(readings.emulatorFolder),
        u"romFolder="_s + text(readings.romFolder),
        u"soundcard="_s + text(readings.soundcard),
        u"screenmode="_s + text(readings.screenmode),
        u"monitor="_s + text(readings.monitor),
        u"samplerate="_s + text(readings.samplerate),
        u"tweak="_s + QString::number(readings.tweak),
        u"stretch="_s + QString::number(readings.stretch),
        u"scanlines="_s + QString::number(readings.scanlines),
        u"vsync="_s + QString::number(readings.vsync),
        u"tripple="_s + QString::number(readings.tripple),
        u"audiotype="_s + QString::number(readings.audiotype),
        u"fmsound="_s + QString::number(readings.fmsound),
        u"clockwise="_s + flag(readings.clockwise),
        u"anticlock="_s + flag(readings.anticlock),
        u"norot="_s + flag(readings.norot),
        u"flipx="_s + flag(readings.flipx),
        u"flipy="_s + flag(readings.flipy),
        u"noflip="_s + flag(readings.noflip),
        u"depth="_s + flag(readings.depth),
        u"depthb="_s + flag(readings.depthb),
        u"autodep="_s + flag(readings.autodep),
    };
    return QTest::toString(fields.join(u", "));
}

} // namespace zendrix
