// tags: every form of list gives a tags file that the readers of tags files
// take as they should: readtags and vim find each key at its file and line,
// sort agrees it is sorted, and the Emacs form reads back section by
// section; entries that cannot be tags are left out and told.
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "tool/tags.h"
#include "tool/tool_support.h"
#include "e2e/sanitized.h"

namespace qevtest {
namespace {

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The output of a shell command.
std::string output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    ::pclose(pipe);
    return out;
}

ToolRun tags(std::vector<std::string> lists, bool etags = false) {
    qev::tool::TagsOptions options;
    options.lists.lists = std::move(lists);
    options.etags = etags;
    return runTool([&] { return qev::tool::runTags(options); });
}

struct Expected {
    const char* key;  // in UTF-8
    const char* path;
    int line;
    int offset;  // of the line's start
};

// Docs/Memo.txt: three lines of four bytes; Docs/Jp.txt: Shift-JIS lines.
// The list names them in every letter case and through %TAGS_DIR%, with
// line numbers and pointers at a line's start, inside one and past the end.
class Tags : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        ::setenv("TAGS_DIR", "docs", 1);
        ASSERT_EQ(::mkdir("Docs", 0755), 0);
        scratch.write("Docs/Memo.txt", "aa\r\nbb\r\ncc\r\n");
        scratch.write("Docs/Jp.txt", sjis("会議の記録\r\n二行目\r\n"));
        scratch.write("list.tgl", sjis("DOCS\\MEMO.TXT(2):second line\r\n"
                                       "docs\\memo.txt<0>:start here\r\n"
                                       "%TAGS_DIR%\\Memo.txt<5>:inside\r\n"
                                       "Docs\\Jp.txt<12>:会議 は二行目\r\n"
                                       "DOCS\\JP.TXT<2>:Zeta\r\n"
                                       "docs\\memo.txt<99>:past the end\r\n"));
        scratch.write("list.idx", sjis("Second = DOCS\\MEMO.TXT(2)\r\n"
                                       "start = docs\\memo.txt<0> rest\r\n"
                                       "Inside = %TAGS_DIR%\\Memo.txt<5>\r\n"
                                       "会議 = Docs\\Jp.txt<12>\r\n"
                                       "Zeta = DOCS\\JP.TXT<2>\r\n"
                                       "past = docs\\memo.txt<99>\r\n"));
    }
    void TearDown() override { ::unsetenv("TAGS_DIR"); }

    ScratchDir scratch{true, "qev-tags-"};
};

// The tags of list.tgl, and of list.idx with its keys as its lines give them.
const std::vector<Expected> kTagListTags = {
    {"SECOND", "Docs/Memo.txt", 2, 4}, {"START", "Docs/Memo.txt", 1, 0}, {"INSIDE", "Docs/Memo.txt", 2, 4},
    {"会議", "Docs/Jp.txt", 2, 12},    {"ZETA", "Docs/Jp.txt", 1, 0},    {"PAST", "Docs/Memo.txt", 4, 12},
};
const std::vector<Expected> kIndexTags = {
    {"Second", "Docs/Memo.txt", 2, 4}, {"start", "Docs/Memo.txt", 1, 0}, {"Inside", "Docs/Memo.txt", 2, 4},
    {"会議", "Docs/Jp.txt", 2, 12},    {"Zeta", "Docs/Jp.txt", 1, 0},    {"past", "Docs/Memo.txt", 4, 12},
};

