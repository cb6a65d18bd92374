// find over a binary index of 60 000 keys that qev builds: for every key
// and for absent keys it gives what a full scan of the index's text gives,
// and it reads only the table and the key's group. The same through the
// text index the binary one was built from.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "formats/binary_index.h"
#include "formats/byte_order.h"
#include "tool/tool_support.h"

namespace qevtest {
namespace {

constexpr int kKeys = 60000;

// The bytes read through the platform table while it lives.
class ReadCounter {
public:
    ReadCounter() {
        total() = 0;
        qev::platform::ops().read = [](int fd, void* buffer, std::size_t size) {
            long n = qev::platform::systemOps().read(fd, buffer, size);
            if (n > 0) total() += static_cast<std::uint64_t>(n);
            return n;
        };
        qev::platform::ops().readAt = [](int fd, void* buffer, std::size_t size, long long offset) {
            long n = qev::platform::systemOps().readAt(fd, buffer, size, offset);
            if (n > 0) total() += static_cast<std::uint64_t>(n);
            return n;
        };
    }
    static std::uint64_t& total() {
        static std::uint64_t bytes = 0;
        return bytes;
    }

private:
    OpsGuard guard_;
};

std::string textIndexLine(const std::string& key, const std::string& file, unsigned line) {
    char text[200];
    std::snprintf(text, sizeof text, "%-20s = %s (%07u)\r\n", key.c_str(), file.c_str(), line);
    return text;
}

class FindOverLargeIndex : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<ScratchDir>(true);
        // Keys spread so that no hash range reaches the builder's limit;
        // every 50th key has a second line.
        std::uint32_t perBucket[6] = {};
        std::string text;
        for (unsigned i = 0; keys_.size() < kKeys; ++i) {
            std::string key = "K" + std::to_string(i * 7919u);
            unsigned bucket = qev::indexKeyHash(key.c_str()) / 171;
            if (perBucket[bucket] >= 10000) continue;
            ++perBucket[bucket];
            keys_.push_back(key);
            unsigned lines = keys_.size() % 50 == 0 ? 2 : 1;
            for (unsigned n = 1; n <= lines; ++n) {
                std::string file = "DOC" + std::to_string(i % 7) + ".TXT";
                text += key + " = " + file + " (" + std::to_string(n + i % 100) + ")\r\n";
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
    ASSERT_GT(index.size(), qev::kIndexTableSize);
    const auto* bytes = reinterpret_cast<const unsigned char*>(index.data());
    for (const std::string& key : keys_) {
        SCOPED_TRACE(key);
        // The group's bounds from the table: up to the next non-zero slot.
        std::size_t slot = qev::indexKeyHash(key.c_str()) + 1u;
        std::size_t next = slot + 1;
        while (qev::readU32le(bytes + next * 4) == 0) ++next;
        std::uint64_t groupBytes = qev::readU32le(bytes + next * 4) - 1 - qev::readU32le(bytes + slot * 4);

        ReadCounter counter;
        // Typed in lower case, the key is upper-cased as the builder does.
        std::string typed = key;
        typed[0] = 'k';
        ToolRun run = find(typed, {"big.bdx"});
        ASSERT_EQ(run.status, 0);
        std::vector<std::string> want = expected_[key];
        std::sort(want.begin(), want.end());
        ASSERT_EQ(sortedLines(run.out), want);
        ASSERT_EQ(ReadCounter::total(), qev::kIndexTableSize + groupBytes);
    }
}

TEST_F(FindOverLargeIndex, AbsentKeysAreNotFound) {
    // Keys of every hash that occurs, and of hashes that do not.
    for (const char* key : {"K1", "K7918", "ABSENT", "K00000", "X"}) {
        ToolRun run = find(key, {"big.bdx"});
        EXPECT_EQ(run.status, 1) << key;
    }
    for (int i = 0; i < 2000; ++i) {
        std::string key = "K" + std::to_string(i * 7919 + 1);
        if (expected_.count(key) != 0) continue;
        ToolRun run = find(key, {"big.bdx"});
        ASSERT_EQ(run.status, 1) << key;
        ASSERT_EQ(run.out, "");
    }
}

TEST_F(FindOverLargeIndex, TextIndexGivesTheSameLines) {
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
    writeFile("a.idx", "Alpha = A.TXT (1)\r\nbeta = B.TXT <40> note\r\nalpha = C.TXT\r\n");
    writeFile("short.bdx", std::string(100, '\0'));
    ToolRun run = find("ALPHA", {"a.idx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, textIndexLine("ALPHA", "A.TXT", 1) + "ALPHA                = C.TXT\r\n");
    run = find("beta", {"a.idx"}, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "{\"comment\":null,\"file\":\"a.idx\",\"fileTime\":null,\"form\":\"index-text\","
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

}  // namespace
}  // namespace qevtest
