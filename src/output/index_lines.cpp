#include "output/index_lines.h"

#include <cstring>

#include "scan/byte_scan.h"

namespace qev {

IndexBuildLimits& runIndexBuildLimits() {
    static IndexBuildLimits limits;
    return limits;
}

std::unique_ptr<IndexLines> startIndexLines(bool noting, const IndexBuildLimits& limits) {
    auto lines = std::make_unique<IndexLines>();
    // A copy, so a later change to the run's limits does not reach lines already started.
    lines->limits = limits;
    lines->noting = noting;
    return lines;
}

IndexLinePlan planIndexLine(const Entry& entry) {
    IndexLinePlan plan;
    // A text whose length the reader found ends in its NUL: sixteen bytes are
    // there to read when fifteen come before it.
    if (entry.lengthsKnown && entry.keyTextLength >= 15) {
        const std::size_t length = asciiWordLength16(entry.keyText);
        plan.asciiKey = length != kNoAsciiWord && length != 0;
        if (plan.asciiKey) plan.span = {.start = 0, .length = length};
    }
    if (!plan.asciiKey) plan.span = findIndexKey(entry.keyText);
    if (plan.span.length == 0) return plan;
    plan.nameLength = entry.nameLengthKnown ? entry.tagFileLength : std::strlen(entry.tagFile);
    plan.room = binaryIndexLineRoom(plan.span.length, plan.nameLength);
    return plan;
}

char* putIndexLine(const Entry& entry, const IndexLinePlan& plan, char* line, std::uint16_t* hash) {
    if (plan.asciiKey) {
        // Upper-cased in one step into the line, which has room for more than
        // sixteen bytes, then hashed as copyIndexKey hashes it.
        upperAscii16(entry.keyText, line);
        line[plan.span.length] = '\0';
        *hash = indexKeyHash(line);
    } else {
        *hash = copyIndexKey(entry.keyText, plan.span, line);
    }
    // As the work record keeps it: a location is a line number or a file pointer.
    const std::uint16_t kind = entry.locationKind == kLineNumber ? kLineNumber : kFilePointer;
    return putBinaryIndexLineTail(line + plan.span.length, entry.tagFile, plan.nameLength,
                                  entry.locationText[0] != '\0', kind, entry.location);
}

char* putRecordLineTail(const WorkRecordView& record, char* keyEnd) {
    return putBinaryIndexLineTail(keyEnd, record.tagFile, record.tagFileLength, record.mark != kNoLocationMark,
                                  record.mark == kFilePointerMark ? kFilePointer : kLineNumber, record.location);
}

void noteIndexEntry(IndexLines& lines, const Entry& entry, std::uint64_t recordEnd) {
    if (!lines.noting) return;
    const IndexLinePlan plan = planIndexLine(entry);
    // A record without a key still counts as noted and moves resumeAt past it, so the build does
    // not read it back.
    if (plan.room == 0) {
        ++lines.notedRecords;
        lines.resumeAt = recordEnd;
        return;
    }
    char* line = !lines.entries.full() ? placeIndexLine(lines, plan.room) : nullptr;
    if (line == nullptr) {
        // The build reads the work file from this record on.
        lines.noting = false;
        // With the entries full, placeIndexLine is not called, so holding has to be cleared here.
        lines.holding = false;
        return;
    }
    ++lines.notedRecords;
    lines.resumeAt = recordEnd;
    std::uint16_t hash = 0;
    char* end = putIndexLine(entry, plan, line, &hash);
    holdIndexLine(lines, line, end, plan.span.length, hash);
}

}  // namespace qev
