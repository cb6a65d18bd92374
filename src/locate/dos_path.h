// DOS names of TAG files, as the lists give them, turned into paths here.
//
// Every "\" that is not the trail byte of a double-byte character (0x5C is a
// valid trail byte, as in the katakana SO, 0x83 0x5C) becomes "/". When that
// path exists it is used. Otherwise each component is looked up in its
// directory without regard to ASCII letter case: the exact spelling first,
// else the first match in byte order. A drive prefix such as "D:" is an
// ordinary first component. The name written to any output stays the name
// the list gave.
//
// The same lookup serves the UTF-8 spelling of a name, for a collection whose
// Shift-JIS names were written to a disk in UTF-8: there every "\" is a
// separator, and letter case is folded byte by byte, for no byte of a UTF-8
// multi-byte character is ASCII.
#ifndef QEV_LOCATE_DOS_PATH_H
#define QEV_LOCATE_DOS_PATH_H

#include <string>

namespace qev {

enum class NameSpelling { ShiftJis, Utf8 };

// The path to open for a DOS name; the converted name itself when no
// spelling of it exists (opening it then fails as it should). `found`, when
// given, tells whether something exists at the path. A name that is not
// absolute is found from `folder` (a path as it is on disk, looked up as
// written), or from the current directory when `folder` is empty.
std::string resolveDosName(const std::string& dosName, NameSpelling spelling = NameSpelling::ShiftJis,
                           bool* found = nullptr, const std::string& folder = {});

}  // namespace qev

#endif
