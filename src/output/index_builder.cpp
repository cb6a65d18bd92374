#include "output/index_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/list_form.h"
#include "formats/work_record.h"
#include "system/console.h"
#include "system/file_stream.h"
#include "system/messages.h"
#include "system/platform.h"

namespace qev {
namespace {

// The running count shows at most this many bytes of a key.
constexpr std::size_t kShownKeyBytes = 50;
// No build holds more entries: one more in any bucket ends it.
constexpr std::size_t kMostEntries = kHashBuckets * kBucketCapacity + 1;

struct HashedEntry {
    std::uint32_t place = 0;  // where its line is: among the held lines, or in the window of the write pass
    std::uint32_t lineLength = 0;
    std::uint16_t hash = 0;
    std::uint8_t shownKey = 0;  // the bytes of its key the running count shows
};

struct IndexBuild {
    IndexBuildLimits limits;
    std::vector<HashedEntry> entries;  // in the order of the work file
    // The first `heldCount` entries have their lines in `held`; the lines
    // of the others are made again from the records at `recordAt`.
    std::size_t heldCount = 0;
    bool holding = true;
    std::unique_ptr<char[]> held;
    std::size_t heldBytes = 0;
    std::vector<std::uint64_t> recordAt;
    std::uint32_t fill[kHashBuckets] = {};
    std::vector<std::uint32_t> order;  // the entries' numbers in the order of the lines
    std::uint32_t hashedCount = 0;
    InputFile work;
    std::vector<char> spare;  // a record that does not lie whole in the input's buffer
    std::string key;          // the key of an entry whose line is not held
    IndexHashTable table;
};

// The rest of the index line of `record` behind its key, which ends at
// `keyEnd`; returns the end of the line.
char* putLineTail(const WorkRecordView& record, char* keyEnd) {
    return putBinaryIndexLineTail(keyEnd, record.tagFile, record.tagFileLength, record.mark != kNoLocationMark,
                                  record.mark == kFilePointerMark ? kFilePointer : kLineNumber, record.location);
}

std::size_t lineLengthOf(const WorkRecordView& record, IndexKeySpan span) {
    return binaryIndexLineLength(span.length, record.tagFileLength, record.mark != kNoLocationMark, record.location);
}

// Places the line of the next entry: among the held lines while they have
// room for it, and from the first that has none on, no line is held.
char* placeLine(IndexBuild& build, std::size_t lineLength) {
    if (build.holding && build.limits.heldLineBytes - build.heldBytes >= lineLength) {
        if (build.held == nullptr) build.held = std::make_unique_for_overwrite<char[]>(build.limits.heldLineBytes);
        return build.held.get() + build.heldBytes;
    }
    build.holding = false;
    return nullptr;
}

ExitCode hashEntries(IndexBuild& build, EntryWriter& writer) {
    printProgress(text::kHashPass);
    build.entries.reserve(kMostEntries);
    for (;;) {
        ++writer.workReads;
        const std::uint64_t at = tellInput(build.work);
        WorkRecordView record;
        LineRead read = viewWorkRecord(build.work, build.spare, record);
        if (read == LineRead::Failed) return kReadError;
        if (read == LineRead::End) break;
        const IndexKeySpan span = findIndexKey(record.keyText);
        if (span.length == 0) continue;
        char* line = placeLine(build, binaryIndexLineRoom(span.length, record.tagFileLength));
        char* key = line;
        if (line == nullptr) {
            build.key.resize(span.length + 1);
            key = build.key.data();
        }
        const std::uint16_t hash = copyIndexKey(record.keyText, span, key);
        printCounter(build.hashedCount, key);
        HashedEntry entry{0, 0, hash, static_cast<std::uint8_t>(std::min(span.length, kShownKeyBytes))};
        if (line != nullptr) {
            entry.lineLength = static_cast<std::uint32_t>(putLineTail(record, line + span.length) - line);
            entry.place = static_cast<std::uint32_t>(build.heldBytes);
            build.heldBytes += entry.lineLength;
            build.heldCount = build.entries.size() + 1;
        } else {
            entry.lineLength = static_cast<std::uint32_t>(lineLengthOf(record, span));
            build.recordAt.push_back(at);
        }
        build.entries.push_back(entry);
        ++build.hashedCount;
        if (++build.fill[hash / kHashesPerBucket] > kBucketCapacity) return kTooMuchIndexData;
    }
    return build.hashedCount == 0 ? kNoValidData : kSuccess;
}

// Puts the entries in hash order, those of one hash in the order of the work
// file, by counting the entries of each hash.
void sortBuckets(IndexBuild& build, std::uint16_t modeFlags) {
    printProgress(text::kSortPass);
    std::vector<std::uint32_t> first(kIndexHashes + 1, 0);
    for (const HashedEntry& entry : build.entries) ++first[entry.hash + 1u];
    for (std::size_t h = 1; h <= kIndexHashes; ++h) first[h] += first[h - 1];
    build.order.resize(build.entries.size());
    for (std::uint32_t i = 0; i < build.entries.size(); ++i) build.order[first[build.entries[i].hash]++] = i;
    printDone(build.hashedCount, (modeFlags & kInputIndex) ? text::kIndexKind : text::kTagListKind,
              text::kSorted);
}

// Makes the lines of the entries `swept` (numbers of entries that are not
// held, in file order) into `window`, at the places given them, in one
// sweep of the work file. Returns 0, 3 or 4.
ExitCode makeWindow(IndexBuild& build, const std::vector<std::uint32_t>& swept, char* window) {
    for (std::uint32_t i : swept) {
        const HashedEntry& entry = build.entries[i];
        if (!seekInput(build.work, build.recordAt[i - build.heldCount])) return kSeekError;
        WorkRecordView record;
        if (viewWorkRecord(build.work, build.spare, record) != LineRead::Line) return kReadError;
        const IndexKeySpan span = findIndexKey(record.keyText);
        // The work file gave another record than the hash pass read.
        if (span.length == 0 || lineLengthOf(record, span) != entry.lineLength) return kReadError;
        char* line = window + entry.place;
        copyIndexKey(record.keyText, span, line);
        putLineTail(record, line + span.length);
    }
    return kSuccess;
}

// Writes one index line of `hash`; the first line of a hash's group comes
// after a NUL, and the hash's slot in the table points at it. The running
// count shows the hash and the first bytes of the key.
ExitCode writeGroupedLine(IndexBuild& build, OutputFile& out, const HashedEntry& entry, bool firstOfGroup,
                          char* line, std::uint32_t& entryCount) {
    if (firstOfGroup) {
        ExitCode code = writeOutput(out, "", 1);
        if (code != kSuccess) return code;
        build.table.slots[entry.hash + 1] = static_cast<std::uint32_t>(tellOutput(out));
    }
    ExitCode code = writeOutput(out, line, entry.lineLength);
    if (code != kSuccess) return code;
    ++entryCount;
    // The key ends the string for a moment: the line is written already.
    const char keyEnd = line[entry.shownKey];
    line[entry.shownKey] = '\0';
    printCounter(entry.hash, line);
    line[entry.shownKey] = keyEnd;
    return kSuccess;
}

// Ends the data region with its NUL and writes the offset table over its
// room at the start, leaving the position at the end.
ExitCode writeOffsetTable(IndexBuild& build, OutputFile& out) {
    ExitCode code = writeOutput(out, "", 1);
    if (code != kSuccess) return code;
    build.table.slots[0] = 0;
    build.table.slots[kLengthSlot] = static_cast<std::uint32_t>(tellOutput(out));
    unsigned char bytes[kIndexTableSize];
    encodeIndexHashTable(build.table, bytes);
    code = rewriteOutput(out, 0, bytes, sizeof bytes);
    if (code != kSuccess) return code;
    return seekOutputToEnd(out);
}

constexpr std::size_t kFetchAhead = 8;

ExitCode writeIndexLines(IndexBuild& build, EntryWriter& writer) {
    printProgress(text::kWritePass);
    // The lines go just past the room of the offset table, which is written last.
    ExitCode code = seekOutput(writer.output, kIndexTableSize);
    if (code != kSuccess) return code;
    std::vector<char> window;
    std::vector<std::uint32_t> swept;
    const std::size_t count = build.order.size();
    std::size_t from = 0;
    while (from < count) {
        // The lines from `from` on up to the window's room: the held ones
        // need none.
        std::size_t to = from;
        std::size_t windowBytes = 0;
        swept.clear();
        for (; to < count; ++to) {
            const std::uint32_t i = build.order[to];
            if (i < build.heldCount) continue;
            HashedEntry& entry = build.entries[i];
            if (!swept.empty() && windowBytes + entry.lineLength > build.limits.windowBytes) break;
            entry.place = static_cast<std::uint32_t>(windowBytes);
            windowBytes += entry.lineLength;
            swept.push_back(i);
        }
        if (!swept.empty()) {
            window.resize(std::max(window.size(), windowBytes));
            std::sort(swept.begin(), swept.end());
            code = makeWindow(build, swept, window.data());
            if (code != kSuccess) return code;
        }
        for (std::size_t k = from; k < to; ++k) {
            // The lines are read in hash order, scattered over the memory
            // that holds them: fetching them ahead hides the wait.
            if (k + 2 * kFetchAhead < to) __builtin_prefetch(&build.entries[build.order[k + 2 * kFetchAhead]]);
            if (k + kFetchAhead < to) {
                const std::uint32_t ahead = build.order[k + kFetchAhead];
                const char* base = ahead < build.heldCount ? build.held.get() : window.data();
                __builtin_prefetch(base + build.entries[ahead].place);
            }
            const std::uint32_t i = build.order[k];
            const HashedEntry& entry = build.entries[i];
            const bool firstOfGroup = k == 0 || build.entries[build.order[k - 1]].hash != entry.hash;
            char* line = (i < build.heldCount ? build.held.get() : window.data()) + entry.place;
            code = writeGroupedLine(build, writer.output, entry, firstOfGroup, line, writer.entryCount);
            if (code != kSuccess) return code;
        }
        from = to;
    }
    return writeOffsetTable(build, writer.output);
}

}  // namespace

ExitCode buildBinaryIndex(EntryWriter& writer, Entry& /*entry*/) { return buildBinaryIndex(writer, IndexBuildLimits{}); }

ExitCode buildBinaryIndex(EntryWriter& writer, const IndexBuildLimits& limits) {
    auto build = std::make_unique<IndexBuild>();
    build->limits = limits;
    // The work file is read back through the descriptor it was written with,
    // from its start: its name is not looked up again, so nothing put in its
    // place meanwhile can be read instead.
    ExitCode flushed = flushOutput(writer.workFile);
    if (flushed != kSuccess) return flushed;
    if (platform::ops().seek(writer.workFile.fd, 0, platform::SeekFrom::Start) != 0) return kSeekError;
    attachInput(build->work, writer.workFile.fd);
    writer.workReads = 0;
    writer.entryCount = 0;
    ExitCode code = hashEntries(*build, writer);
    if (code == kSuccess) {
        sortBuckets(*build, writer.modeFlags);
        code = writeIndexLines(*build, writer);
    }
    build->work.fd = -1;  // the writer's, who closes it
    if (code != kSuccess) return code;
    printDone(writer.entryCount, text::kIndexKind, text::kWritten);
    return kSuccess;
}

}  // namespace qev
