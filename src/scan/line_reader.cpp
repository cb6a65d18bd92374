#include "scan/line_reader.h"

#include <cstdint>
#include <cstring>

namespace qev {
namespace {

// Gives the LF that ends a piece of `count` bytes read at `start` the CR that
// a list written with LF line ends lacks, so that the piece is the one its
// CR LF form gives. When the CR fills the last byte of the buffer, the LF is
// left in the stream as the start of the next piece. Returns the new count,
// or 0 when the stream cannot be set back.
std::size_t giveLineEndItsCr(InputFile& input, char* buffer, std::uint64_t start, std::size_t count) {
    if (count < kLineLimit) {
        buffer[count - 1] = '\r';
        buffer[count] = '\n';
        input.crEndsAt = UINT64_MAX;
        return count + 1;
    }
    buffer[count - 1] = '\r';
    if (!seekInput(input, start + count - 1)) return 0;
    input.crEndsAt = start + count - 1;
    return count;
}

// Takes the next line straight from the input's buffer when all of it is
// there and it is the common kind: it begins with another byte than NUL and
// ends in CR LF. False, with nothing taken, for any other.
bool takeBufferedLine(InputFile& input, char* buffer) {
    if (input.failed || input.begin >= input.end) return false;
    const unsigned char* from = input.buffer.get() + input.begin;
    if (from[0] == 0) return false;
    std::size_t held = input.end - input.begin;
    if (held > kLineLimit) held = kLineLimit;
    const void* lf = std::memchr(from, '\n', held);
    if (lf == nullptr) return false;
    const auto count = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - from) + 1;
    if (count < 2 || from[count - 2] != '\r') return false;
    input.lineStart = tellInput(input);
    std::memcpy(buffer, from, count);
    input.begin += count;
    input.crEndsAt = UINT64_MAX;
    buffer[count] = '\0';
    return true;
}

}  // namespace

LineRead readLine(InputFile& input, char* buffer) {
    if (takeBufferedLine(input, buffer)) {
        if (buffer[0] != 26) return LineRead::Line;
        buffer[0] = '\0';
        return LineRead::End;
    }
    // NUL bytes where a line begins are passed over one at a time, looked at
    // before they are read, so that the input is never set back.
    const unsigned char* next = nullptr;
    long held = 0;
    unsigned char nul = 0;
    while ((held = peekInput(input, 1, &next)) == 1 && *next == 0) readInput(input, &nul, 1);
    if (held < 0) return LineRead::Failed;

    const std::uint64_t start = tellInput(input);
    input.lineStart = start;
    std::size_t count = 0;
    LineRead result = readInputLine(input, buffer, kLineLimit, &count);
    if (result != LineRead::Line) return result;
    const bool endsInLf = buffer[count - 1] == '\n';
    const bool crBeforeLf = count >= 2 ? buffer[count - 2] == '\r' : start == input.crEndsAt;
    if (endsInLf && !crBeforeLf) {
        count = giveLineEndItsCr(input, buffer, start, count);
        if (count == 0) return LineRead::Failed;
    } else {
        input.crEndsAt = buffer[count - 1] == '\r' ? start + count : UINT64_MAX;
    }
    buffer[count] = '\0';
    if (buffer[0] == 26) {
        buffer[0] = '\0';
        return LineRead::End;
    }
    return LineRead::Line;
}

}  // namespace qev
