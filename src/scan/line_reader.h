// Reading the lines of a text list into the shared line buffer.
#ifndef QEV_SCAN_LINE_READER_H
#define QEV_SCAN_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/exit_code.h"
#include "system/file_stream.h"
#include "system/platform.h"

namespace qev {

// The shared line buffer holds a line of at most 1999 bytes and its NUL.
inline constexpr std::size_t kLineBufferSize = 2000;

// Reads the next line (bytes up to and including LF, at most 1999) into
// `buffer`, NUL-terminated, keeping its CR LF. An LF without a CR before it
// is read as CR LF, so that a list written with LF line ends gives exactly the
// lines of its CR LF form, pieces of long lines included. NUL bytes where a
// line would begin are passed over one at a time, as between the groups of a
// binary index. A Ctrl-Z at the start of a line ends the input.
LineRead readLine(InputFile& input, char* buffer);

// The lines of a text list as its reader takes them. A Shift-JIS list is read
// with readLine. A UTF-8 list (`utf8`) is read one whole line at a time, up
// to its LF however long it is, its byte order mark skipped before the first
// line; the line is converted to Shift-JIS (CP932) and its Shift-JIS bytes are
// then cut into lines exactly as readLine cuts the same bytes in a file
// (pieces of 1999 bytes, LF read as CR LF, NUL and Ctrl-Z at a line start).
// So a UTF-8 list gives the lines of its Shift-JIS form, and no UTF-8
// character of a long line is cut before it is converted.
//
// A line that is not UTF-8, or holds a character that Shift-JIS lacks, is a
// broken line: readTextLine gives it as a line with `broken` set, and the
// buffer holds the Shift-JIS of its text up to the first byte that does not
// convert (at most 1999 bytes), for the report.
struct TextLines {
    bool utf8 = false;    // the list is UTF-8
    bool broken = false;  // the line just read is a broken line

    // The UTF-8 list's reading state.
    bool started = false;            // the first line (and its byte order mark) has been read
    std::vector<char> utf8Line;      // the line as read from the file
    std::string sjisLine;            // its Shift-JIS form, being cut into lines
    std::size_t at = 0;              // next byte of sjisLine to hand out
    std::uint64_t crEndsAt = UINT64_MAX;  // as InputFile::crEndsAt, within sjisLine
    platform::TextConverterHandle converter;  // UTF-8 to CP932, opened at the first line
};

// Reads the next line of the list into `buffer` as `lines` says. Failed also
// when a UTF-8 list's conversion cannot be had from the system.
LineRead readTextLine(InputFile& input, TextLines& lines, char* buffer);

// How a reader's loop ends on what readLine gave other than a line: 0 at
// the end of the input, kReadError when a read failed.
inline ExitCode endOfReading(LineRead read) { return read == LineRead::Failed ? kReadError : kSuccess; }

}  // namespace qev

#endif
