// DOS names of TAG files, as the lists give them, turned into paths here.
//
// Every "\" that is not the trail byte of a double-byte character (0x5C is a
// valid trail byte, as in the katakana SO, 0x83 0x5C) becomes "/". When that
// path exists it is used. Otherwise each component is looked up in its
// directory without regard to ASCII letter case: the exact spelling first,
// else the first match in byte order. A drive prefix such as "D:" is an
// ordinary first component. The name written to any output stays the name
// the list gave.
#ifndef QEV_LOCATE_DOS_PATH_H
#define QEV_LOCATE_DOS_PATH_H

#include <string>

namespace qev {

// The path to open for a DOS name; the converted name itself when no
// spelling of it exists (opening it then fails as it should).
std::string resolveDosName(const std::string& dosName);

}  // namespace qev

#endif
