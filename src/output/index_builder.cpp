#include "output/index_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/list_form.h"
#include "formats/work_record.h"
#include "system/console.h"
#include "system/file_stream.h"
#include "system/messages.h"

namespace qev {
namespace {

struct IndexBuild {
    IndexLines* lines = nullptr;  // the writer's
    std::vector<std::uint64_t> recordAt;  // where the records of the entries not held begin
    std::uint32_t fill[kHashBuckets] = {};
    std::vector<std::uint32_t> order;  // the entries' numbers in the order of the lines
    std::uint32_t hashedCount = 0;
    InputFile work;
    std::vector<char> spare;  // a record that does not lie whole in the input's buffer
    std::string key;          // the key of an entry whose line is not held
    IndexHashTable table;
};

std::size_t lineLengthOf(const WorkRecordView& record, IndexKeySpan span) {
    return binaryIndexLineLength(span.length, record.tagFileLength, record.mark != kNoLocationMark, record.location);
}

// Shows the running count with the key of a held line.
void printHeldKey(std::uint32_t count, const HashedEntry& entry, const char* line) {
    printCounterName(count, line, entry.shownKey());
}

// Counts an entry into its hash's bucket; false when the bucket overflows.
bool countEntry(IndexBuild& build, std::uint16_t hash) {
    ++build.hashedCount;
    return ++build.fill[hash / kHashesPerBucket] <= kBucketCapacity;
}

ExitCode hashEntries(IndexBuild& build, EntryWriter& writer) {
    printProgress(text::kHashPass);
    IndexLines& lines = *build.lines;
    // The entries noted as their records were written: their lines are held.
    for (const HashedEntry& entry : lines.entries) {
        printHeldKey(build.hashedCount, entry, lines.held.get() + entry.place);
        if (!countEntry(build, entry.hash())) return kTooMuchIndexData;
    }
    writer.workReads = lines.notedRecords;
    if (lines.resumeAt != 0 && !seekInput(build.work, lines.resumeAt)) return kSeekError;
    for (;;) {
        ++writer.workReads;
        const std::uint64_t at = tellInput(build.work);
        WorkRecordView record;
        LineRead read = viewWorkRecord(build.work, build.spare, record);
        if (read == LineRead::Failed) return kReadError;
        if (read == LineRead::End) break;
        const IndexKeySpan span = findIndexKey(record.keyText);
        if (span.length == 0) continue;
        // No entry of a list makes a line this long: the work file is not as this run wrote it.
        if (lineLengthOf(record, span) > kLongestIndexLine) return kReadError;
        char* line = placeIndexLine(lines, binaryIndexLineRoom(span.length, record.tagFileLength));
        char* key = line;
        if (line == nullptr) {
            build.key.resize(span.length + 1);
            key = build.key.data();
        }
        const std::uint16_t hash = copyIndexKey(record.keyText, span, key);
        printCounterName(build.hashedCount, key, std::min(span.length, kShownNameBytes));
        if (line != nullptr) {
            holdIndexLine(lines, line, putRecordLineTail(record, line + span.length), span.length, hash);
        } else {
            lines.entries.push_back(hashedEntry(0, lineLengthOf(record, span), hash, span.length));
            build.recordAt.push_back(at);
        }
        if (!countEntry(build, hash)) return kTooMuchIndexData;
    }
    return build.hashedCount == 0 ? kNoValidData : kSuccess;
}

// Puts the entries in hash order, those of one hash in the order of the work
// file, by counting the entries of each hash.
void sortBuckets(IndexBuild& build, std::uint16_t modeFlags) {
    printProgress(text::kSortPass);
    std::vector<std::uint32_t> first(kIndexHashes + 1, 0);
    const HashedEntries& entries = build.lines->entries;
    for (const HashedEntry& entry : entries) ++first[entry.hash() + 1u];
    for (std::size_t h = 1; h <= kIndexHashes; ++h) first[h] += first[h - 1];
    build.order.resize(entries.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) build.order[first[entries[i].hash()]++] = i;
    printDone(build.hashedCount, (modeFlags & kInputIndex) ? text::kIndexKind : text::kTagListKind,
              text::kSorted);
}

// Makes the lines of the entries `swept` (numbers of entries that are not
// held, in file order) into `window`, at the places given them, in one
// sweep of the work file. Returns 0, 3 or 4.
ExitCode makeWindow(IndexBuild& build, const std::vector<std::uint32_t>& swept, char* window) {
    for (std::uint32_t i : swept) {
        const HashedEntry& entry = build.lines->entries[i];
        if (!seekInput(build.work, build.recordAt[i - build.lines->heldCount])) return kSeekError;
        WorkRecordView record;
        if (viewWorkRecord(build.work, build.spare, record) != LineRead::Line) return kReadError;
        const IndexKeySpan span = findIndexKey(record.keyText);
        // The work file gave another record than the hash pass read.
        if (span.length == 0 || lineLengthOf(record, span) != entry.lineLength) return kReadError;
        char* line = window + entry.place;
        copyIndexKey(record.keyText, span, line);
        putRecordLineTail(record, line + span.length);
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
        build.table.slots[entry.hash() + 1] = static_cast<std::uint32_t>(tellOutput(out));
    }
    if (unsigned char* room = outputRoom(out, entry.lineLength)) {
        std::memcpy(room, line, entry.lineLength);
        commitOutput(out, entry.lineLength);
    } else {
        ExitCode code = writeOutput(out, line, entry.lineLength);
        if (code != kSuccess) return code;
    }
    ++entryCount;
    printHeldKey(entry.hash(), entry, line);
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

// The lines of the write pass not held: those of one window at a time.
struct WindowLines {
    std::vector<char> bytes;
    std::vector<std::uint32_t> swept;  // the entries whose lines it holds
};

// Takes the lines from order[from] on into the window, up to its room (the
// held ones need none, and one line always goes in), and makes them; gives
// the end of the lines taken in `to`. Returns 0, 3 or 4.
ExitCode fillWindow(IndexBuild& build, std::size_t from, std::size_t* to, WindowLines& window) {
    IndexLines& lines = *build.lines;
    std::size_t windowBytes = 0;
    window.swept.clear();
    std::size_t k = from;
    for (; k < build.order.size(); ++k) {
        const std::uint32_t i = build.order[k];
        if (i < lines.heldCount) continue;
        HashedEntry& entry = lines.entries[i];
        if (!window.swept.empty() && windowBytes + entry.lineLength > lines.limits.windowBytes) break;
        entry.place = static_cast<std::uint32_t>(windowBytes);
        windowBytes += entry.lineLength;
        window.swept.push_back(i);
    }
    *to = k;
    if (window.swept.empty()) return kSuccess;
    window.bytes.resize(std::max(window.bytes.size(), windowBytes));
    std::sort(window.swept.begin(), window.swept.end());
    return makeWindow(build, window.swept, window.bytes.data());
}

// The lines are read in hash order, scattered over the memory that holds
// them: fetching them this many lines ahead hides the wait.
constexpr std::size_t kFetchAhead = 8;

char* lineOf(IndexBuild& build, std::uint32_t i, WindowLines& window) {
    const IndexLines& lines = *build.lines;
    return (i < lines.heldCount ? lines.held.get() : window.bytes.data()) + lines.entries[i].place;
}

// Writes the lines order[from] to order[to - 1]. Returns 0 or 9.
ExitCode writeLines(IndexBuild& build, EntryWriter& writer, std::size_t from, std::size_t to, WindowLines& window) {
    const HashedEntries& entries = build.lines->entries;
    for (std::size_t k = from; k < to; ++k) {
        if (k + 2 * kFetchAhead < to) __builtin_prefetch(&entries[build.order[k + 2 * kFetchAhead]]);
        if (k + kFetchAhead < to) __builtin_prefetch(lineOf(build, build.order[k + kFetchAhead], window));
        const std::uint32_t i = build.order[k];
        const HashedEntry& entry = entries[i];
        const bool firstOfGroup = k == 0 || entries[build.order[k - 1]].hash() != entry.hash();
        ExitCode code = writeGroupedLine(build, writer.output, entry, firstOfGroup, lineOf(build, i, window),
                                         writer.entryCount);
        if (code != kSuccess) return code;
    }
    return kSuccess;
}

ExitCode writeIndexLines(IndexBuild& build, EntryWriter& writer) {
    printProgress(text::kWritePass);
    // The lines go just past the room of the offset table, which is written last.
    ExitCode code = seekOutput(writer.output, kIndexTableSize);
    if (code != kSuccess) return code;
    WindowLines window;
    for (std::size_t from = 0, to = 0; from < build.order.size(); from = to) {
        code = fillWindow(build, from, &to, window);
        if (code == kSuccess) code = writeLines(build, writer, from, to, window);
        if (code != kSuccess) return code;
    }
    return writeOffsetTable(build, writer.output);
}

}  // namespace

ExitCode buildBinaryIndex(EntryWriter& writer) {
    // The lines are the build's from now on, and go with it.
    std::unique_ptr<IndexLines> lines = std::move(writer.indexLines);
    if (lines == nullptr) lines = startIndexLines(false);
    auto build = std::make_unique<IndexBuild>();
    build->lines = lines.get();
    // The work file is read back through the descriptor it was written with,
    // from its start: its name is not looked up again, so nothing put in its
    // place meanwhile can be read instead. The seek writes out what is buffered first.
    ExitCode code = seekOutput(writer.workFile, 0);
    if (code != kSuccess) return code;
    attachInput(build->work, writer.workFile.fd);
    writer.workReads = 0;
    writer.entryCount = 0;
    code = hashEntries(*build, writer);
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
