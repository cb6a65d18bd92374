// Batch search lists read as input: a list written by TBT read back, and
// headers and records that cannot be trusted.
#include "harness.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

// Builds the fixed 2000-byte header: two 16-bit little-endian counts, a 12-byte signature whose
// explicit length keeps its two NULs, and the name table from byte 16. Signed counts let a case
// ask for -1, which is stored as 0xFFFF.
Bytes header(int16_t fileCount, int16_t recordCount, const Bytes& table) {
    Bytes h = le16(static_cast<uint16_t>(fileCount)) + le16(static_cast<uint16_t>(recordCount)) +
              Bytes("VROOK_LIST\0\0", 12) + table;
    // Pads a short table with NULs and would cut a long one, so records appended after the header
    // start at byte 2000 whatever the table holds.
    h.resize(2000, '\0');
    return h;
}

// Lays out one 89-byte record: file number in 2 bytes, text in 83, location in 4. Longer text is
// cut and shorter text is NUL-padded, which keeps the location at offset 85.
Bytes record(uint16_t fileNumber, const Bytes& text, uint32_t location) {
    Bytes field = text.substr(0, 83);
    field.resize(83, '\0');
    return le16(fileNumber) + field + le32(location);
}

Bytes entryOf(const Bytes& name) { return name + Bytes(1, '\0') + le16(0) + le32(2000); }

TEST(BatchListInput, ListWrittenByTbtReadsBack) {
    Scratch scratch;
    scratch.write("DOC.TXT", "ab\r\ncd\r\nef\r\n");
    // One entry by line number, one jump and one by byte position. The last text has 90
    // characters, more than the 83 that a record holds, so the lists read back show it cut.
    scratch.write("IN.LST", crlf({"doc.txt(3):first", "LIST_JUMP<0>:jump", "DOC.TXT<5> " + repeat('v', 90)}));
    RunResult r = scratch.run({"TBT", "IN.LST", "MID.KGL"});
    ASSERT_EQ(r.status, 0);

    r = scratch.run({"TTT", "MID.KGL", "BACK.TXT"});
    EXPECT_EQ(r.status, 0);
    expectBytes("stderr", successErr(batchKind(), "MID.KGL", tagKind(), "BACK.TXT"), r.err);
    expectBytes("output",
                tagListComment() + crlf({"DOC.TXT <0000008> :first", "LIST_JUMP <0000000> :jump",
                                         "DOC.TXT <0000005> :" + repeat('v', 83)}),
                scratch.read("BACK.TXT"));

    r = scratch.run({"TTT", "MID.KGL", "LINES.TXT", "-L"});
    EXPECT_EQ(r.status, 0);
    expectBytes("output with line numbers",
                tagListComment() + crlf({"DOC.TXT (0000003) :first", "LIST_JUMP <0000000> :jump",
                                         "DOC.TXT (0000002) :" + repeat('v', 83)}),
                scratch.read("LINES.TXT"));
}

TEST(BatchListInput, UntrustedHeadersAndRecords) {
    struct Case {
        const char* name;
        Bytes input;
        int status;
        Bytes output;  // after the comment block
    };
    Bytes runaway = header(1, 1, "");
    // Fills everything behind the 16 fixed bytes, so a search for the end of the name would run
    // out of the header.
    for (size_t i = 16; i < 2000; ++i) runaway[i] = 'N';  // a name without its NUL
    // Status 4 stands for input that ends too early, status 15 for counts, names or file numbers
    // that break the format. A record count of zero or below is an empty list and succeeds.
    const Case cases[] = {
        {"no record", header(1, 0, entryOf("A.TXT")), 0, ""},
        {"fewer records than announced",
         header(1, 3, entryOf("A.TXT")) + record(1, "a", 1) + record(1, "b", 2), 4,
         crlf({"A.TXT <0000001> :a", "A.TXT <0000002> :b"})},
        {"surplus records ignored", header(0, 1, "") + record(0, "a", 1) + record(0, "b", 2), 0,
         crlf({"LIST_JUMP <0000001> :a"})},
        {"text with CR LF", header(0, 1, "") + record(0, "KEY \r\nrest", 7), 0,
         crlf({"LIST_JUMP <0000007> :KEY "})},
        {"negative record count", header(0, -1, "") + record(0, "a", 1), 0, ""},
        {"header shorter than 2000 bytes", header(0, 1, "").substr(0, 1500), 4, ""},
        {"file count above 100", header(101, 1, "") + record(0, "a", 1), 15, ""},
        {"negative file count", header(-1, 1, "") + record(0, "a", 1), 15, ""},
        {"table past the header", runaway + record(0, "a", 1), 15, ""},
        {"file number above the file count",
         header(1, 3, entryOf("A.TXT")) + record(1, "a", 1) + record(2, "b", 2) + record(1, "c", 3),
         15, crlf({"A.TXT <0000001> :a"})},
        {"negative file number", header(1, 2, entryOf("A.TXT")) + record(1, "a", 1) + record(0xFFFF, "b", 2),
         15, crlf({"A.TXT <0000001> :a"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        scratch.write("IN.KGL", c.input);
        RunResult r = scratch.run({"TTT", "IN.KGL", "OUT.TXT"});
        EXPECT_EQ(r.status, c.status);
        // The summary is expected even in failing cases: the faults are reported after both file
        // names have been announced.
        Bytes head = banner() + summary(batchKind(), "IN.KGL", tagKind(), "OUT.TXT");
        Bytes tail = c.status == 0    ? successTail()
                     : c.status == 4  ? exitMessage("読み込みエラーが発生しました.")
                                      : exitMessage("一括検索リストの書式に誤りがあります.");
        expectBytes(std::string(c.name) + ": stderr", head + tail, r.err);
        // A run that fails leaves no output, whatever it read before its fault.
        if (c.status == 0)
            expectBytes(std::string(c.name) + ": output", tagListComment() + c.output, scratch.read("OUT.TXT"));
        else
            EXPECT_FALSE(scratch.exists("OUT.TXT")) << c.name << ": the failed run made an output";
    }
}

}  // namespace
}  // namespace e2e
