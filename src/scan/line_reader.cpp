#include "scan/line_reader.h"

#include <cstring>

#include "scan/utf8.h"

namespace qev {
namespace {

inline constexpr std::size_t kLineLimit = kLineBufferSize - 1;

// The bytes that lines are cut from: the input file itself.
struct FileBytes {
    InputFile& input;
    std::uint64_t tell() const { return tellInput(input); }
    bool seek(std::uint64_t offset) { return seekInput(input, offset); }
    LineRead read(char* buffer, std::size_t* count) { return readInputLine(input, buffer, kLineLimit, count); }
    std::uint64_t& crEndsAt() { return input.crEndsAt; }
};

// The bytes that lines are cut from: the Shift-JIS form of one line of a
// UTF-8 list, held whole.
struct HeldBytes {
    TextLines& lines;
    std::uint64_t tell() const { return lines.at; }
    bool seek(std::uint64_t offset) {
        lines.at = static_cast<std::size_t>(offset);
        return true;
    }
    LineRead read(char* buffer, std::size_t* count) {
        const std::string& held = lines.sjisLine;
        std::size_t size = held.size() - lines.at;
        if (size > kLineLimit) size = kLineLimit;
        const void* lf = std::memchr(held.data() + lines.at, '\n', size);
        if (lf != nullptr) size = static_cast<std::size_t>(static_cast<const char*>(lf) - (held.data() + lines.at)) + 1;
        std::memcpy(buffer, held.data() + lines.at, size);
        lines.at += size;
        *count = size;
        return size > 0 ? LineRead::Line : LineRead::End;
    }
    std::uint64_t& crEndsAt() { return lines.crEndsAt; }
};

// Gives the LF that ends a piece of `count` bytes read at `start` the CR that
// a list written with LF line ends lacks, so that the piece is the one its
// CR LF form gives. When the CR fills the last byte of the buffer, the LF is
// left in the stream as the start of the next piece. Returns the new count,
// or 0 when the stream cannot be set back.
template <class Bytes>
std::size_t giveLineEndItsCr(Bytes& from, char* buffer, std::uint64_t start, std::size_t count) {
    if (count < kLineLimit) {
        buffer[count - 1] = '\r';
        buffer[count] = '\n';
        from.crEndsAt() = UINT64_MAX;
        return count + 1;
    }
    buffer[count - 1] = '\r';
    if (!from.seek(start + count - 1)) return 0;
    from.crEndsAt() = start + count - 1;
    return count;
}

template <class Bytes>
LineRead readPiece(Bytes& from, char* buffer) {
    for (;;) {
        std::uint64_t start = from.tell();
        std::size_t count = 0;
        LineRead result = from.read(buffer, &count);
        if (result != LineRead::Line) return result;
        const bool endsInLf = buffer[count - 1] == '\n';
        const bool crBeforeLf = count >= 2 ? buffer[count - 2] == '\r' : start == from.crEndsAt();
        if (endsInLf && !crBeforeLf) {
            count = giveLineEndItsCr(from, buffer, start, count);
            if (count == 0) return LineRead::Failed;
        } else {
            from.crEndsAt() = buffer[count - 1] == '\r' ? start + count : UINT64_MAX;
        }
        buffer[count] = '\0';
        if (buffer[0] == 26) {
            buffer[0] = '\0';
            return LineRead::End;
        }
        if (buffer[0] != '\0') return LineRead::Line;
        // A NUL where a line begins: step over that one byte and read again.
        if (!from.seek(start + 1)) return LineRead::Failed;
    }
}

// Reads the next whole line of a UTF-8 list and holds its Shift-JIS form.
// End at the end of the file; Line with `broken` set for a broken line, whose
// text as far as it converts is then in `buffer`.
LineRead holdNextLine(InputFile& input, TextLines& lines, char* buffer) {
    if (lines.converter == nullptr) {
        lines.converter.reset(platform::openTextConverter("UTF-8", "CP932"));
        if (lines.converter == nullptr) return LineRead::Failed;
    }
    lines.utf8Line.clear();
    LineRead read = readInputThrough(input, '\n', lines.utf8Line);
    if (read == LineRead::Failed) return read;
    std::string_view line(lines.utf8Line.data(), lines.utf8Line.size());
    if (!lines.started) {
        lines.started = true;
        if (startsWithUtf8Bom(reinterpret_cast<const unsigned char*>(line.data()), line.size()))
            line.remove_prefix(kUtf8Bom.size());
    }
    if (line.empty()) return LineRead::End;
    lines.at = 0;
    lines.crEndsAt = UINT64_MAX;
    if (platform::convertExactly(lines.converter.get(), line, &lines.sjisLine)) return LineRead::Line;
    // A broken line: what converted, for the report; nothing of it is cut into lines.
    std::size_t shown = lines.sjisLine.size() < kLineLimit ? lines.sjisLine.size() : kLineLimit;
    std::memcpy(buffer, lines.sjisLine.data(), shown);
    buffer[shown] = '\0';
    lines.sjisLine.clear();
    lines.broken = true;
    return LineRead::Line;
}

}  // namespace

LineRead readLine(InputFile& input, char* buffer) {
    FileBytes from{input};
    return readPiece(from, buffer);
}

LineRead readTextLine(InputFile& input, TextLines& lines, char* buffer) {
    lines.broken = false;
    if (!lines.utf8) return readLine(input, buffer);
    for (;;) {
        // An End from the held line is the end of the input: a Ctrl-Z, or
        // NUL bytes that end the file's last line, which has no LF.
        if (lines.at < lines.sjisLine.size()) {
            HeldBytes from{lines};
            return readPiece(from, buffer);
        }
        LineRead read = holdNextLine(input, lines, buffer);
        if (read != LineRead::Line || lines.broken) return read;
    }
}

}  // namespace qev
