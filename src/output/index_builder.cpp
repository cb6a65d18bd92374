#include "output/index_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "formats/binary_index.h"
#include "formats/byte_order.h"
#include "formats/work_record.h"
#include "scan/byte_scan.h"
#include "scan/sjis.h"
#include "system/console.h"
#include "system/messages.h"
#include "system/platform.h"

namespace qev {
namespace {

ExitCode hashEntries(IndexBuild& build, RunState& state) {
    printProgress(text::kHashPass);
    for (;;) {
        ++state.currentLine;
        std::uint64_t at = tellInput(build.work);
        std::size_t length = 0;
        int result = readWorkRecord(build.work, build.record, &length);
        if (result == -2) return kReadError;
        if (result == -1) break;
        unsigned char mark;
        char* key = takeIndexKey(build, state, &mark);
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

void sortBuckets(IndexBuild& build, RunState& state) {
    printProgress(text::kSortPass);
    for (std::vector<HashBucketEntry>& bucket : build.buckets)
        std::stable_sort(bucket.begin(), bucket.end(),
                         [](const HashBucketEntry& a, const HashBucketEntry& b) { return a.hash < b.hash; });
    printDone(build.hashedCount, state.mode.inputKind == TagList ? text::kTagListKind : text::kIndexKind,
              text::kSorted);
}

// Formats the index line of the work record in build.record into `line`
// and returns the length of its key, which the line begins with.
std::size_t formatIndexLine(IndexBuild& build, RunState& state, std::string& line) {
    unsigned char mark;
    char* key = takeIndexKey(build, state, &mark);
    line = key;
    std::size_t keyLength = line.size();
    line.push_back('=');
    line += state.entry.tagFile;
    if (mark != kNoLocationMark) {
        bool lineNumber = mark == kLineNumberMark;
        line += lineNumber ? " (" : " <";
        appendNumber(line, state.entry.location, 7);
        line.push_back(lineNumber ? ')' : '>');
    }
    line += "\r\n";
    return keyLength;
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

// Formats every line of `bucket` into `arena`; false (nothing prepared)
// when they would take more than the limit. Returns 0, 3 or 4 in `code`.
bool prepareBucketLines(IndexBuild& build, RunState& state, const std::vector<HashBucketEntry>& bucket,
                        std::string& arena, std::vector<PreparedLine>& lines, ExitCode* code) {
    *code = kSuccess;
    std::size_t bound = 0;
    for (const HashBucketEntry& item : bucket) bound += item.length + kLineOverhead;
    if (bound > kPreparedBytesLimit) return false;
    std::vector<std::uint32_t> order(bucket.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return bucket[x].offset < bucket[y].offset; });
    arena.clear();
    lines.assign(bucket.size(), PreparedLine{});
    std::string line;
    for (std::uint32_t i : order) {
        if (!seekInput(build.work, bucket[i].offset)) {
            *code = kSeekError;
            return true;
        }
        if (readWorkRecord(build.work, build.record) != 0) {
            *code = kReadError;
            return true;
        }
        std::size_t keyLength = formatIndexLine(build, state, line);
        lines[i] = PreparedLine{static_cast<std::uint32_t>(arena.size()), static_cast<std::uint32_t>(line.size()),
                                static_cast<std::uint32_t>(keyLength)};
        arena += line;
    }
    return true;
}

ExitCode writeIndexLines(IndexBuild& build, RunState& state) {
    printProgress(text::kWritePass);
    OutputFile& out = state.output;
    if (!flushOutput(out)) return kWriteError;
    if (!seekOutput(out, kIndexTableSize)) return kSeekError;
    std::string arena;
    std::vector<PreparedLine> prepared;
    std::string line;
    char shownKey[51];
    for (std::vector<HashBucketEntry>& bucket : build.buckets) {
        ExitCode code = kSuccess;
        bool swept = prepareBucketLines(build, state, bucket, arena, prepared, &code);
        if (code != kSuccess) return code;
        int previous = -1;
        for (std::size_t i = 0; i < bucket.size(); ++i) {
            const HashBucketEntry& item = bucket[i];
            const char* text;
            std::size_t length;
            std::size_t keyLength;
            if (swept) {
                text = arena.data() + prepared[i].start;
                length = prepared[i].length;
                keyLength = prepared[i].keyLength;
            } else {
                if (readWorkRecordAt(build.work, item.offset, item.length, build.record) != 0) return kReadError;
                keyLength = formatIndexLine(build, state, line);
                text = line.data();
                length = line.size();
            }
            if (item.hash != previous) {
                if (!writeOutput(out, "", 1)) return kWriteError;
                build.table[item.hash + 1] = static_cast<std::uint32_t>(tellOutput(out));
            }
            previous = item.hash;
            if (!writeOutput(out, text, length)) return kWriteError;
            ++state.entryCount;
            std::size_t shown = keyLength < 50 ? keyLength : 50;
            std::memcpy(shownKey, text, shown);
            shownKey[shown] = '\0';
            printCounter(item.hash, shownKey);
        }
    }
    if (!writeOutput(out, "", 1)) return kWriteError;
    build.table[0] = 0;
    build.table[kLengthSlot] = static_cast<std::uint32_t>(tellOutput(out));
    unsigned char bytes[kIndexTableSize];
    for (std::size_t slot = 0; slot < kIndexSlots; ++slot) writeU32le(bytes + slot * 4, build.table[slot]);
    // The lines still buffered are written first, so a full disk shows as a
    // write error, not as a failed seek.
    if (!flushOutput(out)) return kWriteError;
    if (!seekOutput(out, 0)) return kSeekError;
    if (!writeOutput(out, bytes, sizeof bytes) || !flushOutput(out)) return kWriteError;
    if (!seekOutputToEnd(out)) return kSeekError;
    return kSuccess;
}

}  // namespace

char* takeIndexKey(IndexBuild& build, RunState& state, unsigned char* mark) {
    *mark = decodeWorkRecord(build.record, state.entry);
    char* key = skipSet(state.entry.keyText, kBlanks);
    *findFirstOf(key, kBlanks) = '\0';
    toUpperSjis(key);
    return key;
}

ExitCode buildBinaryIndex(RunState& state) {
    auto build = std::make_unique<IndexBuild>();
    int fd = platform::ops().open(state.workFileName.c_str(), platform::OpenMode::ReadNoFollow);
    if (fd < 0) {
        printOpenFailure(text::kTemporaryFile, state.workFileName.c_str());
        return kOpenFailed;
    }
    attachInput(build->work, fd);
    state.currentLine = 0;
    state.entryCount = 0;
    ExitCode code = hashEntries(*build, state);
    if (code == kSuccess) {
        sortBuckets(*build, state);
        code = writeIndexLines(*build, state);
    }
    closeInput(build->work);
    if (code != kSuccess) return code;
    printDone(state.entryCount, text::kIndexKind, text::kWritten);
    return kSuccess;
}

}  // namespace qev
