// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The option controls' fixed tables, written out by hand once for every test: the drop-down
// boxes' items in their order with the switch each gives, the check boxes' switches and the
// messages that toggling a check box shows. They are the expected values, so they are never
// taken from the program's own tables.

#include <QByteArrayAlgorithms>
#include <QList>
#include <QString>
#include <QStringList>

namespace zendrix::testing {

struct DropDownItem
{
    QString text;       // as the list shows it
    QString switchText; // what picking it puts into its switch slot
};

struct DropDownBox
{
    const char* name;
    bool editable; // a combo box one can type into; otherwise a list to pick from
    QList<DropDownItem> items;

    QStringList itemTexts() const
    {
        QStringList texts;
        for (const DropDownItem& item : items)
            texts << item.text;
        return texts;
    }
};

inline const QList<DropDownBox> dropDownBoxes = {
    {"Soundcard",
     false,
     {{QStringLiteral("0 Silence"), QStringLiteral("-soundcard 0 ")},
      {QStringLiteral("1 SoundBlaster"), QStringLiteral("-soundcard 1 ")},
      {QStringLiteral("3 Pro Audio Spectrum"), QStringLiteral("-soundcard 3 ")},
      {QStringLiteral("4 Ultrasound Max (CS4231 Codec)"), QStringLiteral("-soundcard 4 ")},
      {QStringLiteral("5 Ultrasound"), QStringLiteral("-soundcard 5 ")},
      {QStringLiteral("6 Windows Sound System"), QStringLiteral("-soundcard 6 ")},
      {QStringLiteral("7 Esoniq Soundscape"), QStringLiteral("-soundcard 7 ")}}},
    {"screenmode",
     true,
     {{QStringLiteral("320 x 200"), QStringLiteral("-320x200 ")},
      {QStringLiteral("320 x 240"), QStringLiteral("-320x240 ")},
      {QStringLiteral("400 x 300"), QStringLiteral("-400x300 ")},
      {QStringLiteral("640 x 400"), QStringLiteral("-640x400 ")},
      {QStringLiteral("640 x 480"), QStringLiteral("-640x480 ")},
      {QStringLiteral("800 x 600"), QStringLiteral("-800x600 ")},
      {QStringLiteral("1024 x 768"), QStringLiteral("-1024x768 ")}}},
    {"Monitor",
     true,
     {{QStringLiteral("Standard PC Monitor"), QStringLiteral("-monitor standard ")},
      {QStringLiteral("PAL Monitor"), QStringLiteral("-monitor pal ")},
      {QStringLiteral("NTSC Monitor"), QStringLiteral("-monitor ntsc ")},
      {QStringLiteral("Arcade Monitor"), QStringLiteral("-monitor arcade ")}}},
    {"samplerate",
     true,
     {{QStringLiteral("8000"), QStringLiteral("-sr 8000 ")},
      {QStringLiteral("11025"), QStringLiteral("-sr 11025 ")},
      {QStringLiteral("22050"), QStringLiteral("-sr 22050 ")},
      {QStringLiteral("44100"), QStringLiteral("-sr 44100 ")}}},
};

struct CheckBoxSwitches
{
    const char* name;
    QString checkedSwitch;   // state 1
    QString uncheckedSwitch; // state 0
};

inline const QList<CheckBoxSwitches> checkBoxSwitches = {
    {"Tweak", QStringLiteral("-tweak "), QStringLiteral("-notweak ")},
    {"stretch", QStringLiteral("-stretch "), QStringLiteral("-nostretch ")},
    {"scanlines", QStringLiteral("-scanlines "), QStringLiteral("-noscanlines ")},
    {"vsync", QStringLiteral("-vsync "), QStringLiteral("-novsync ")},
    {"tripple", QStringLiteral("-triplebuffer "), QStringLiteral("-notriplebuffer ")},
    {"audiotype", QStringLiteral("-Stereo "), QStringLiteral("-nostereo ")},
    {"fmsound", QStringLiteral("-ym3812opl "), QStringLiteral("-noym3812opl ")},
};

// The check boxes that announce their new state, and what they show; the others show nothing.
struct CheckBoxMessages
{
    const char* name;
    QString nowChecked;
    QString nowUnchecked;
};

inline const QList<CheckBoxMessages> checkBoxMessages = {
    {"Tweak", QStringLiteral("-tweak"), QStringLiteral("-notweak")},
    {"stretch", QStringLiteral("-stretch"), QStringLiteral("-nostretch")},
    {"scanlines", QStringLiteral("-scanlines"), QStringLiteral("-noscanlines")},
    {"vsync", QStringLiteral("-vsync"), QStringLiteral("-novsync")},
    {"tripple", QStringLiteral("-triplebuffer"), QStringLiteral("-notriplebuffer")},
};

// The row of that name in one of the tables above; every test names a row that is there.
template <typename Row> const Row& rowNamed(const QList<Row>& table, const char* name)
{
    for (const Row& row : table) {
        if (qstrcmp(row.name, name) == 0)
            return row;
    }
    qFatal("no row %s in the table", name);
}

} // namespace zendrix::testing
