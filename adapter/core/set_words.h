// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the adapter says of a ROM set, written once for the failure report (failure_report.h)
// and for the audit's verdicts (verify_reading.h), so that a set reads the same in the failure
// window and in the front-end's file list. Phrases begin in lower case, to follow a verdict's
// word; capitalised() makes a sentence of one.

#include "handoff/mame_handoff.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zendrix::adapter {

// "pacman.zip in /home/pat/roms", as a person names a file that lies somewhere; a path without a
// folder stays as it is.
std::string fileInFolder(std::string_view path);

// "pacman.zip is not a readable ZIP archive." of the file at `path`, or with `namingFolder`
// "pacman.zip in /home/pat/roms is ..."; a file whose name ends in ".7z" is a 7z archive.
std::string unreadableArchiveSentence(std::string_view path, bool namingFolder);

// "the emulator knows no game called galagx.", or "the emulator knows no such game." without a
// name.
std::string knowsNoGameSentence(std::string_view machine);

// "files the game needs are missing or wrong", or with a count "1 file the game needs is missing
// or wrong", "15 files the game needs are missing or wrong".
std::string missingOrWrongPhrase(std::optional<std::size_t> count = std::nullopt);

// A set of which the emulator found nothing.
inline constexpr std::string_view noneFoundSentence =
    "the emulator found none of the files the game needs.";

// Why a name is "Not checked" (and handoff::didNotAnswerPhrase).
inline constexpr std::string_view cannotCheckPhrase =
    "the emulator lists no present-day options, so it cannot check ROM sets";

// The verdict as the audit writes it: the verdict's word alone, or the word, ": " and `about`.
std::string verdictText(handoff::Verdict verdict, std::string_view about = {});

// `text` with its first letter, when it is an ASCII one, in upper case.
std::string capitalised(std::string text);

} // namespace zendrix::adapter
