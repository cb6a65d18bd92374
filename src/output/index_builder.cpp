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
        std::size_t length = 0;
        LineRead read = readWorkRecord(build.work, build.record, &length);
        if (read == LineRead::Failed) return kReadError;
        if (read == LineRead::End) break;
        unsigned char mark;
        char* key = takeIndexKey(build.record, entry, &mark);
        if (*key == '\0') continue;
        printCounter(build.hashedCount, key);
        std::uint16_t hash = indexKeyHash(key);
        std::vector<HashBucketEntry>& bucket = build.buckets[hash / kHashesPerBucket];
        bucket.push_back(HashBucketEntry{at, static_cast<std::uint32_t>(length), hash});
        ++build.hashedCount;
        if (bucket.size() > kBucketCapacity) return kTooMuchIndexData;
    }
    return build.hashedCount == 0 ? kNoValidData : kSuccess;
}

void sortBuckets(IndexBuild& build, std::uint16_t modeFlags) {
    printProgress(text::kSortPass);
    for (std::vector<HashBucketEntry>& bucket : build.buckets)
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const HashBucketEntry& a, const HashBucketEntry& b) { return a.hash < b.hash; });
    printDone(build.hashedCount, (modeFlags & kInputIndex) ? text::kIndexKind : text::kTagListKind,
              text::kSorted);
}

// Formats the index line of the work record in `record` into `line`, with
// `entry` set from the record, and returns the length of its key, which the
// line begins with.
std::size_t formatIndexLine(std::vector<char>& record, Entry& entry, std::string& line) {
    unsigned char mark;
    char* key = takeIndexKey(record, entry, &mark);
    formatBinaryIndexLine(key, entry.tagFile, mark != kNoLocationMark,
                          mark == kFilePointerMark ? kFilePointer : kLineNumber, entry.location, line);
    return std::strlen(key);
}

// A bucket's lines, formatted in one sweep of the work file in file order so
// that the write pass need not fetch its records one by one.
struct PreparedLine {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t keyLength = 0;
};
constexpr std::size_t kPreparedBytesLimit = 1u << 20;
constexpr std::size_t kLineOverhead = 16;  // "=", " (", ")" and CR LF around the record's text

// Formats every line of `bucket` into `arena`; `swept` is false (nothing
// prepared) when they would take more than the limit. Returns 0, 3 or 4.
ExitCode prepareBucketLines(IndexBuild& build, Entry& entry, const std::vector<HashBucketEntry>& bucket,
                            std::string& arena, std::vector<PreparedLine>& lines, bool* swept) {
    *swept = false;
    std::size_t bound = 0;
    for (const HashBucketEntry& item : bucket) bound += item.length + kLineOverhead;
    if (bound > kPreparedBytesLimit) return kSuccess;
    std::vector<std::uint32_t> order(bucket.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return bucket[x].offset < bucket[y].offset; });
    arena.clear();
    lines.assign(bucket.size(), PreparedLine{});
    std::string line;
    for (std::uint32_t i : order) {
        if (!seekInput(build.work, bucket[i].offset)) return kSeekError;
        if (readWorkRecord(build.work, build.record) != LineRead::Line) return kReadError;
        std::size_t keyLength = formatIndexLine(build.record, entry, line);
        lines[i] = PreparedLine{static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(line.size()),
                                static_cast<std::uint32_t>(keyLength)};
        arena += line;
    }
    *swept = true;
    return kSuccess;
}

// The buffers of the write pass, kept from bucket to bucket for their capacity.
struct WritePass {
    std::string arena;
    std::vector<PreparedLine> prepared;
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

ExitCode writeBucket(IndexBuild& build, EntryWriter& writer, Entry& entry,
                     const std::vector<HashBucketEntry>& bucket, WritePass& pass) {
    bool swept = false;
    ExitCode code = prepareBucketLines(build, entry, bucket, pass.arena, pass.prepared, &swept);
    if (code != kSuccess) return code;
    for (std::size_t i = 0; i < bucket.size(); ++i) {
        const HashBucketEntry& item = bucket[i];
        std::string_view line;
        std::size_t keyLength;
        if (swept) {
            line = std::string_view(pass.arena).substr(pass.prepared[i].start, pass.prepared[i].length);
            keyLength = pass.prepared[i].keyLength;
        } else {
            code = readWorkRecordAt(build.work, item.offset, item.length, build.record);
            if (code != kSuccess) return code;
            keyLength = formatIndexLine(build.record, entry, pass.line);
            line = pass.line;
        }
        const bool firstOfGroup = i == 0 || bucket[i - 1].hash != item.hash;
        code = writeGroupedLine(build, writer, item.hash, firstOfGroup, line, keyLength);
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
    for (const std::vector<HashBucketEntry>& bucket : build.buckets) {
        code = writeBucket(build, writer, entry, bucket, pass);
        if (code != kSuccess) return code;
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
