#include "locate/line_table.h"

#include <limits>
#include <memory>

#include "scan/byte_scan.h"
#include "scan/line_reader.h"
#include "system/console.h"
#include "system/file_stream.h"
#include "system/platform.h"
#include "system/messages.h"

namespace qev {
namespace {

// What a kept table costs besides its offsets: its place in the list and in
// the map, and its name.
constexpr std::size_t kTableOverhead = 128;

void dropLeastRecent(LineTableStore& store) {
    LineTable& oldest = store.tables.back();
    store.bytesHeld -= lineTableBytes(oldest);
    store.byName.erase(oldest.cachedName);
    store.tables.pop_back();
}

}  // namespace

std::size_t lineTableBytes(const LineTable& table) {
    return table.offsets.capacity() * sizeof(std::uint32_t) + table.cachedName.capacity() + kTableOverhead;
}

LineTable* findLineTable(LineTableStore& store, const std::string& name) {
    // Entries in a row mostly name one file: the newest table is tried first.
    if (!store.tables.empty() && store.tables.front().cachedName == name) return &store.tables.front();
    auto found = store.byName.find(name);
    if (found == store.byName.end()) return nullptr;
    store.tables.splice(store.tables.begin(), store.tables, found->second);
    return &*found->second;
}

namespace {

// The running count of a measuring: the count of a line is written when the
// line starts. The counts of a block are written in one run once it has been
// swept, before the next read, so the console gets the same bytes.
struct LineCounts {
    std::uint32_t first = 1;  // the first count not written yet
    std::uint32_t pending = 0;
};

void writeCounts(LineCounts& counts) {
    if (counts.pending == 0) return;
    printCounterRun(counts.first, counts.first + (counts.pending - 1));
    counts.first += counts.pending;
    counts.pending = 0;
}

// Counts line `lineCount` and notes where it starts, as far as starts are kept.
void startLine(LineTable& table, LineCounts& counts, std::uint64_t at) {
    if (table.lineCount == std::numeric_limits<std::uint32_t>::max()) {
        // The count stands still from here on: each is written as it comes.
        writeCounts(counts);
        printCounter(table.lineCount, "");
    } else {
        ++counts.pending;
    }
    if (at <= std::numeric_limits<std::uint32_t>::max()) table.offsets.push_back(static_cast<std::uint32_t>(at));
}

void endLine(LineTable& table) {
    if (table.lineCount < std::numeric_limits<std::uint32_t>::max()) ++table.lineCount;
}

// The bytes of a block whose line ends are found in one go.
constexpr std::size_t kWindowSize = 4096;

// A measuring under way: the table, its counts not written yet, and where
// the current line begins.
struct Measuring {
    LineTable& table;
    LineCounts counts;
    std::uint64_t lineAt = 0;
};

// Ends the current line, and the pieces of the limit's length before it, at
// `at`; the next line begins there.
void nextLine(Measuring& m, std::uint64_t at) {
    while (at - m.lineAt > kLineLimit) {
        m.lineAt += kLineLimit;
        endLine(m.table);
        startLine(m.table, m.counts, m.lineAt);
    }
    m.lineAt = at;
    endLine(m.table);
    startLine(m.table, m.counts, at);
}

// Takes the `found` line ends of a window, `base` + ends[i], as they are
// when each of its lines fits the limit and is kept and counted; false, with
// nothing taken, when one does not fit.
bool takeWindow(Measuring& m, const std::uint32_t* ends, std::size_t found, std::uint64_t base) {
    std::uint32_t starts[kWindowSize + 4];
    std::uint64_t longest = 0;
    std::uint64_t previous = m.lineAt;
    for (std::size_t i = 0; i < found; ++i) {
        const std::uint64_t end = base + ends[i];
        longest = end - previous > longest ? end - previous : longest;
        previous = end;
        starts[i] = static_cast<std::uint32_t>(end);
    }
    if (longest > kLineLimit) return false;
    m.table.offsets.insert(m.table.offsets.end(), starts, starts + found);
    m.table.lineCount += static_cast<std::uint32_t>(found);
    m.counts.pending += static_cast<std::uint32_t>(found);
    if (found != 0) m.lineAt = previous;
    return true;
}

// Sweeps the `size` bytes read at `blockAt` for their line ends. The pieces
// of a line longer than the limit are ended as soon as they are complete, so
// the counts of a block are all known before the next read.
void sweepBlock(Measuring& m, const char* block, std::size_t size, std::uint64_t blockAt) {
    const LineTable& table = m.table;
    const std::uint64_t blockEnd = blockAt + size;
    // In the common block every line is kept and counted: a window of it
    // whose lines all fit the limit is taken as it is.
    const bool common = blockEnd <= std::numeric_limits<std::uint32_t>::max() &&
                        table.lineCount < std::numeric_limits<std::uint32_t>::max() - size - 1;
    std::uint32_t ends[kWindowSize + 4];
    for (std::size_t from = 0; from < size; from += kWindowSize) {
        const std::size_t length = size - from < kWindowSize ? size - from : kWindowSize;
        const std::size_t found = offsetsAfter(block + from, length, '\n', ends);
        const std::uint64_t base = blockAt + from;
        if (common && takeWindow(m, ends, found, base)) continue;
        for (std::size_t i = 0; i < found; ++i) nextLine(m, base + ends[i]);
    }
    if (blockEnd - m.lineAt >= kLineLimit) nextLine(m, m.lineAt + (blockEnd - m.lineAt) / kLineLimit * kLineLimit);
}

}  // namespace

ExitCode buildLineTable(LineTable& table, const std::string& name) {
    printOut(sjis(text::kReadingLines));
    int fd = -1;
    if (openTagFile(name, &fd) != kSuccess || fd < 0) return kTagFileNotFound;
    table.offsets.clear();
    table.offsets.push_back(0);
    table.lineCount = 1;
    // The count of a line is written when it starts, and once more for the
    // end of the file; the counts of a block before the next read.
    auto block = std::make_unique_for_overwrite<char[]>(kStreamBufferSize);
    std::uint64_t blockAt = 0;
    Measuring m{.table = table, .counts = {}, .lineAt = 0};
    startLine(table, m.counts, 0);
    ExitCode code = kSuccess;
    for (;;) {
        writeCounts(m.counts);
        // Read straight into the block: only where each line ends matters.
        const long n = platform::ops().read(fd, block.get(), kStreamBufferSize);
        if (n < 0) {
            code = kReadError;
            break;
        }
        if (n == 0) {
            if (blockAt > m.lineAt) nextLine(m, blockAt);
            break;
        }
        sweepBlock(m, block.get(), static_cast<std::size_t>(n), blockAt);
        blockAt += static_cast<std::uint64_t>(n);
    }
    writeCounts(m.counts);
    platform::ops().close(fd);
    return code;
}

LineTable& keepLineTable(LineTableStore& store, const std::string& name) {
    // A copy of exactly the size needed; store.unkept keeps its room for the
    // next file measured.
    store.tables.emplace_front();
    LineTable& table = store.tables.front();
    table.offsets.assign(store.unkept.offsets.begin(), store.unkept.offsets.end());
    table.lineCount = store.unkept.lineCount;
    table.cachedName = name;
    store.byName[name] = store.tables.begin();
    store.bytesHeld += lineTableBytes(table);
    while (store.bytesHeld > store.budget && store.tables.size() > 1) dropLeastRecent(store);
    return table;
}

}  // namespace qev
