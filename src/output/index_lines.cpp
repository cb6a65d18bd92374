/*
 * Makes the index lines of entries and packs them end to end in one buffer until one finds no
 * room, while IndexLines records how far the work file is covered. An entry goes in directly
 * through noteIndexEntry, or within a run: add measures it, placeIndexLineRun gives out offsets,
 * makeIndexLineRun writes the lines and noteIndexLineRun brings IndexLines up to date, in that
 * order. Both ways apply the same limits on room and entries, so they stop at the same entry.
 */
#include "output/index_lines.h"

#include <cstring>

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
    plan.span = findIndexKey(entry.keyText);
    if (plan.span.length == 0) return plan;
    plan.nameLength = std::strlen(entry.tagFile);
    plan.room = binaryIndexLineRoom(plan.span.length, plan.nameLength);
    return plan;
}

char* putIndexLine(const Entry& entry, const IndexLinePlan& plan, char* line, std::uint16_t* hash) {
    *hash = copyIndexKey(entry.keyText, plan.span, line);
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

void IndexLineRun::add(const Entry& entry, std::size_t recordAt) {
    const IndexLinePlan plan = planIndexLine(entry);
    Line line;
    line.recordAt = static_cast<std::uint32_t>(recordAt);
    if (plan.room != 0) {
        line.keyStart = static_cast<std::uint32_t>(plan.span.start);
        line.keyLength = static_cast<std::uint32_t>(plan.span.length);
        // Worked out before the line is made; it must equal what makeIndexLineRun writes, since
        // the next line is placed right behind it.
        line.length = static_cast<std::uint32_t>(binaryIndexLineLength(
            plan.span.length, plan.nameLength, entry.locationText[0] != '\0', entry.location));
        line.room = static_cast<std::uint32_t>(plan.room);
    }
    lines.push_back(line);
}

HeldLinesAt placeIndexLineRun(IndexLineRun& run, const IndexBuildLimits& limits, HeldLinesAt at) {
    run.noted = 0;
    run.endsNoting = false;
    for (IndexLineRun::Line& line : run.lines) {
        if (!at.noting) break;
        // The test asks for the whole room, though only the length is used up: with 100 bytes
        // allowed and 90 held, a room of 12 ends noting even if the line would take 9.
        if (line.room != 0) {
            // As placeIndexLine finds room, or none from then on.
            if (at.entries >= kMostIndexEntries || limits.heldLineBytes - at.heldBytes < line.room) {
                at.noting = false;
                run.endsNoting = true;
                break;
            }
            line.place = static_cast<std::uint32_t>(at.heldBytes);
            at.heldBytes += line.length;
            ++at.entries;
        }
        // Keyless entries count too, so this measures the front part of the run, not its lines.
        ++run.noted;
    }
    return at;
}

void makeIndexLineRun(IndexLineRun& run, char* held, const char* records, std::size_t size, HashedEntry* entries) {
    for (std::size_t i = 0; i < run.noted; ++i) {
        IndexLineRun::Line& line = run.lines[i];
        // No slot is left for a keyless entry: if the second of three has no key, the third takes
        // the second slot.
        if (line.room == 0) continue;
        WorkRecordView record;
        std::size_t recordSize = 0;
        viewRecordIn(reinterpret_cast<const unsigned char*>(records + line.recordAt), size - line.recordAt, record,
                     &recordSize);
        char* out = held + line.place;
        line.hash = copyIndexKey(record.keyText, {.start = line.keyStart, .length = line.keyLength}, out);
        putRecordLineTail(record, out + line.keyLength);
        *entries++ = hashedEntry(line.place, line.length, line.hash, line.keyLength);
    }
}

void noteIndexLineRun(IndexLines& lines, const IndexLineRun& run, std::uint64_t recordsAt,
                      const std::uint32_t* recordEnds) {
    if (!lines.noting) return;
    std::size_t keyed = 0;
    for (std::size_t i = 0; i < run.noted; ++i) {
        const IndexLineRun::Line& line = run.lines[i];
        if (line.room == 0) continue;
        ++keyed;
        lines.heldBytes += line.length;
    }
    // The entries must already stand from the current size on; only the count moves here.
    lines.entries.take(keyed);
    lines.heldCount = lines.entries.size();
    if (run.noted > 0) {
        lines.notedRecords += static_cast<std::uint32_t>(run.noted);
        // The ends are relative to the run: with recordsAt 1000, two entries noted and ends 40 and
        // 90, resumeAt becomes 1090.
        lines.resumeAt = recordsAt + recordEnds[run.noted - 1];
    }
    if (run.endsNoting) {
        lines.noting = false;
        lines.holding = false;
    }
}

}  // namespace qev
