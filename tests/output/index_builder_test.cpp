// The binary index builder: a work file written here is turned into a
// binary index, which is then checked byte for byte or against the rules
// of its offset table and groups; and whole runs in the test process that
// build the same index both ways the write pass has.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formats/binary_index.h"
#include "formats/work_record.h"
#include "output/index_builder.h"
#include "support/in_process_run.h"
#include "support/writer_fixture.h"

namespace qev {
namespace {

using qevtest::hex;
using qevtest::readLe32;

struct WorkEntry {
    std::string tagFile;
    std::string locationText;  // empty: no location
    std::uint16_t locationKind;
    std::uint32_t location;
    std::string keyText;
};

class IndexBuilderTest : public ::testing::Test {
protected:
    // Writes the work file; with `noted`, as the analysis phase of a binary
    // index writes it, noting the lines of the entries under those limits.
    void writeWork(std::vector<WorkEntry> entries, const IndexBuildLimits* noted = nullptr) {
        ::unlink("work");
        ASSERT_TRUE(openOutput(state->writer.workFile, "work", platform::OpenMode::CreateNew));
        if (noted != nullptr) state->writer.indexLines = startIndexLines(true, *noted);
        for (WorkEntry& e : entries) {
            state->entry.tagFile = e.tagFile.data();
            state->entry.locationText = e.locationText.data();
            state->entry.locationKind = e.locationKind;
            state->entry.location = e.location;
            state->entry.keyText = e.keyText.data();
            ASSERT_EQ(noted != nullptr ? writeWorkEntry(state->writer, state->entry)
                                       : writeWorkRecord(state->writer.workFile, state->entry),
                      kSuccess);
        }
        // Left open and unflushed, as the analysis phase may leave it.
        state->writer.workFileName = "work";
    }
    // Builds the index into "out" and returns the build's result.
    ExitCode build(const IndexBuildLimits* limits = nullptr) {
        state->writer.modeFlags = kOutputIndex | kOutputBinary;  // from a TAG list
        EXPECT_TRUE(openOutput(state->writer.output, "out", platform::OpenMode::WriteNew));
        if (limits != nullptr && state->writer.indexLines == nullptr)
            state->writer.indexLines = startIndexLines(false, *limits);
        ExitCode code = buildBinaryIndex(state->writer);
        EXPECT_EQ(closeOutput(state->writer.output), kSuccess);
        EXPECT_EQ(closeOutput(state->writer.workFile), kSuccess) << "the builder leaves the work file open";
        return code;
    }
    std::string output() { return qevtest::readFile("out"); }

