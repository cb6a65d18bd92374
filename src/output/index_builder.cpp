#include "output/index_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "formats/binary_index.h"
#include "formats/index_hash_table.h"
#include "formats/list_form.h"
#include "formats/work_record.h"
#include "system/console.h"
#include "system/messages.h"
#include "system/platform.h"

namespace qev {
namespace {

ExitCode hashEntries(IndexBuild& build, EntryWriter& writer, Entry& entry) {
    printProgress(text::kHashPass);
    for (;;) {
        ++writer.workReads;
        std::uint64_t at = tellInput(build.work);
        LineRead read = readWorkRecord(build.work, build.record);
        if (read == LineRead::Failed) return kReadError;
        if (read == LineRead::End) break;
        unsigned char mark;
        char* key = takeIndexKey(build.record, entry, &mark);
        if (*key == '\0') continue;
        printCounter(build.hashedCount, key);
        std::uint16_t hash = indexKeyHash(key);
        const std::size_t keyLength = std::strlen(key);
        const std::size_t lineLength =
            binaryIndexLineLength(keyLength, std::strlen(entry.tagFile), mark != kNoLocationMark, entry.location);
        build.entries.push_back(HashBucketEntry{at, 0, static_cast<std::uint32_t>(lineLength),
                                                static_cast<std::uint16_t>(std::min<std::size_t>(keyLength, UINT16_MAX)), hash});
        ++build.hashedCount;
        if (++build.fill[hash / kHashesPerBucket] > kBucketCapacity) return kTooMuchIndexData;
    }
    return build.hashedCount == 0 ? kNoValidData : kSuccess;
}

// Puts the entries in hash order, those of one hash in the order of the work
// file, by counting the entries of each hash: `order` gets the entries'
// numbers, and each entry the place of its line among the lines written.
void sortBuckets(IndexBuild& build, std::uint16_t modeFlags) {
    printProgress(text::kSortPass);
    std::vector<std::uint32_t> first(kIndexHashes + 1, 0);
    for (const HashBucketEntry& item : build.entries) ++first[item.hash + 1u];
    for (std::size_t h = 1; h <= kIndexHashes; ++h) first[h] += first[h - 1];
    build.order.assign(build.entries.size(), 0);
    for (std::uint32_t i = 0; i < build.entries.size(); ++i) build.order[first[build.entries[i].hash]++] = i;
    std::uint32_t lineAt = 0;
    for (std::uint32_t i : build.order) {
        build.entries[i].lineAt = lineAt;
        lineAt += build.entries[i].lineLength;
    }
    printDone(build.hashedCount, (modeFlags & kInputIndex) ? text::kIndexKind : text::kTagListKind,
              text::kSorted);
}

// Formats the index line of the work record in `record` into `line`, with
// `entry` set from the record.
void formatIndexLine(std::vector<char>& record, Entry& entry, std::string& line) {
    unsigned char mark;
    char* key = takeIndexKey(record, entry, &mark);
    formatBinaryIndexLine(key, entry.tagFile, mark != kNoLocationMark,
                          mark == kFilePointerMark ? kFilePointer : kLineNumber, entry.location, line);
}

// The lines are made in windows of up to this many bytes of the index, each
// window in one sweep of the work file in file order: a whole index of
// this size or less reads the work file once more, after the hash pass.
constexpr std::uint64_t kWindowBytes = 1u << 20;

// The buffers of the write pass, kept from window to window for their capacity.
struct WritePass {
    std::string window;
    std::string line;
};

// Writes one index line of `hash`; the first line of a hash's group comes
// after a NUL, and the hash's slot in the table points at it. The first 50
// bytes of its key are shown with the running count.
ExitCode writeGroupedLine(IndexBuild& build, EntryWriter& writer, std::uint16_t hash, bool firstOfGroup,
                          std::string_view line, std::size_t keyLength) {
    OutputFile& out = writer.output;
    if (firstOfGroup) {
        ExitCode code = writeOutput(out, "", 1);
        if (code != kSuccess) return code;
        build.table.slots[hash + 1] = static_cast<std::uint32_t>(tellOutput(out));
    }
    ExitCode code = writeOutput(out, line.data(), line.size());
    if (code != kSuccess) return code;
    ++writer.entryCount;
    char shownKey[51];
    std::size_t shown = keyLength < 50 ? keyLength : 50;
    std::memcpy(shownKey, line.data(), shown);
    shownKey[shown] = '\0';
    printCounter(hash, shownKey);
    return kSuccess;
}

// Makes the lines of the entries order[from] to order[to - 1], which begin
// `windowAt` bytes into the lines, in one sweep of the work file, and
// writes them in order. Returns 0, 3, 4 or 9.
ExitCode writeWindow(IndexBuild& build, EntryWriter& writer, Entry& entry, std::size_t from, std::size_t to,
                     std::uint64_t windowAt, WritePass& pass) {
    const HashBucketEntry& last = build.entries[build.order[to - 1]];
    pass.window.assign(static_cast<std::size_t>(last.lineAt + last.lineLength - windowAt), '\0');
    const std::uint64_t windowEnd = windowAt + pass.window.size();
    for (const HashBucketEntry& item : build.entries) {
        if (item.lineAt < windowAt || item.lineAt >= windowEnd) continue;
        if (!seekInput(build.work, item.offset)) return kSeekError;
        if (readWorkRecord(build.work, build.record) != LineRead::Line) return kReadError;
        formatIndexLine(build.record, entry, pass.line);
        // The work file gave another record than the hash pass read.
        if (pass.line.size() != item.lineLength) return kReadError;
        std::memcpy(pass.window.data() + (item.lineAt - windowAt), pass.line.data(), pass.line.size());
    }
    for (std::size_t k = from; k < to; ++k) {
        const HashBucketEntry& item = build.entries[build.order[k]];
        const bool firstOfGroup = k == 0 || build.entries[build.order[k - 1]].hash != item.hash;
        const std::string_view line(pass.window.data() + (item.lineAt - windowAt), item.lineLength);
        ExitCode code = writeGroupedLine(build, writer, item.hash, firstOfGroup, line, item.keyLength);
        if (code != kSuccess) return code;
    }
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

ExitCode writeIndexLines(IndexBuild& build, EntryWriter& writer, Entry& entry) {
    printProgress(text::kWritePass);
    // The lines go just past the room of the offset table, which is written last.
    ExitCode code = seekOutput(writer.output, kIndexTableSize);
    if (code != kSuccess) return code;
    WritePass pass;
    std::size_t from = 0;
    while (from < build.order.size()) {
        const std::uint64_t windowAt = build.entries[build.order[from]].lineAt;
        std::size_t to = from + 1;
        while (to < build.order.size() &&
               build.entries[build.order[to]].lineAt + build.entries[build.order[to]].lineLength - windowAt <= kWindowBytes)
            ++to;
        code = writeWindow(build, writer, entry, from, to, windowAt, pass);
        if (code != kSuccess) return code;
        from = to;
    }
    return writeOffsetTable(build, writer.output);
}

}  // namespace

char* takeIndexKey(std::vector<char>& record, Entry& entry, unsigned char* mark) {
    *mark = decodeWorkRecord(record, entry);
    return cutIndexKey(entry.keyText);
}

ExitCode buildBinaryIndex(EntryWriter& writer, Entry& entry) {
    auto build = std::make_unique<IndexBuild>();
    // The work file is read back through the descriptor it was written with,
    // from its start: its name is not looked up again, so nothing put in its
    // place meanwhile can be read instead.
    ExitCode flushed = flushOutput(writer.workFile);
    if (flushed != kSuccess) return flushed;
    if (platform::ops().seek(writer.workFile.fd, 0, platform::SeekFrom::Start) != 0) return kSeekError;
    attachInput(build->work, writer.workFile.fd);
    writer.workReads = 0;
    writer.entryCount = 0;
    ExitCode code = hashEntries(*build, writer, entry);
    if (code == kSuccess) {
        sortBuckets(*build, writer.modeFlags);
        code = writeIndexLines(*build, writer, entry);
    }
    build->work.fd = -1;  // the writer's, who closes it
    if (code != kSuccess) return code;
    printDone(writer.entryCount, text::kIndexKind, text::kWritten);
    return kSuccess;
}

}  // namespace qev
