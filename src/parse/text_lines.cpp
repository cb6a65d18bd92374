#include "parse/text_lines.h"

#include <algorithm>
#include <cstring>

#include "parse/line_report.h"

namespace qev {

EntryRead readTextLine(ListReader& reader) {
    ++reader.currentLine;
    LineSource& lines = reader.lines;
    const LineRead read = readSourceLine(reader.input, lines, reader.lineBuffer);
    if (read == LineRead::Failed) return {.status = EntryStatus::Failed, .code = kReadError};
    if (read == LineRead::End) return {.status = EntryStatus::End};
    if (lines.broken) {
        // A broken line of a UTF-8 list is counted and refused: reported
        // here when the reader prints its refusals, else left to the caller.
        reader.lineOffset = lines.lineStart;
        reader.lineEnded = !lines.utf8Line.empty() && lines.utf8Line.back() == '\n';
        if (reader.reportRefusals) reportRefusal(reader, Refusal::BrokenLine);
        return refused(Refusal::BrokenLine);
    }
    // A UTF-8 list's line stands where its UTF-8 line begins; whether it
    // ended in LF is told by its Shift-JIS bytes.
    reader.lineOffset = lines.utf8 ? lines.lineStart : reader.input.lineStart;
    reader.lineEnded = lastByteRead(lines.utf8 ? lines.held : reader.input) == '\n';
    if (reader.tolerant) reader.lineText.assign(reader.lineBuffer);
    if (reader.keepLineText) std::memcpy(reader.keptLine, reader.lineBuffer, sizeof reader.keptLine);
    return {.status = EntryStatus::Entry};
}

EntryRead readIndexDataLine(ListReader& reader) {
    constexpr std::size_t kLook = 4096;
    InputFile& input = reader.input;
    const unsigned char* next = nullptr;
    long held = 0;
    unsigned char nul = 0;
    while ((held = peekInput(input, 1, &next)) == 1 && *next == 0) readInput(input, &nul, 1);
    if (held < 0) return {.status = EntryStatus::Failed, .code = kReadError};
    if (held == 0) return {.status = EntryStatus::End};

    ++reader.currentLine;
    reader.lineOffset = tellInput(input);
    std::uint64_t bytes = 0;
    std::size_t kept = 0;
    unsigned char last[2] = {};  // the line's last two bytes
    unsigned char chunk[kLook];
    bool lf = false;
    while (!lf) {
        const unsigned char* from = nullptr;
        held = peekInput(input, kLook, &from);
        if (held < 0) return {.status = EntryStatus::Failed, .code = kReadError};
        if (held == 0) break;
        const auto avail = static_cast<std::size_t>(held);
        std::size_t take = 0;
        while (take < avail && from[take] != '\n' && from[take] != 0) ++take;
        lf = take < avail && from[take] == '\n';
        const bool nulNext = take < avail && from[take] == 0;
        if (lf) ++take;
        if (take >= 2) {
            last[0] = from[take - 2];
            last[1] = from[take - 1];
        } else if (take == 1) {
            last[0] = last[1];
            last[1] = from[0];
        }
        // The bytes looked at are held, so reading them reads nothing new.
        const std::size_t copy = std::min(take, kLineLimit - kept);
        std::memcpy(reader.lineBuffer + kept, from, copy);
        kept += copy;
        bytes += take;
        const ExitCode code = readInputWhole(input, chunk, take);
        if (code != kSuccess) return {.status = EntryStatus::Failed, .code = code};
        if (nulNext) break;
    }
    reader.lineBuffer[kept] = '\0';
    reader.lineBytes = bytes;
    reader.lineEnded = lf;
    reader.endsInCrLf = lf && bytes >= 2 && last[0] == '\r';
    reader.lineText.assign(reader.lineBuffer);
    return {.status = EntryStatus::Entry};
}

}  // namespace qev
