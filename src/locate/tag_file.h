// From a TAG file name in a list to the file that is read: one way, shared by
// the location converter and by the writer of a binary TAG list, which reads
// the file's time, so both always reach the same file.
//
// The name's %NAME% references are expanded. A name of 1 to 60 bytes is then
// upper-cased; that form is the key under which its LineTable is kept, and
// the name that is looked up. A longer or an empty name is looked up as
// expanded and never kept. The DOS lookup (dos_path.h) then gives the path.
// When nothing is found under the Shift-JIS name, its UTF-8 spelling is
// looked up the same way, for a collection whose names were written to a
// disk in UTF-8 (a FAT volume mounted with a UTF-8 character set, an archive
// unpacked on Linux). A name that does not convert is not looked up again.
//
// Only a regular file is a TAG file. It is opened without waiting, so a FIFO
// named in a list cannot stop the run, and a FIFO, a device (/dev/zero, which
// never ends), a socket or a directory counts as a file that cannot be opened.
#ifndef QEV_LOCATE_TAG_FILE_H
#define QEV_LOCATE_TAG_FILE_H

#include <cstddef>
#include <string>

#include "system/exit_code.h"

namespace qev {

// The longest name whose LineTable is kept.
inline constexpr std::size_t kMaxCachedName = 60;

// Puts into `name` the name under which the TAG file of a list entry is
// looked up, and tells whether its LineTable may be kept under that name.
// Touches no file.
bool nameTagFile(const char* tagFile, std::string& name);

// The folder in which relative TAG file names are looked up, for the rest
// of the run; "" (as at the start) is the current folder.
void setTagFileFolder(const std::string& folder);

// The path of the TAG file of that name: found under its Shift-JIS
// spelling, else under its UTF-8 spelling, else the Shift-JIS path where
// nothing is.
std::string findTagFile(const std::string& name);

// Looks a TAG file up by that name and opens it for reading into `fd`, or
// puts -1 there when it cannot be opened or is no regular file. Returns 0,
// or 13 when the kind of the open file cannot be read (`fd` is then -1).
// `path`, when given, gets the path the name was looked up at.
ExitCode openTagFile(const std::string& name, int* fd, std::string* path = nullptr);

}  // namespace qev

#endif
