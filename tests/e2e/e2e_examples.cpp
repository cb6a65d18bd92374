// The example corpus of the repository converted as the README shows: the
// locations of the example lists are real, so a conversion to file pointers
// and back must give the line numbers again.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

// Binary mode keeps the Shift-JIS bytes and the CRLF line ends as they are on disk. A file that
// cannot be opened is recorded as a failure, but the test goes on with empty contents, so later
// mismatches may follow from the first message.
Bytes exampleFile(const std::string& name) {
    std::ifstream in(std::string(QEV_EXAMPLES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read example " << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder has to exist before the three documents are written into it. The names on disk are
// lower case while the lists spell them in mixed case, so the runs also depend on names being
// matched whatever their case.
void copyExamples(Scratch& scratch) {
    scratch.mkdir("docs");
    for (const char* name : {"docs/memo.txt", "docs/manual.txt", "docs/news.txt", "sample.tgl", "sample.idx"})
        scratch.write(name, exampleFile(name));
}

// The literals in this source are UTF-8, while the program reads and writes Shift-JIS. Each line
// is converted by itself, then crlf joins them into the bytes of a list.
Bytes lines(const std::vector<const char*>& utf8) {
    std::vector<Bytes> converted;
    for (const char* line : utf8) converted.push_back(sjis(line));
    return crlf(converted);
}

TEST(Examples, TagListToFilePointersAndBack) {
    Scratch scratch;
    copyExamples(scratch);
    RunResult r = scratch.run({"TTT", "sample.tgl", "pointers.txt", "-P"});
    ASSERT_EQ(r.status, 0);
    expectBytes("stderr", successErr(tagKind(), "sample.tgl", tagKind(), "pointers.txt"), r.err);
    // Each TAG file is measured once, whatever the spelling of its name.
    size_t measured = 0;
    // The search resumes behind each marker it finds, so one marker is not counted twice. The nine
    // entries with a location name three documents in several spellings, which gives 3 and not one
    // table for each spelling.
    for (size_t at = 0; (at = r.out.find(lineTableStart(), at)) != Bytes::npos; at += lineTableStart().size()) ++measured;
    EXPECT_EQ(measured, 3u);
    expectBytes("pointers.txt",
                tagListComment() + lines({
                    "DOCS\\MEMO.TXT <0000038> :打合せの日時",
                    "docs\\memo.txt <0000624> : 決定事項",
                    "Docs\\Memo.Txt <0000888> :宿題の一覧",
                    "DOCS\\MANUAL.TXT <0000327> :INSTALL の手順",
                    "DOCS\\MANUAL.TXT <0005656> :索引の作り方",
                    "Docs\\Manual.Txt <0006053> :一括検索リスト",
                    "DOCS\\NEWS.TXT <0000037> :新しい検索サーバ",
                    "docs\\News.txt <0000484> :TAG リストの書き方",
                    "DOCS\\NEWS.TXT <0000924>",
                    "LIST_JUMP :SAMPLE2.KGL",
                }),
                scratch.read("pointers.txt"));

    r = scratch.run({"TTT", "pointers.txt", "lines.txt", "-L"});
    ASSERT_EQ(r.status, 0);
    expectBytes("lines.txt",
                tagListComment() + lines({
                    "DOCS\\MEMO.TXT (0000002) :打合せの日時",
                    "docs\\memo.txt (0000017) : 決定事項",
                    "Docs\\Memo.Txt (0000023) :宿題の一覧",
                    "DOCS\\MANUAL.TXT (0000009) :INSTALL の手順",
                    "DOCS\\MANUAL.TXT (0000022) :索引の作り方",
                    "Docs\\Manual.Txt (0000029) :一括検索リスト",
                    "DOCS\\NEWS.TXT (0000003) :新しい検索サーバ",
                    "docs\\News.txt (0000012) :TAG リストの書き方",
                    "DOCS\\NEWS.TXT (0000022)",
                    // Written without a location, "NAME :comment" reads back
                    // as the location 0 (the blank before the colon).
                    "LIST_JUMP (0000000) :SAMPLE2.KGL",
                }),
                scratch.read("lines.txt"));
}

TEST(Examples, IndexThroughBinaryIndexToFilePointers) {
    Scratch scratch;
    copyExamples(scratch);
    ASSERT_EQ(scratch.run({"IBI", "sample.idx", "sample.bdx"}).status, 0);
    Bytes index = scratch.read("sample.bdx");
    // The offset table takes 1026 * 4 = 4104 bytes, so the entries and their NUL separators fill
    // the other 524.
    ASSERT_EQ(index.size(), 4628u);
    // The last slot, number 1025, starts at byte 4100 and holds the end of the data, which equals
    // the file size.
    EXPECT_EQ(readLe32(index, 4 * 1025), 4628u);

    RunResult r = scratch.run({"ITT", "sample.bdx", "back.txt", "-P"});
    ASSERT_EQ(r.status, 0);
    Bytes back = scratch.read("back.txt");
    // A binary index holds its lines in the order of their key hashes, not in that of sample.idx.
    // So a few lines are looked for wherever they stand, among them one without a location.
    for (const char* line : {"Docs\\Memo.txt <0000888> :TODO \r\n", "DOCS\\MEMO.TXT <0000000> :MEETING \r\n",
                             "docs\\manual.txt <0005656> :INDEX \r\n", "Docs\\Manual.txt <0008719> :用語集 \r\n",
                             "DOCS\\NEWS.TXT :社内報\r\n"})
        EXPECT_NE(back.find(sjis(line)), Bytes::npos) << "missing " << line;
}

}  // namespace
}  // namespace e2e