    qevtest::ScratchDir scratch{true};
    qevtest::ConsoleCapture console;
    std::unique_ptr<qevtest::WriterRecords> state = qevtest::makeWriter();
};

std::string table(const std::vector<std::pair<std::size_t, std::uint32_t>>& slots) {
    std::string bytes(4104, '\0');
    for (auto [slot, value] : slots) bytes.replace(slot * 4, 4, qevtest::le32(value));
    return bytes;
}

TEST_F(IndexBuilderTest, TwoEntryExampleByteForByte) {
    writeWork({{"DOC\\A.TXT", "12", kLineNumber, 12, "ABC"}, {"DOC\\B.TXT", "", kLineNumber, 0, "AB"}});
    ASSERT_EQ(build(), kSuccess);
    std::string expected = table({{67, 4105}, {262, 4120}, {1025, 4146}}) + std::string(1, '\0') +
                           "AB=DOC\\B.TXT\r\n" + std::string(1, '\0') + "ABC=DOC\\A.TXT (0000012)\r\n" +
                           std::string(1, '\0');
    ASSERT_EQ(expected.size(), 4146u);
    std::string file = output();
    ASSERT_EQ(file.size(), expected.size()) << hex(file.substr(std::min<std::size_t>(file.size(), 4104)));
    EXPECT_EQ(file, expected) << "data region " << hex(file.substr(4104));
    EXPECT_EQ(state->writer.entryCount, 2u);
}

// The console of a build: each pass's progress line; the hash pass counts
// the entries from 00000, the write pass shows each line's hash.
TEST_F(IndexBuilderTest, ConsoleShowsThePassesAndTheirCounts) {
    writeWork({{"DOC\\A.TXT", "12", kLineNumber, 12, "abc more"}, {"DOC\\B.TXT", "", kLineNumber, 0, ""},
               {"DOC\\B.TXT", "", kLineNumber, 0, "AB"}});
    console.clear();
    ASSERT_EQ(build(), kSuccess);
    const std::string erase = "\x1b[2K\x1b[80D";
    auto progress = [&](const std::string& pass) { return erase + "\x1b[5m   " + pass + "\x92\x86...\x1b[m  "; };
    auto counter = [](const std::string& number, const std::string& key) {
        return "\x1b[s" + number + " " + key + "\x1b[0K\x1b[u";
    };
    const std::string tagList = "TAG\xd8\xbd\xc4", index = "\xb2\xdd\xc3\xde\xaf\xb8\xbd";
    const std::string sorted = "\xbf\xb0\xc4\x82\xb5", written = "\x8f\x91\x82\xab\x8d\x9e\x82\xdd";
    auto done = [&](const std::string& number, const std::string& kind, const std::string& verb) {
        return erase + "   " + number + " \x8c\xc2\x82\xcc" + kind + "\x82\xf0" + verb + "\x82\xdc\x82\xb5\x82\xbd.\n";
    };
    std::string expected = progress("Hash \x8c\x76\x8e\x5a") + counter("00000", "ABC") + counter("00001", "AB") +
                           progress("\xbf\xb0\xc4") + done("00002", tagList, sorted) + progress(written) +
                           counter("00066", "AB") + counter("00261", "ABC") + done("00002", index, written);
    EXPECT_EQ(console.out(), expected) << "got      " << hex(console.out()) << "\nexpected " << hex(expected);
    EXPECT_EQ(state->writer.workReads, 4u);  // three records and the read that finds the end
}

TEST_F(IndexBuilderTest, SingleEntryWithAKeyLongerThanTwentyBytes) {
    const std::string key = "VERYLONGKEYOFTHIRTYBYTES012345";
    writeWork({{"F.TXT", "1", kFilePointer, 12345678, key + " and words"}});
    ASSERT_EQ(build(), kSuccess);
    std::string line = key + "=F.TXT <12345678>\r\n";
    std::uint32_t length = static_cast<std::uint32_t>(4104 + 1 + line.size() + 1);
    std::string expected = table({{indexKeyHash(key.c_str()) + 1u, 4105}, {1025, length}}) + std::string(1, '\0') +
                           line + std::string(1, '\0');
    std::string file = output();
    EXPECT_EQ(file, expected) << "data region " << hex(file.substr(std::min<std::size_t>(file.size(), 4104)));
}

std::string expectedLine(const WorkEntry& e) {
    std::string key = e.keyText.substr(e.keyText.find_first_not_of(" \t"));
    key = key.substr(0, key.find_first_of(" \t\r"));
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    std::string line = key + "=" + e.tagFile;
    if (!e.locationText.empty()) {
        std::string digits = std::to_string(e.location);
        if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
        line += e.locationKind == kLineNumber ? " (" + digits + ")" : " <" + digits + ">";
    }
    return line + "\r\n";
}

TEST_F(IndexBuilderTest, TableAndGroupsHoldForManyKeys) {
    std::vector<WorkEntry> entries;
    for (int i = 0; i < 400; ++i) {
        std::string key;
        key.push_back(static_cast<char>('A' + i % 26));
        key.push_back(static_cast<char>('A' + (i / 26) % 26));
        key.push_back(static_cast<char>('a' + i % 17));
        if (i % 5 == 0) key = "abc and more words";  // a TAG list comment: its first word is the key
        if (i % 7 == 0) key += "\r\n";
        if (i % 11 == 0) key = "A";                   // hash 0
        if (i % 13 == 0) key = "A>A";                 // hash 1023
        if (i % 29 == 0) key = std::string(40, 'Q');  // a long key, written whole
        std::string location = i % 3 == 0 ? "" : "1";
        std::uint16_t kind = i % 2 == 0 ? kLineNumber : kFilePointer;
        entries.push_back({"DIR\\FILE" + std::to_string(i % 9) + ".TXT", location, kind,
                           static_cast<std::uint32_t>(i * 997), key});
    }
    writeWork(entries);
    ASSERT_EQ(build(), kSuccess);
    std::string file = output();
    ASSERT_GT(file.size(), 4104u);

    EXPECT_EQ(readLe32(file, 0), 0u);
    EXPECT_EQ(readLe32(file, 1025 * 4), file.size());
    EXPECT_EQ(file[4104], '\0');
    EXPECT_EQ(file.back(), '\0');
    std::vector<std::string> lines;
    std::size_t groups = 0;
    std::uint32_t previous = 0;
    for (std::size_t h = 0; h < 1024; ++h) {
        std::uint32_t v = readLe32(file, (h + 1) * 4);
        if (v == 0) continue;
        SCOPED_TRACE("hash " + std::to_string(h) + " at " + std::to_string(v));
        ++groups;
        ASSERT_GE(v, 4105u);
        ASSERT_LT(v, file.size());
        EXPECT_GT(v, previous);
        previous = v;
        EXPECT_EQ(file[v - 1], '\0');
        std::size_t end = file.find('\0', v);
        ASSERT_NE(end, std::string::npos);
        std::string group = file.substr(v, end - v);
        ASSERT_FALSE(group.empty());
        for (std::size_t at = 0; at < group.size();) {
            std::size_t lineEnd = group.find("\r\n", at);
            ASSERT_NE(lineEnd, std::string::npos) << hex(group.substr(at));
            std::string line = group.substr(at, lineEnd + 2 - at);
            std::string key = line.substr(0, line.find('='));
            EXPECT_EQ(indexKeyHash(key.c_str()), h) << line;
            lines.push_back(line);
            at = lineEnd + 2;
        }
    }
    EXPECT_EQ(readLe32(file, 4), 4105u);  // the group of hash 0 always comes first

    std::vector<std::string> expected;
    std::size_t lineBytes = 0;
    for (const WorkEntry& e : entries) {
        expected.push_back(expectedLine(e));
        lineBytes += expected.back().size();
    }
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(file.size(), 4104 + groups + 1 + lineBytes);
    EXPECT_EQ(state->writer.entryCount, entries.size());
}

TEST_F(IndexBuilderTest, EmptyKeysArePassedOver) {
    writeWork({{"A.TXT", "", kLineNumber, 0, ""},
               {"B.TXT", "1", kLineNumber, 1, " \t \r\n"},
               {"C.TXT", "", kLineNumber, 0, "  key text"},
               {"D.TXT", "", kLineNumber, 0, "\t"}});
    ASSERT_EQ(build(), kSuccess);
    std::string line = "KEY=C.TXT\r\n";
    std::string expected = table({{indexKeyHash("KEY") + 1u, 4105}, {1025, 4104 + 1 + 11 + 1}}) +
                           std::string(1, '\0') + line + std::string(1, '\0');
    std::string file = output();
    EXPECT_EQ(file, expected) << "data region " << hex(file.substr(std::min<std::size_t>(file.size(), 4104)));
    EXPECT_EQ(state->writer.entryCount, 1u);
}

TEST_F(IndexBuilderTest, OnlyEmptyKeysOrNoRecordsGiveNoValidData) {
    writeWork({});
    EXPECT_EQ(build(), kNoValidData);
    EXPECT_EQ(output().size(), 0u);

    writeWork({{"A.TXT", "", kLineNumber, 0, "   "}});
    EXPECT_EQ(build(), kNoValidData);
    EXPECT_EQ(output().size(), 0u);
}

// A record whose line would be longer than any list's entry makes (a work
// file that is not as the run wrote it) ends the build as a failed read,
// held or not; one of the longest line there can be is built.
TEST_F(IndexBuilderTest, ARecordLongerThanAnyEntryEndsTheBuild) {
    const std::string name(kLongestIndexLine, 'N');
    for (const IndexBuildLimits& limits : {IndexBuildLimits{}, IndexBuildLimits{0, 1}}) {
        writeWork({{"A.TXT", "", kLineNumber, 0, "KEY"}, {name, "", kLineNumber, 0, "K"}});
        EXPECT_EQ(build(&limits), kReadError);
        writeWork({{"A.TXT", "", kLineNumber, 0, "KEY"}, {name.substr(4), "", kLineNumber, 0, "K"}});
        EXPECT_EQ(build(&limits), kSuccess);
        // Two groups: "KEY=A.TXT\r\n" and the longest line there can be.
        EXPECT_EQ(output().size(), kIndexTableSize + 1 + 11 + 1 + kLongestIndexLine + 1);
    }
}

// The work file is read from its start through the descriptor it was
// written with, whatever has its name by then.
TEST_F(IndexBuilderTest, WorkFileIsReadThroughItsDescriptorNotItsName) {
    writeWork({{"A.TXT", "1", kLineNumber, 1, "key one"}});
    ASSERT_EQ(::unlink("work"), 0);
    qevtest::writeFile("work", "PLANTED.TXT planted\r\n");
    EXPECT_EQ(build(), kSuccess);
    const std::string text = output();
    EXPECT_NE(text.find("KEY=A.TXT (0000001)\r\n"), std::string::npos) << hex(text);
    EXPECT_EQ(text.find("PLANTED"), std::string::npos) << hex(text);
}

std::vector<WorkEntry> crowdedBucket(int inFirstBucket) {
    std::vector<WorkEntry> entries = {{"OTHER.TXT", "", kLineNumber, 0, "A-C"}};  // hash 900, the last bucket
    for (int i = 0; i < inFirstBucket; ++i) entries.push_back({"F", "", kLineNumber, 0, "A"});  // hash 0
    return entries;
}

TEST_F(IndexBuilderTest, BucketHolds10899Entries) {
    writeWork(crowdedBucket(10899));
    ASSERT_EQ(build(), kSuccess);
    std::string file = output();
    EXPECT_EQ(file.size(), 4104u + 3 + 10899 * 5 + 15);  // "A=F\r\n" lines and "A-C=OTHER.TXT\r\n"
    EXPECT_EQ(readLe32(file, 4), 4105u);
    EXPECT_EQ(readLe32(file, 901 * 4), 4105u + 10899 * 5 + 1);
    EXPECT_EQ(state->writer.entryCount, 10900u);
}

TEST_F(IndexBuilderTest, The10900thEntryOfABucketEndsTheBuild) {
    writeWork(crowdedBucket(10900));
    EXPECT_EQ(build(), kTooMuchIndexData);
    EXPECT_EQ(output().size(), 0u);
}

// Entries made to trouble the build: keys that share a hash (they differ in
// their first byte only), keys longer than the 50 bytes a running count
// shows, Shift-JIS keys whose second bytes look like lower-case letters or
// that end in a lead byte, blanks and tabs before a key, a CR inside the
// text, texts without a key, names empty or in Shift-JIS, and locations of
// every width.
std::vector<WorkEntry> troublesomeEntries(std::size_t count) {
    std::mt19937 random(20);
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::uint32_t locations[] = {0, 7, 123, 9999999, 10000000, 4294967295u};
    std::vector<WorkEntry> entries;
    for (std::size_t n = 0; n < count; ++n) {
        std::string key;
        switch (pick(6)) {
        case 0: key = std::string(1, static_cast<char>('A' + pick(26))) + "bc"; break;  // hash of ?BC
        case 1:
            for (std::size_t i = 40 + pick(200); i > 0; --i) key.push_back(lower[pick(26)]);
            break;
        case 2:
            for (std::size_t i = 1 + pick(6); i > 0; --i) {
                key.push_back(static_cast<char>(0x82 + pick(2)));
                key.push_back(static_cast<char>(pick(2) == 0 ? 0x61 + pick(26) : 0x40 + pick(0xBD)));
                if (pick(3) == 0) key.push_back(lower[pick(26)]);
            }
            if (pick(4) == 0) key.push_back('\x88');  // a lead byte that ends the key
            break;
        case 3: key = std::string(pick(3), ' ') + "\t" + lower.substr(pick(20), 3); break;
        case 4: key = lower.substr(pick(20), 4) + "\r" + lower.substr(0, 3); break;
        default: key = pick(2) == 0 ? "" : " \t"; break;
        }
        if (pick(2) == 0) key += " and a comment";
        if (pick(3) == 0) key += "\r\n";
        std::string tagFile = "DIR\\F" + std::to_string(pick(40)) + (pick(4) == 0 ? "\x95\x5C.TXT" : ".TXT");
        if (pick(5) == 0) tagFile.clear();
        const std::size_t form = pick(3);
        const std::uint16_t kind = form == 2 ? kFilePointer : kLineNumber;
        entries.push_back({tagFile, form == 0 ? "" : "1", kind, locations[pick(6)], key});
    }
    return entries;
}

// The index those entries must give: each record read back and its key cut
// as every reader of an index cuts it, the lines ordered by hash and, within
// a hash, as the entries came.
std::string referenceIndex(const std::vector<WorkEntry>& entries) {
    std::vector<std::pair<std::uint16_t, std::string>> lines;
    for (const WorkEntry& e : entries) {
        std::string text = e.keyText.substr(0, e.keyText.find('\r'));
        const std::string key = cutIndexKey(text.data());
        if (key.empty()) continue;
        std::string line = key + "=" + e.tagFile;
        if (!e.locationText.empty()) {
            std::string digits = std::to_string(e.location);
            if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
            line += e.locationKind == kLineNumber ? " (" + digits + ")" : " <" + digits + ">";
        }
        lines.emplace_back(indexKeyHash(key.c_str()), line + "\r\n");
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string table(4104, '\0');
    std::string data;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k == 0 || lines[k].first != lines[k - 1].first) {
            data.push_back('\0');
            table.replace((lines[k].first + 1u) * 4, 4, qevtest::le32(static_cast<std::uint32_t>(4104 + data.size())));
        }
        data += lines[k].second;
    }
    data.push_back('\0');
    table.replace(1025 * 4, 4, qevtest::le32(static_cast<std::uint32_t>(4104 + data.size())));
    return table + data;
}

// However much of the index is held in memory and however small the windows
// that make the rest, and whether the lines were made as the work file was
// written or from the work file read back, the index, the console and the
// result are the same, and the lines of one hash keep the order of the
// entries: for entries that trouble the build, for a bucket filled to the
// last entry it takes and one past it, and for no entry at all.
TEST_F(IndexBuilderTest, AnyMemoryLimitsGiveTheSameIndexAndConsole) {
    struct WorkCase {
        const char* name;
        std::vector<WorkEntry> entries;
        ExitCode result;
    };
    const WorkCase cases[] = {
        {"troublesome entries", troublesomeEntries(3000), kSuccess},
        {"a full bucket", crowdedBucket(10899), kSuccess},
        {"an overfull bucket", crowdedBucket(10900), kTooMuchIndexData},
        {"no entry", {}, kNoValidData},
    };
    const IndexBuildLimits limits[] = {{}, {0, 1}, {0, 4096}, {20000, 700}, {60000, 1u << 20}};
    for (const WorkCase& c : cases) {
        const std::string expected = c.result == kSuccess ? referenceIndex(c.entries) : "";
        std::string firstConsole;
        for (const bool noted : {false, true}) {
            for (const IndexBuildLimits& limit : limits) {
                SCOPED_TRACE(std::string(c.name) + (noted ? ", noted" : ", read back") + ", held " +
                             std::to_string(limit.heldLineBytes) + ", window " + std::to_string(limit.windowBytes));
                writeWork(c.entries, noted ? &limit : nullptr);
                console.clear();
                ASSERT_EQ(build(&limit), c.result);
                const std::string file = output();
                ASSERT_EQ(file.size(), expected.size());
                for (std::size_t at = 0; at < file.size(); ++at)
                    ASSERT_EQ(file[at], expected[at]) << "first difference at " << at << ": "
                                                      << hex(file.substr(at, 40)) << "\nexpected "
                                                      << hex(expected.substr(at, 40));
                if (firstConsole.empty()) firstConsole = console.out();
                EXPECT_TRUE(console.out() == firstConsole) << "the console differs";
            }
        }
    }
}

// The write pass formats a bucket's lines in one sweep of the work file when
// they fit its limit, and fetches each record where it stands when they do
// not. Both ways must give the same binary index: here two TAG lists with
// the same keys, files and locations, one with comments long enough to push
// every bucket past the limit, are built into binary indexes that must be
// byte-identical (an index line holds only the key, the file and the line).
using IndexBuilderSweep = qevtest::InProcessScratch;

TEST_F(IndexBuilderSweep, LongRecordsGiveTheSameIndexAsShortOnes) {
    std::string shortList;
    std::string longList;
    const std::string filler(1900, 'x');
    for (int i = 0; i < 4000; ++i) {
        std::string entry = "DOCS\\MEMO.TXT(" + std::to_string(i % 7) + "):K" + std::to_string(i * 7919);
        shortList += entry + "\r\n";
        longList += entry + " " + filler + "\r\n";
    }
    qevtest::writeFile("short.tgl", shortList);
    qevtest::writeFile("long.tgl", longList);
    ASSERT_EQ(qevtest::runInProcess({"TBI", "short.tgl", "short.bdx"}), 0);
    ASSERT_EQ(qevtest::runInProcess({"TBI", "long.tgl", "long.bdx"}), 0);
    const std::string built = qevtest::readFile("short.bdx");
    ASSERT_GT(built.size(), 4104u + 4000u * 20u);
    EXPECT_TRUE(built == qevtest::readFile("long.bdx"));
}

}  // namespace
}  // namespace qev
