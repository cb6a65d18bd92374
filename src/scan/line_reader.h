// Reading the lines of a text list into the shared line buffer.
#ifndef QEV_SCAN_LINE_READER_H
#define QEV_SCAN_LINE_READER_H

#include <cstddef>
#include <cstdint>

#include "scan/byte_scan.h"
#include "system/exit_code.h"
#include "system/file_stream.h"

namespace qev {

// The shared line buffer holds a line of at most 1999 bytes and its NUL.
inline constexpr std::size_t kLineBufferSize = 2000;
// The longest line: a longer one is read as pieces of this many bytes.
inline constexpr std::size_t kLineLimit = kLineBufferSize - 1;

// Reads the next line (bytes up to and including LF, at most 1999) into
// `buffer`, NUL-terminated, keeping its CR LF. An LF without a CR before it
// is read as CR LF, so that a list written with LF line ends gives exactly the
// lines of its CR LF form, pieces of long lines included. NUL bytes where a
// line would begin are passed over one at a time, as between the groups of a
// binary index; input.lineStart then tells where the line begins. A Ctrl-Z
// at the start of a line ends the input. The input is never set back beyond
// the bytes it holds, so a pipe is read as a file is.
LineRead readLine(InputFile& input, char* buffer);

// The next line where it lies in the input's buffer, when all of it is there
// and it is of the common kind, which readLine reads as it stands: its first
// byte is neither NUL nor Ctrl-Z, and its first CR, LF or NUL is a CR that an
// LF follows, within 1999 bytes. Gives the line and its length, CR LF
// included, or null; nothing is taken. The bytes are the input's own: a
// parser may cut them in place before takeWholeLine takes them.
inline char* peekWholeLine(InputFile& input, std::size_t* length) {
    if (input.failed || input.begin >= input.end) return nullptr;
    char* from = reinterpret_cast<char*>(input.buffer.get() + input.begin);
    if (from[0] == 26) return nullptr;
    std::size_t held = input.end - input.begin;
    if (held > kLineBufferSize - 1) held = kLineBufferSize - 1;
    const std::size_t at = findLineBreak(from, held);
    // A NUL at the start is found here too.
    if (at + 1 >= held || from[at] != '\r' || from[at + 1] != '\n') return nullptr;
    *length = at + 2;
    return from;
}

// Takes the `length` bytes of the line that peekWholeLine gave, as readLine
// would have read them.
inline void takeWholeLine(InputFile& input, std::size_t length) {
    input.lineStart = tellInput(input);
    input.begin += length;
    input.crEndsAt = UINT64_MAX;
}

// How a reader's loop ends on what readLine gave other than a line: 0 at
// the end of the input, kReadError when a read failed.
inline ExitCode endOfReading(LineRead read) { return read == LineRead::Failed ? kReadError : kSuccess; }

}  // namespace qev

#endif
