// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace zendrix::testing {

// The option strings the front-end builds for its two worked examples: every control as the
// window opens, and every option group chosen.
inline QString initialStateSwitches()
{
    return QStringLiteral(
        "-notweak -noscanlines -nostretch -novsync -triplebuffer -nostereo -noym3812opl");
}

inline QString everyGroupChosenSwitches()
{
    return QStringLiteral("-tweak -noscanlines -nostretch -novsync -triplebuffer -soundcard 1 "
                          "-nostereo -sr 22050 -noym3812opl -640x480 -ror -flipx -depth 16");
}

// Every check box in its other state, silence, and the other choice of each group.
inline QString otherStatesSwitches()
{
    return QStringLiteral("-tweak -scanlines -stretch -vsync -notriplebuffer -soundcard 0 -Stereo "
                          "-sr 44100 -ym3812opl -1024x768 -rol -flipy -depth 8");
}

// The words of a command line, split at runs of spaces: the arguments that the front-end gives
// for a ROM name without spaces, and that a caller which splits names gave for any.
inline QStringList words(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// The adapter's core speaks std::string; the tests write their rows in Qt's strings.
inline std::vector<std::string> toStd(const QStringList& list)
{
    std::vector<std::string> result;
    for (const QString& item : list)
        result.push_back(item.toStdString());
    return result;
}

inline QStringList fromStd(const std::vector<std::string>& list)
{
    QStringList result;
    for (const std::string& item : list)
        result.append(QString::fromStdString(item));
    return result;
}

} // namespace zendrix::testing
