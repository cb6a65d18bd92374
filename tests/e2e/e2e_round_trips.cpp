// Every output can be read back: indexes through their binary form and back,
// binary TAG lists into text and again into binary form.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

// The entry lines of a text output: every line after the comment block.
std::vector<Bytes> entryLines(const Bytes& file, size_t commentBytes) {
    std::vector<Bytes> lines;
    size_t at = commentBytes;
    while (at < file.size()) {
        size_t end = file.find("\r\n", at);
        if (end == Bytes::npos) end = file.size();
        lines.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::vector<Bytes> sorted(std::vector<Bytes> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The groups of a binary index from offset 4104: each a NUL and lines.
std::vector<std::vector<Bytes>> groupsOf(const Bytes& index) {
    std::vector<std::vector<Bytes>> groups;
    size_t at = 4104;
    while (at < index.size() && index[at] == '\0') {
        ++at;
        std::vector<Bytes> group;
        while (at < index.size() && index[at] != '\0') {
            size_t end = index.find("\r\n", at);
            group.push_back(index.substr(at, end - at));
            at = end + 2;
        }
        if (!group.empty()) groups.push_back(sorted(group));
    }
    return groups;
}

const std::vector<Bytes> kIndexLines = {
    "Alpha = DOC.TXT (2)",     "beta = DOC.TXT <4>",      "ALPHA = MEMO.TXT (1)",
    "gamma = MEMO.TXT",        "XLPHA = DOC.TXT (3)",     "delta = doc.txt (1) note",
    "\x82\xa0key = MEMO.TXT (2)",
};

TEST(RoundTrips, TextIndexThroughBinaryIndexGivesTheSameEntries) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("MEMO.TXT", "one\r\ntwo\r\n");
    scratch.write("IN.IDX", crlf(kIndexLines));
    ASSERT_EQ(scratch.run({"ITI", "IN.IDX", "FLAT.TXT"}).status, 0);
    ASSERT_EQ(scratch.run({"IBI", "IN.IDX", "IN.BDX"}).status, 0);
    ASSERT_EQ(scratch.run({"ITI", "IN.BDX", "BACK.TXT"}).status, 0);

    // The binary index drops what follows a location, so compare key, file
    // and location: the text before " :" of each line.
    auto strip = [](std::vector<Bytes> lines) {
        for (Bytes& line : lines) line = line.substr(0, line.find(" :"));
        return sorted(lines);
    };
    size_t comment = indexComment().size();
    std::vector<Bytes> direct = strip(entryLines(scratch.read("FLAT.TXT"), comment));
    std::vector<Bytes> through = strip(entryLines(scratch.read("BACK.TXT"), comment));
    ASSERT_EQ(direct.size(), kIndexLines.size());
    EXPECT_EQ(direct, through);
}

TEST(RoundTrips, BinaryIndexRebuiltFromItselfHasTheSameGroups) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("MEMO.TXT", "one\r\ntwo\r\n");
    scratch.write("IN.IDX", crlf(kIndexLines));
    ASSERT_EQ(scratch.run({"IBI", "IN.IDX", "ONE.BDX"}).status, 0);
    RunResult r = scratch.run({"IBI", "ONE.BDX", "TWO.BDX"});
    ASSERT_EQ(r.status, 0);
    Bytes one = scratch.read("ONE.BDX");
    Bytes two = scratch.read("TWO.BDX");
    EXPECT_EQ(one.size(), two.size());
    EXPECT_EQ(one.substr(0, 4104), two.substr(0, 4104)) << "the offset tables differ";
    EXPECT_EQ(groupsOf(one), groupsOf(two));
    // The sort pass names the kind of the input.
    EXPECT_NE(r.out.find(sjis("個のｲﾝﾃﾞｯｸｽをｿｰﾄしました.")), Bytes::npos);
}

TEST(RoundTrips, TextTagListThroughBinaryTagListKeepsEveryEntry) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("MEMO.TXT", "one\r\ntwo\r\n");
    scratch.write("IN.LST", crlf({"doc.txt(3):first", "MEMO.TXT 2 second", "LIST_JUMP:jump", "DOC.TXT<4>", "memo.txt(1)"}));
    ASSERT_EQ(scratch.run({"TBT", "IN.LST", "ONE.KGL"}).status, 0);
    ASSERT_EQ(scratch.run({"TTT", "ONE.KGL", "BACK.TXT"}).status, 0);
    EXPECT_EQ(entryLines(scratch.read("BACK.TXT"), tagListComment().size()),
              (std::vector<Bytes>{"DOC.TXT <0000008> :first", "MEMO.TXT <0000005> :second", "LIST_JUMP <0000000> :jump",
                                  "DOC.TXT <0000004>", "MEMO.TXT <0000000>"}));

    // A binary TAG list converted again is the same file, its TAG files unchanged.
    ASSERT_EQ(scratch.run({"TBT", "ONE.KGL", "TWO.KGL"}).status, 0);
    expectBytes("binary TAG list written again", scratch.read("ONE.KGL"), scratch.read("TWO.KGL"));
}

TEST(RoundTrips, BinaryTagListIntoIndexesAndBack) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    scratch.write("IN.LST", crlf({"DOC.TXT(2):cd here", "DOC.TXT(3):ef there"}));
    ASSERT_EQ(scratch.run({"TBT", "IN.LST", "ONE.KGL"}).status, 0);
    RunResult r = scratch.run({"TBI", "ONE.KGL", "ONE.BDX", "-L"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(sjis("個のTAGﾘｽﾄをｿｰﾄしました.")), Bytes::npos);
    ASSERT_EQ(scratch.run({"ITT", "ONE.BDX", "BACK.TXT"}).status, 0);
    EXPECT_EQ(sorted(entryLines(scratch.read("BACK.TXT"), tagListComment().size())),
              // An index line read back keeps the blank before its line end.
              (std::vector<Bytes>{"DOC.TXT (0000002) :CD ", "DOC.TXT (0000003) :EF "}));
}

}  // namespace
}  // namespace e2e
