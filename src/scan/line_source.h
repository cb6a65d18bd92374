// Where a text list reader takes its lines from: the list file itself, or,
// for a list written in UTF-8 (option -U), the Shift-JIS form of each of its
// lines.
#ifndef QEV_SCAN_LINE_SOURCE_H
#define QEV_SCAN_LINE_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

#include "system/file_stream.h"
#include "system/platform.h"

namespace qev {

// A Shift-JIS list is read with readLine. A UTF-8 list (`utf8`) is read one
// whole line at a time, up to its LF however long it is, its byte order mark
// skipped before the first line. Each line is converted to Shift-JIS (CP932)
// and held, and readLine then cuts the held bytes into lines exactly as it
// cuts the same bytes in a file (pieces of 1999 bytes, LF read as CR LF, NUL
// and Ctrl-Z at a line start). So a UTF-8 list gives the lines of its
// Shift-JIS form, and no UTF-8 character of a long line is cut apart before it
// is converted.
//
// A line that is not UTF-8, or holds a character that Shift-JIS lacks, is a
// broken line: readSourceLine gives it as a line with `broken` set, and the
// buffer holds the Shift-JIS of its text up to the first byte that does not
// convert (at most 1999 bytes), for the report.
struct LineSource {
    bool utf8 = false;    // the list is UTF-8
    bool broken = false;  // the line just read is a broken line

    // The UTF-8 list's reading state.
    bool started = false;        // the first line (and its byte order mark) has been read
    std::uint64_t lineStart = 0;  // offset in the file of the UTF-8 line last read
    std::vector<char> utf8Line;  // the line as read from the file
    std::string sjisLine;        // its Shift-JIS form
    InputFile held;              // the Shift-JIS form being cut into lines
    platform::TextConverterHandle converter;  // UTF-8 to CP932, opened at the first line
};

// Reads the next line of the list into `buffer` (kLineBufferSize bytes), as
// `source` says. Failed also when a UTF-8 list's conversion cannot be had
// from the system.
LineRead readSourceLine(InputFile& input, LineSource& source, char* buffer);

}  // namespace qev

#endif