TEST_F(Tags, EveryFormOfListGivesTagsThatReadersFind) {
    ASSERT_EQ(runQev("TBT list.tgl list.kgl"), 0);
    ASSERT_EQ(runQev("IBI list.idx list.bdx"), 0);
    const bool readtags = have("readtags");
    const bool vim = have("vim");
    struct Form {
        const char* list;
        const std::vector<Expected>* tags;
    };
    // A binary index holds its keys upper-cased.
    std::vector<Expected> binaryIndexTags = kTagListTags;
    for (const Form& form : {Form{"list.tgl", &kTagListTags}, Form{"list.kgl", &kTagListTags},
                             Form{"list.idx", &kIndexTags}, Form{"list.bdx", &binaryIndexTags}}) {
        for (const char* locale : {"C.UTF-8", "C"}) {
            SCOPED_TRACE(std::string(form.list) + " under " + locale);
            std::string out;
            ASSERT_EQ(runQevtool(std::string("tags ") + form.list + " > tags", &out,
                                 std::string("LC_ALL=") + locale + " "),
                      0);
            const std::string file = readFile("tags");
            const bool utf8 = std::string(locale) != "C";
            EXPECT_EQ(file.rfind(std::string("!_TAG_FILE_ENCODING\t") + (utf8 ? "utf-8" : "cp932") +
                                     "\t//\n!_TAG_FILE_FORMAT\t2\t/extended format/\n"
                                     "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
                                     "!_TAG_PROGRAM_NAME\tqevtool\t//\n",
                                 0),
                      0u)
                << file;
            EXPECT_EQ(linesOf(file).size(), 4 + form.tags->size()) << file;
            EXPECT_EQ(std::system("LC_ALL=C sort -c tags"), 0) << file;
            for (const Expected& tag : *form.tags) {
                const std::string key = utf8 ? std::string(tag.key) : sjis(tag.key);
                const std::string line = std::to_string(tag.line);
                EXPECT_NE(file.find(key + "\t" + tag.path + "\t" + line + ";\"\tline:" + line + "\n"), std::string::npos)
                    << tag.key << "\n" << file;
                if (readtags) {
                    EXPECT_EQ(output("readtags -t tags '" + key + "'"), key + "\t" + tag.path + "\t" + line + "\n")
                        << tag.key;
                }
                if (vim) {
                    // A vim in UTF-8 reads either encoding the file names.
                    std::remove("landed.txt");
                    std::system(("LC_ALL=C.UTF-8 vim -es -N -u NONE -i NONE -t '" + std::string(tag.key) +
                                 "' -c \"call writefile([expand('%:.') . ':' . line('.')], 'landed.txt')\" -c 'qa!' "
                                 "</dev/null >/dev/null 2>&1")
                                    .c_str());
                    EXPECT_EQ(readFile("landed.txt"), std::string(tag.path) + ":" +
                                                          std::to_string(std::min(tag.line, 3)) + "\n")
                        << tag.key;
                }
            }
        }
    }
    if (!readtags) GTEST_SKIP() << "readtags is missing (Debian: universal-ctags); its checks were skipped";
    if (!vim) GTEST_SKIP() << "vim is missing (Debian: vim); its checks were skipped";
}

// A TAGS file as Emacs reads it: sections of "\f\n", "FILE,SIZE\n" and
// SIZE bytes of lines "PATTERN DEL KEY SOH LINE,OFFSET\n".
struct EmacsTag {
    std::string file;
    std::string pattern;
    std::string key;
    int line = 0;
    int offset = 0;
};

std::vector<EmacsTag> parseEmacsTags(const std::string& tags) {
    std::vector<EmacsTag> found;
    std::size_t at = 0;
    while (at < tags.size()) {
        EXPECT_EQ(tags.compare(at, 2, "\f\n"), 0) << "no section at " << at;
        const std::size_t head = tags.find('\n', at + 2);
        const std::size_t comma = tags.rfind(',', head);
        const std::string file = tags.substr(at + 2, comma - at - 2);
        const std::size_t size = std::stoul(tags.substr(comma + 1, head - comma - 1));
        const std::string body = tags.substr(head + 1, size);
        EXPECT_EQ(body.size(), size) << file;
        EXPECT_TRUE(body.empty() || body.back() == '\n') << file;
        for (const std::string& line : linesOf(body)) {
            EmacsTag tag;
            tag.file = file;
            const std::size_t del = line.find('\x7f');
            const std::size_t soh = line.find('\x01', del);
            const std::size_t mark = line.find(',', soh);
            EXPECT_TRUE(del != std::string::npos && soh != std::string::npos && mark != std::string::npos) << line;
            if (mark == std::string::npos) break;
            tag.pattern = line.substr(0, del);
            tag.key = line.substr(del + 1, soh - del - 1);
            tag.line = std::stoi(line.substr(soh + 1, mark - soh - 1));
            tag.offset = std::stoi(line.substr(mark + 1));
            found.push_back(tag);
        }
        at = head + 1 + size;
    }
    return found;
}

TEST_F(Tags, TheEmacsFormReadsBackSectionBySection) {
    ASSERT_EQ(runQev("TBT list.tgl list.kgl"), 0);
    for (const char* list : {"list.tgl", "list.kgl", "list.idx"}) {
        SCOPED_TRACE(list);
        ToolRun run = tags({list}, true);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<Expected>& expected = list == std::string("list.idx") ? kIndexTags : kTagListTags;
        std::vector<EmacsTag> read = parseEmacsTags(run.out);
        // A section a file, in the order first met; in each, the list's order.
        std::vector<const Expected*> ordered;
        for (const char* path : {"Docs/Memo.txt", "Docs/Jp.txt"})
            for (const Expected& tag : expected)
                if (std::string(tag.path) == path) ordered.push_back(&tag);
        ASSERT_EQ(read.size(), ordered.size()) << run.out;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].file, ordered[i]->path) << i;
            EXPECT_EQ(read[i].key, sjis(ordered[i]->key)) << i;
            EXPECT_EQ(read[i].line, ordered[i]->line) << i;
            EXPECT_EQ(read[i].offset, ordered[i]->offset) << i;
            // The pattern is the start of the line Emacs looks for.
            const std::string file = readFile(read[i].file);
            EXPECT_EQ(file.compare(read[i].offset, read[i].pattern.size(), read[i].pattern), 0) << i;
        }
        EXPECT_EQ(read[0].pattern, "bb");
    }
}

