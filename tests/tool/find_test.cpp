// find over a binary index of 60 000 keys that qev builds: for every key
// and for absent keys it gives what a full scan of the index's text gives,
// and it reads only the table and the key's group. The same through the
// text index the binary one was built from.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "formats/binary_index.h"
#include "formats/byte_order.h"
#include "tool/tool_support.h"

namespace qevtest {
namespace {

// Equals the six hash buckets of the fixture times the 10000 keys each may take, so key generation
// stops only when all six are full. A larger number would never be reached unless the cap or the
// bucket count grows with it.
constexpr int kKeys = 60000;

// The bytes read through the platform table while it lives.
class ReadCounter {
public:
    // The guard member is constructed before this body runs, so it exists before the two table
    // entries are replaced. The replacements call systemOps(), not ops(), because ops() now leads
    // back to them and would recurse.
    ReadCounter() {
        total() = 0;
        qev::platform::ops().read = [](int fd, void* buffer, std::size_t size) {
            long n = qev::platform::systemOps().read(fd, buffer, size);
            // Only a positive result counts: 0 adds nothing, and a negative error return cast to
            // unsigned would wrap to a huge number.
            if (n > 0) total() += static_cast<std::uint64_t>(n);
            return n;
        };
        qev::platform::ops().readAt = [](int fd, void* buffer, std::size_t size, long long offset) {
            long n = qev::platform::systemOps().readAt(fd, buffer, size, offset);
            if (n > 0) total() += static_cast<std::uint64_t>(n);
            return n;
        };
    }
    // The replacements capture nothing, so the count has to be static. It is shared by all
    // counters, and constructing another one sets it back to zero.
    static std::uint64_t& total() {
        static std::uint64_t bytes = 0;
        return bytes;
    }

private:
    OpsGuard guard_;
};

// A match as find prints it: the key padded to 20 columns and the line number to seven digits.
// ALPHA, A.TXT and 1 give "ALPHA", 15 spaces, then " = A.TXT (0000001)" and CR LF.
std::string textIndexLine(const std::string& key, const std::string& file, unsigned line) {
    char text[200];
    std::snprintf(text, sizeof text, "%-20s = %s (%07u)\r\n", key.c_str(), file.c_str(), line);
    return text;
}

// Builds the large index once for the whole suite. The data is static because googletest makes a
// new fixture object for each test, while SetUpTestSuite runs before the first of them.
class FindOverLargeIndex : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<ScratchDir>(true);
        // Keys spread so that no hash range reaches the builder's limit;
        // every 50th key has a second line.
        std::uint32_t perBucket[6] = {};
        std::string text;
        // Runs until enough keys are accepted, not for a fixed number of rounds: a key whose
        // bucket is full is dropped, but its i is used up.
        for (unsigned i = 0; keys_.size() < kKeys; ++i) {
            // 7919 is odd, so the products stay distinct even when the unsigned multiplication
            // wraps, and no key is generated twice.
            std::string key = "K" + std::to_string(i * 7919u);
            // 171 hashes share a counter: hash 170 falls in bucket 0, 171 in bucket 1 and 1023 in
            // bucket 5. Six counters cover hashes up to 1025.
            unsigned bucket = qev::indexKeyHash(key.c_str()) / 171;
            if (perBucket[bucket] >= 10000) continue;
            ++perBucket[bucket];
            keys_.push_back(key);
            // The size is taken after the push, so the 50th, 100th and so on get two lines, 61200
            // lines in all for 60000 keys.
            unsigned lines = keys_.size() % 50 == 0 ? 2 : 1;
            for (unsigned n = 1; n <= lines; ++n) {
                std::string file = "DOC" + std::to_string(i % 7) + ".TXT";
                text += key + " = " + file + " (" + std::to_string(n + i % 100) + ")\r\n";
                // The index text is written loosely, while the expectation has find's padded form.
                // For i = 149 and two lines, the file is DOC2.TXT and the line numbers are 50 and
                // 51.
                expected_[key].push_back(textIndexLine(key, file, n + i % 100));
            }
        }
        writeFile("big.idx", text);
        ASSERT_EQ(runQev("IBI big.idx big.bdx"), 0);
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    static std::unique_ptr<ScratchDir> scratch_;
    static std::vector<std::string> keys_;
    static std::map<std::string, std::vector<std::string>> expected_;
};

std::unique_ptr<ScratchDir> FindOverLargeIndex::scratch_;
std::vector<std::string> FindOverLargeIndex::keys_;
std::map<std::string, std::vector<std::string>> FindOverLargeIndex::expected_;

// Splits output into lines that keep their CR LF, so they compare directly with textIndexLine. The
// output must be empty or end in CR LF. Sorting removes the index's own order but keeps
// duplicates, so a line printed twice still shows up.
std::vector<std::string> sortedLines(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find("\r\n", at);
        lines.push_back(out.substr(at, end + 2 - at));
        at = end + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(FindOverLargeIndex, EveryKeyReadsOnlyTheTableAndItsGroup) {
    const std::string index = readFile("big.bdx");
    // The slots are read straight from these bytes below, so the table has to be there in full.
    ASSERT_GT(index.size(), qev::kIndexTableSize);
    const auto* bytes = reinterpret_cast<const unsigned char*>(index.data());
    for (const std::string& key : keys_) {
        SCOPED_TRACE(key);
        // The group's bounds from the table: up to the next non-zero slot.
        std::size_t slot = qev::indexKeyHash(key.c_str()) + 1u;
        // Slots of hashes without keys hold zero and are skipped. The walk ends at the latest at
        // the last slot, 1025, which holds the file's length.
        std::size_t next = slot + 1;
        while (qev::readU32le(bytes + next * 4) == 0) ++next;
        // One byte of the distance between the two slots is not part of the read: slots holding
        // 5000 and 5200 give 199 bytes.
        std::uint64_t groupBytes = qev::readU32le(bytes + next * 4) - 1 - qev::readU32le(bytes + slot * 4);

        // Made anew for each key, before find runs, so the count covers this one search.
        ReadCounter counter;
        // Typed in lower case, the key is upper-cased as the builder does.
        std::string typed = key;
        // K is the key's only letter, so this puts the whole key in lower case.
        typed[0] = 'k';
        ToolRun run = find(typed, {"big.bdx"});
        ASSERT_EQ(run.status, 0);
        std::vector<std::string> want = expected_[key];
        std::sort(want.begin(), want.end());
        ASSERT_EQ(sortedLines(run.out), want);
        // An exact count: reading a neighbouring group, or the table a second time, fails here
        // even when the lines found are right.
        ASSERT_EQ(ReadCounter::total(), qev::kIndexTableSize + groupBytes);
    }
}

TEST_F(FindOverLargeIndex, AbsentKeysAreNotFound) {
    // Keys of every hash that occurs, and of hashes that do not.
    for (const char* key : {"K1", "K7918", "ABSENT", "K00000", "X"}) {
        ToolRun run = find(key, {"big.bdx"});
        EXPECT_EQ(run.status, 1) << key;
    }
    // One above a multiple of 7919, which the generator could only reach by wrapping; the lookup
    // in expected_ below skips a key that was generated after all. Status 1 means not found, as
    // opposed to 2 for trouble.
    for (int i = 0; i < 2000; ++i) {
        std::string key = "K" + std::to_string(i * 7919 + 1);
        if (expected_.count(key) != 0) continue;
        ToolRun run = find(key, {"big.bdx"});
        ASSERT_EQ(run.status, 1) << key;
        ASSERT_EQ(run.out, "");
    }
}

TEST_F(FindOverLargeIndex, TextIndexGivesTheSameLines) {
    // A sample of 21 keys, from index 0 to 59980. The one at index 2999 is the 3000th key, so it
    // has two lines and the comparison covers a repeated key too.
    for (std::size_t i = 0; i < keys_.size(); i += 2999) {
        const std::string& key = keys_[i];
        SCOPED_TRACE(key);
        ToolRun text = find(key, {"big.idx"});
        ToolRun binary = find(key, {"big.bdx"});
        ASSERT_EQ(text.status, 0);
        EXPECT_EQ(sortedLines(text.out), sortedLines(binary.out));
    }
    EXPECT_EQ(find("K1", {"big.idx"}).status, 1);
}

TEST_F(FindOverLargeIndex, CheckPassesTheIndexAndItsText) {
    ToolRun run = check({"big.bdx", "big.idx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "2 files checked, 0 problems\n");
}

TEST(Find, StatusesAndTrouble) {
    ScratchDir scratch(true);
    // Two spellings of one key, a pointer location with a rest after it, and a line with no
    // location at all.
    writeFile("a.idx", "Alpha = A.TXT (1)\r\nbeta = B.TXT <40> note\r\nalpha = C.TXT\r\n");
    writeFile("short.bdx", std::string(100, '\0'));
    ToolRun run = find("ALPHA", {"a.idx"});
    EXPECT_EQ(run.status, 0);
    // Both spellings match and are printed in upper case. The second line has no location, so
    // textIndexLine cannot build it.
    EXPECT_EQ(run.out, textIndexLine("ALPHA", "A.TXT", 1) + "ALPHA                = C.TXT\r\n");
    run = find("beta", {"a.idx"}, true);
    EXPECT_EQ(run.status, 0);
    // "key" keeps the spelling in the file, while "query" and "indexLine" show it upper-cased. The
    // rest keeps its leading space, which is why two spaces follow the colon in "indexLine".
    EXPECT_EQ(run.out,
              "{\"comment\":null,\"file\":{\"text\":\"a.idx\"},\"fileTime\":null,\"form\":\"index-text\","
              "\"indexLine\":{\"text\":\"BETA                 = B.TXT <0000040> :  note\"},\"key\":{\"text\":\"beta\"},"
              "\"location\":{\"kind\":\"pointer\",\"value\":40},\"query\":{\"text\":\"BETA\"},"
              "\"rest\":{\"text\":\" note\"},\"tagFile\":{\"text\":\"B.TXT\"},\"type\":\"match\","
              "\"where\":{\"kind\":\"line\",\"value\":2}}\n");
    EXPECT_EQ(find("GAMMA", {"a.idx"}).status, 1);
    // A file that cannot be read, or a binary index shorter than its table,
    // is trouble even when another index has the key.
    run = find("ALPHA", {"a.idx", "missing.idx"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qevtool: missing.idx: cannot be opened: No such file or directory\n");
    run = find("ALPHA", {"short.bdx"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qevtool: short.bdx: is shorter than the table of a binary index\n");
}

qev::tool::FindOptions findOptions(std::vector<std::string> keys, std::vector<std::string> indexes) {
    qev::tool::FindOptions options;
    options.keys = std::move(keys);
    options.indexes = std::move(indexes);
    return options;
}

TEST(Find, TablesThatDoNotDescribeTheFileAndListsThatAreNoIndex) {
    ScratchDir scratch(true);
    writeFile("a.idx", "Alpha = A.TXT (1)\r\nbeta = B.TXT <40> note\r\n");
    ASSERT_EQ(runQev("IBI a.idx a.bdx"), 0);
    ASSERT_EQ(runQev("ITT a.idx a.tgl"), 0);
    ASSERT_EQ(runQev("IBT a.idx a.kgl"), 0);
    const std::string sound = readFile("a.bdx");
    // The undamaged index must be searchable first, so that the refusals below come from the
    // damage alone.
    ASSERT_EQ(find("ALPHA", {"a.bdx"}).status, 0);
    // The hash of ALPHA's group, and the slot of another group.
    const std::size_t slot = qev::indexKeyHash("ALPHA") + 1u;
    // As long as the sound file, so it is refused for its table and not for being too short.
    std::string zeros(sound.size(), '\0');
    std::string past = sound;
    qev::writeU32le(reinterpret_cast<unsigned char*>(past.data()) + slot * 4, 90000);
    std::string falling = sound;
    const std::size_t other = qev::indexKeyHash("BETA") + 1u;
    // The higher of the two used slots is the one lowered, whichever key it belongs to, because
    // only that one has a used slot before it to fall below.
    const std::size_t later = std::max(slot, other);
    qev::writeU32le(reinterpret_cast<unsigned char*>(falling.data()) + later * 4, 4105);
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"zeros", zeros, "slot 1025 holds 0, not the file's length " + std::to_string(sound.size())},
        {"a slot past the end", past, "slot " + std::to_string(slot) + " holds 90000, outside the data region"},
        {"slots that fall", falling, "slot " + std::to_string(later) + " holds 4105, below an earlier slot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.bdx", c.bytes);
        // ABSENT has to give 2 as well, not 1: the table is judged as a whole before a key is
        // reported missing.
        for (const char* key : {"ALPHA", "BETA", "ABSENT"}) {
            ToolRun run = find(key, {"bad.bdx"});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "qevtool: bad.bdx: has an offset table that does not describe the file (" + c.why +
                                   "): it cannot be searched; qevtool check tells more\n");
        }
    }
    for (const char* list : {"a.tgl", "a.kgl"}) {
        ToolRun run = find("ALPHA", {list});
        EXPECT_EQ(run.status, 2);
        // The word between "is a " and "TAG list" is left open, since one list is text and the
        // other binary.
        EXPECT_NE(run.err.find(std::string(list) + ": is a "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("TAG list, not an index\n"), std::string::npos) << run.err;
    }
}

TEST(Find, SeveralKeysPrefixesAndEveryKey) {
    ScratchDir scratch(true);
    writeFile("a.idx", "Alpha = A.TXT (1)\r\nalpine = A.TXT (2)\r\nbeta = B.TXT <40> note\r\nALPHA = C.TXT\r\n");
    ASSERT_EQ(runQev("IBI a.idx a.bdx"), 0);
    // Mixes CR LF and LF endings, an empty line, a line of blanks and a last line without an
    // ending. "none" is in neither index and must add no output.
    writeFile("keys", "beta\r\n\r\nalpha\n  \nnone");
    const std::string alpha1 = textIndexLine("ALPHA", "A.TXT", 1);
    const std::string alpha2 = "ALPHA                = C.TXT\r\n";
    const std::string alpine = textIndexLine("ALPINE", "A.TXT", 2);
    // The binary index keeps no rest of a line.
    const std::string betaText = "BETA                 = B.TXT <0000040> :  note\r\n";
    const std::string betaBinary = "BETA                 = B.TXT <0000040>\r\n";
    for (const char* index : {"a.idx", "a.bdx"}) {
        SCOPED_TRACE(index);
        const std::string& beta = std::string(index) == "a.idx" ? betaText : betaBinary;
        // Several keys, given and from a file: each line once, in the index's order.
        ToolRun run = find(findOptions({"beta", "ALPHA", "beta"}, {index}));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(sortedLines(run.out), sortedLines(alpha1 + alpha2 + beta));
        qev::tool::FindOptions fromFile = findOptions({}, {index});
        fromFile.keysFile = "keys";
        EXPECT_EQ(sortedLines(find(fromFile).out), sortedLines(alpha1 + alpha2 + beta));
        // Every key that begins with one.
        qev::tool::FindOptions prefix = findOptions({"alp"}, {index});
        prefix.prefix = true;
        run = find(prefix);
        EXPECT_EQ(run.status, 0);
        // The prefix is upper-cased like a whole key: "alp" finds both ALPHA lines and ALPINE.
        EXPECT_EQ(sortedLines(run.out), sortedLines(alpha1 + alpha2 + alpine));
        prefix.keys = {"GAMMA"};
        EXPECT_EQ(find(prefix).status, 1);
        // Every key, once.
        qev::tool::FindOptions every = findOptions({}, {index});
        every.list = true;
        std::vector<std::string> keys = linesOf(find(every).out);
        std::sort(keys.begin(), keys.end());
        // ALPHA stands on two lines of the index but is listed once.
        EXPECT_EQ(keys, (std::vector<std::string>{"ALPHA", "ALPINE", "BETA"}));
    }
    // With several indexes each line begins with its index's name and a tab.
    ToolRun run = find(findOptions({"beta"}, {"a.idx", "a.bdx"}));
    // Compared unsorted: the indexes are answered in the order given.
    EXPECT_EQ(run.out, "a.idx\t" + betaText + "a.bdx\t" + betaBinary);
    qev::tool::FindOptions every = findOptions({}, {"a.idx", "a.bdx"});
    every.list = true;
    every.json = true;
    std::vector<std::string> lines = linesOf(find(every).out);
    // Three keys from each of two indexes: the lists are not merged across indexes.
    ASSERT_EQ(lines.size(), 6u);
    nlohmann::json first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["type"], "match");
    EXPECT_EQ(first["file"], nlohmann::json({{"text", "a.idx"}}));
    // Listing every key answers no particular query, so the field is there but null.
    EXPECT_TRUE(first["query"].is_null());
}

}  // namespace
}  // namespace qevtest

namespace qevtest {
namespace {

TEST(FindSays, EmptyIndexUtf8IndexAndKeysThatDoNotConvert) {
    ScratchDir scratch(true);
    writeFile("empty.idx", "");
    ToolRun run = find("key", {"empty.idx"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qevtool: empty.idx: is empty, not an index\n");
    writeFile("utf8.idx", "会議 = A.TXT (1)\r\n");
    // Under this locale the typed key is converted to Shift-JIS, so it cannot match the UTF-8
    // bytes in the file until the utf8 option is set. The first search therefore ends as not
    // found, with a hint.
    LocaleGuard locale("C.UTF-8");
    run = find("会議", {"utf8.idx"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qevtool: utf8.idx: looks like UTF-8, read as Shift-JIS; -U reads it as UTF-8\n");
    qev::tool::FindOptions options;
    options.keys = {"会議"};
    options.indexes = {"utf8.idx"};
    options.utf8 = true;
    run = find(options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    options.keys = {"\xF0\x9F\x98\x80"};  // no Shift-JIS has it
    run = find(options);
    // A key that cannot be converted counts as not found, status 1, with a message to say why.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("does not convert from UTF-8 to Shift-JIS"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qevtest
