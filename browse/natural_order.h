// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include "browse/work_queue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zendrix {

// The order a person expects for file and folder names, the same in every locale: letter case
// and accents do not separate names ("élan" sits with "Elan", "Öl" with "Ol", "ß" counts as "ss")
// and a run of digits counts as one number of any length, so "game2" comes before "Game10". Names
// that tie by that rule ("Game.zip" and "game.zip", "game02" and "game2") are ordered by their
// bytes, so the order is total and does not depend on the order the names were read in.

// The key that carries the order is in natural_key.h.

// Whether `left` comes before `right`, tie-break included.
bool naturallyBefore(QStringView left, QStringView right);

// The bytes of the name a number stands for; called from several threads at once.
using NameSource = std::function<QByteArrayView(std::uint32_t name)>;

// Puts numbers that stand for names in the natural order of their names, in place. Large
// folders are sorted on several threads, in groups that need little memory each, between which
// the sort stops once the cancellation is requested; then it returns false and the order is
// left unfinished.
bool naturalSort(std::span<std::uint32_t> names, const NameSource& bytesOf,
                 const Cancellation& cancellation = Cancellation::never());

// The natural order of names that come a few at a time, as a folder is being read: each name's
// key is made as it is added, on whichever thread adds it, so that once the last name is in only
// the sort itself is left. Names are known by their places, in the order they were added. Until
// the order is asked for, the keys take 24 bytes a name, and the sort as much again: for folders
// of some hundred thousand names, not a million. That memory is kept, once the order is given,
// for the names of the next order until the builder goes, so that a builder kept from one
// folder's reading to the next has the system give it no memory again.
class NaturalOrderBuilder
{
public:
    NaturalOrderBuilder();
    ~NaturalOrderBuilder();

    // Room for `names` names; what stays unused of it costs no memory.
    void reserve(std::size_t names);
    void add(QByteArrayView name);
    std::size_t size() const;
    // The places of the names added in natural order, `names` giving a name's bytes by its place
    // for names whose keys tie; the builder starts empty again, keeping the memory of the keys.
    std::vector<std::uint32_t> order(const NameSource& names);

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};

} // namespace zendrix
