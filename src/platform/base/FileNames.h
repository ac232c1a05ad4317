#pragma once

// Names the program makes up for files it writes. Every such name must fit
// the file system's limit on one path component, or the write fails with
// "File name too long" after all the work that produced the bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx::FileNames {

// Bytes in one path component (NAME_MAX of the file systems the program runs on).
inline constexpr std::size_t maxNameBytes = 255;

// The longest prefix of the UTF-8 text of at most `maxBytes` bytes that does
// not end inside a character's bytes.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// `base` followed by `suffix` (an extension such as ".transactions.csv"),
// when that fits `maxNameBytes`. Otherwise `base` is cut on a UTF-8 boundary
// and marked with "~" and eight hexadecimal digits of a digest of the whole
// `base`, so that long names which differ only past the cut stay apart; the
// suffix is kept whole. A suffix that leaves no room for that is cut too.
std::string fittedName(std::string_view base, std::string_view suffix);

// The hidden name of the temporary file written beside `finalName` before it
// is renamed into place: "." + the final name + "." + `unique` + ".tmp", with
// the final name shortened (as `fittedName` does) so the whole fits
// `maxNameBytes`. `unique` (digits such as a process id and a counter) stays
// whole, so names made with different `unique` values never meet.
std::string temporarySiblingName(std::string_view finalName, std::string_view unique);

} // namespace vx::FileNames