// Emacs goes to the line of each key, the Shift-JIS lines and the line past
// the end included.
TEST_F(Tags, EmacsFindsEveryKey) {
    if (!have("emacs")) GTEST_SKIP() << "emacs is missing";
    std::string out;
    ASSERT_EQ(runQevtool("tags --etags list.tgl > TAGS", &out, "LC_ALL=C.UTF-8 "), 0);
    std::string keys;
    for (const Expected& tag : kTagListTags) keys += std::string("\"") + tag.key + "\" ";
    scratch.write("find.el",
                  "(setq here default-directory)\n"
                  "(visit-tags-table (expand-file-name \"TAGS\"))\n"
                  "(dolist (k '(" + keys + "))\n"
                  "  (let ((m (xref-location-marker (xref-item-location (car (xref-backend-definitions 'etags k))))))\n"
                  "    (with-current-buffer (marker-buffer m) (goto-char m)\n"
                  "      (princ (format \"%s:%d\\n\" (file-relative-name (buffer-file-name) here) (line-number-at-pos))))))\n");
    const std::string landed = output("LC_ALL=C.UTF-8 timeout 120 emacs --batch -Q -l find.el 2>/dev/null");
    std::string expected;
    // Emacs has a line 4 after the last line end.
    for (const Expected& tag : kTagListTags) expected += std::string(tag.path) + ":" + std::to_string(tag.line) + "\n";
    EXPECT_EQ(landed, expected);
}

TEST_F(Tags, EntriesThatCannotBeTagsAreLeftOutAndTold) {
    scratch.write("odd.tgl", "DOCS\\MEMO.TXT(1):!_TAG_FAKE\r\n"
                             "DOCS\\MEMO.TXT(1):!\r\n"
                             "DOCS\\MEMO.TXT(2):\x1b[31m\r\n"
                             "DOCS\\MEMO.TXT(3):\r\n"
                             "LIST_JUMP:OTHER.KGL\r\n"
                             "DOCS\\GONE.TXT(1):gone\r\n"
                             "DOCS\\MEMO.TXT(3):!{keep\r\n"
                             "DOCS\\MEMO.TXT(3):bad line\r\n"
                             "DOCS\\MEMO.TXT(x):refused\r\n");
    ToolRun run = tags({"odd.tgl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesOf(run.out).size(), 6u) << run.out;
    EXPECT_NE(run.out.find("\n!{KEEP\tDocs/Memo.txt\t3;\"\tline:3\nBAD\tDocs/Memo.txt\t3;"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "qevtool: odd.tgl:9: not an entry, passed over\n"
                       "qevtool: tags: 6 entries left out: 1 TAG file not found (the first: DOCS\\GONE.TXT), "
                       "1 LIST_JUMP, 4 without a key that can be a tag\n");

    // Emacs has no pseudo tags: a key that begins with "!" is a key.
    run = tags({"odd.tgl"}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(parseEmacsTags(run.out).size(), 4u) << run.out;

    run = tags({"nosuch.tgl", "odd.tgl"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(linesOf(run.out).size(), 6u) << run.out;
}

// The tags are held until the end for the sort: a list too large for the
// memory allowed ends with a plain message and the trouble status, never an
// abort.
TEST_F(Tags, ListTooLargeForTheMemoryAllowedIsAMessageAndStatus2) {
#if defined(QEV_E2E_SANITIZED)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    std::string big;
    for (int i = 0; i < 600000; ++i) big += "DOCS\\MEMO.TXT(2):KEY" + std::to_string(i) + " comment\r\n";
    scratch.write("big.tgl", big);
    const std::string command = "ulimit -v 24000; " + std::string(QEVTOOL_BINARY_PATH) +
                                " tags big.tgl 2>&1 >/dev/null; echo status $?";
    EXPECT_EQ(output("bash -c '" + command + "'"),
              "qevtool: out of memory: the list is too large for the memory allowed\nstatus 2\n");
}

}  // namespace
}  // namespace qevtest
