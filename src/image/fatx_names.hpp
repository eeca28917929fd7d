// File names the console's hard disk (FATX) holds: at most 42 characters, of
// a narrower set than other systems take; and the one rule that makes such a
// name out of a game's title.
#pragma once

#include <cstddef>
#include <string>

namespace diskorra::fatx {

// The longest name a FATX directory entry holds (mborgerson/fatx, src/fatx.h,
// FATX_MAX_FILENAME_LEN; the same 42 in XboxToolkit's XbeHeader and in
// Repackinator's folder-name check, Repackinator.Core/Models/GameData.cs).
inline constexpr std::size_t kMaxNameLength = 42;

// Whether c may stand in a name on FATX: ASCII letters and digits, the space
// and ! # $ % & ' ( ) - . @ [ ] ^ _ ` { } ~ (Repackinator.Core/Helpers/Utility.cs,
// ValidateFatX). The rest of printable ASCII (" * + , / : ; < = > ? \ |),
// control characters and anything past ASCII are not taken: FTP clients and
// dashboards drop or cut names that hold them.
bool takesCharacter(char c);

// The key names compare by on FATX and in the loaders, which ignore case:
// name with ASCII letters in lower case.
std::string nameKey(std::string name);

// Why FATX cannot hold name (one component, UTF-8), "" when it can.
std::string nameProblem(const std::string& name);

// A name FATX holds made of title (UTF-8), short enough that suffix (".1.cci",
// ".iso") still fits behind it in kMaxNameLength. The rule: accented Latin
// letters lose their accents, ':' becomes " -", other characters FATX does not
// take become spaces, runs of spaces become one and the ends lose spaces and
// dots. While too long, the trailing "(...)" tags go in this order: language
// lists ("(En,Fr,De)"), then other tags from the last, then the title is cut
// at a word; disc tags ("(Disc 2)") and region tags ("(USA)") go last, since
// they tell two discs of a game apart. "" when nothing of title is left.
std::string safeName(const std::string& title, std::size_t suffixLength);

} // namespace diskorra::fatx
