// The locations of a chunk converted run by run against the same lines
// converted one entry at a time: the lines, where each ends, and the
// unconverted entries must be the same, also where a location gains or loses
// digits and where a line starts past 4 GiB. The TAG files' tables are made
// up and held, so that no file is read.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/text_line.h"
#include "output/chunk_locations.h"
#include "system/console.h"

namespace qev {
namespace {

// Holds a made-up table for `name`: line k starts at k * `step`; only the
// starts of the first `stored` lines are kept, as for a file past 4 GiB.
void holdTable(LocationState& state, const std::string& name, std::uint32_t lines, std::uint32_t step,
               std::uint32_t stored) {
    LineTable& table = state.lineTables.unkept;
    table.offsets.clear();
    for (std::uint32_t k = 0; k <= lines && k < stored; ++k) table.offsets.push_back(k * step);
    table.lineCount = lines;
    keepLineTable(state.lineTables, name);
}

void holdTables(LocationState& state) {
    holdTable(state, "A.TXT", 30000, 1000, 30001);  // from line 10000 on, pointers of eight digits
    holdTable(state, "B.TXT", 500, 40, 501);
    holdTable(state, "C.TXT", 3000, 1500000, 2864);  // the lines from 2864 on start past 4 GiB
}

struct Converted {
    std::string bytes;
    std::vector<std::uint32_t> ends;
    std::uint32_t unconverted = 0;
    std::string firstUnconverted;
};

// The lines one entry at a time, as the analysis phase converts and writes them.
Converted oneAtATime(const std::string& list, ConversionOption conversion) {
    LocationState state;
    holdTables(state);
    Converted converted;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find('\n', at) + 1;
        std::string line = list.substr(at, end - at);
        at = end;
        line.push_back('\0');
        Entry entry;
        ExitCode refusal = kSuccess;
        if (parseTagText(line.data(), entry, &refusal) != LineResult::Entry) continue;
        const ExitCode code = convertLocation(entry, conversion, state);
        EXPECT_TRUE(code == kSuccess || code == kTagFileNotFound);
        std::string text;
        formatTextTagLine(entry, text);
        converted.bytes += text;
        converted.ends.push_back(static_cast<std::uint32_t>(converted.bytes.size()));
    }
    converted.unconverted = state.unconvertedCount;
    converted.firstUnconverted = state.firstUnconvertedName;
    return converted;
}

// The same lines as a chunk converted by ChunkLocations, the lines of each
// run taken as the pipeline takes them, before the next run is asked for.
Converted byRuns(const std::string& list, ConversionOption conversion) {
    TextChunk chunk;
    std::memcpy(chunk.input.get(), list.data(), list.size());
    chunk.inputSize = list.size();
    convertTextChunk(chunk, {.indexInput = false, .indexOutput = false, .conversion = conversion});
    EXPECT_FALSE(chunk.stopped);
    LocationState state;
    holdTables(state);
    std::vector<char> spare(ChunkLocations::kSpareRoom);
    ChunkLocations locations(chunk, conversion, state, spare.data());
    Converted converted;
    std::size_t first = 0;
    for (;;) {
        const std::size_t last = locations.convertRun();
        const std::size_t from = first == 0 ? 0 : chunk.ends[first - 1];
        if (last > first) converted.bytes.append(locations.bytes() + from, chunk.ends[last - 1] - from);
        if (last == chunk.ends.size()) break;
        const ExitCode code = locations.convertLookedUp();
        EXPECT_TRUE(code == kSuccess || code == kTagFileNotFound);
        first = last;
    }
    converted.ends = chunk.ends;
    converted.unconverted = state.unconvertedCount;
    converted.firstUnconverted = state.firstUnconvertedName;
    return converted;
}

// A list of entries naming the three files (and a missing one, and
// LIST_JUMP) in runs, with locations of both kinds.
std::string makeList(std::uint32_t seed, int lines) {
    std::mt19937 random(seed);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const char* const names[] = {"A.TXT", "a.txt", "B.TXT", "C.TXT", "MISSING.TXT", "LIST_JUMP"};
    std::string list;
    const char* name = names[0];
    for (int i = 0; i < lines; ++i) {
        if (pick(25) == 0) name = names[pick(6)];
        const std::uint32_t number = pick(4) == 0 ? pick(4294967295u) : pick(4) == 0 ? pick(40000) : pick(40000000);
        const bool pointer = pick(2) == 0;
        list += std::string(name) + (pointer ? "<" : "(") + std::to_string(number) + (pointer ? ">" : ")");
        list += pick(3) == 0 ? ":text\r\n" : "\r\n";
    }
    return list;
}

TEST(ChunkLocations, RunsGiveTheLinesOfOneEntryAtATime) {
    // The missing file is looked for, with nothing shown.
    setQuiet(true);
    for (ConversionOption conversion : {Pointer, Line}) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::to_string(conversion) + " seed " + std::to_string(seed));
            const std::string list = makeList(seed, 1500);
            const Converted one = oneAtATime(list, conversion);
            const Converted runs = byRuns(list, conversion);
            EXPECT_TRUE(runs.bytes == one.bytes) << "the lines differ";
            EXPECT_EQ(runs.ends, one.ends);
            EXPECT_EQ(runs.unconverted, one.unconverted);
            EXPECT_EQ(runs.firstUnconverted, one.firstUnconverted);
            EXPECT_GT(one.unconverted, 0u);
        }
    }
    setQuiet(false);
}

}  // namespace
}  // namespace qev
