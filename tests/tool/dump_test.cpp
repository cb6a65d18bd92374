// dump: the entries of every example list in every form, tab-separated and
// as JSON Lines that parse and agree with the tab-separated form; texts
// that do not convert come back byte for byte from their base64.
#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "scan/sjis.h"
#include "system/platform.h"
#include "tool/entry_text.h"
#include "tool/places.h"
#include "tool/tool_support.h"

namespace qevtest {
namespace {

std::string tsv(const std::vector<std::string>& utf8Lines) {
    std::string out;
    for (const std::string& line : utf8Lines) out += sjis(line) + "\n";
    return out;
}

// A name as a tab-separated field shows it: each backslash doubled.
std::string field(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

std::string unbase64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        value = value << 6 | static_cast<unsigned>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

// The Shift-JIS bytes of a JSON text: {"text": utf8} or {"bytes": base64},
// never a bare string.
std::string bytesOf(const nlohmann::json& text) {
    EXPECT_TRUE(text.is_object() && text.size() == 1) << text.dump();
    if (text.contains("bytes")) return unbase64(text.at("bytes").get<std::string>());
    std::string out;
    EXPECT_TRUE(qev::tool::utf8ToSjis(text.at("text").get<std::string>(), &out));
    return out;
}

// Every JSON line parses and says what the tab-separated line says.
void expectJsonAgrees(const std::string& file) {
    SCOPED_TRACE(file);
    ToolRun plain = dump(file);
    ToolRun json = dump(file, true);
    ASSERT_EQ(json.status, 0);
    std::vector<std::string> lines = linesOf(plain.out);
    std::vector<std::string> objects = linesOf(json.out);
    ASSERT_EQ(objects.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        nlohmann::json entry = nlohmann::json::parse(objects[i]);
        std::string location;
        if (!entry.at("location").is_null()) {
            bool pointer = entry["location"]["kind"] == "pointer";
            location = (pointer ? "<" : "(") + std::to_string(entry["location"]["value"].get<std::uint32_t>()) +
                       (pointer ? ">" : ")");
        }
        // Every field is always there.
        for (const char* field : {"type", "file", "form", "where", "tagFile", "location", "comment", "key", "rest",
                                  "fileTime"})
            EXPECT_TRUE(entry.contains(field)) << field;
        EXPECT_EQ(entry["type"], "entry");
        EXPECT_EQ(entry["file"], nlohmann::json({{"text", file}}));
        const bool index = !entry["key"].is_null();
        EXPECT_EQ(index, entry["comment"].is_null());
        std::string text = index ? bytesOf(entry["key"]) : bytesOf(entry["comment"]);
        if (!entry["rest"].is_null()) text += " " + bytesOf(entry["rest"]);
        // The tab-separated line, as written from a list without tabs or backslashes in its texts.
        std::string name = bytesOf(entry.at("tagFile"));
        EXPECT_EQ(field(name) + "\t" + location + "\t" + text, lines[i]);
        const std::string kind = entry["where"]["kind"];
        EXPECT_TRUE(kind == "line" || kind == "record" || kind == "offset") << kind;
        // A binary TAG list keeps the time of each TAG file; LIST_JUMP has none.
        EXPECT_EQ(entry["fileTime"].is_null(), kind != "record" || name == "LIST_JUMP");
    }
}

const std::vector<std::string> kSampleComments = {
    "打合せの日時", " 決定事項", "宿題の一覧", "INSTALL の手順", "索引の作り方",
    "一括検索リスト", "新しい検索サーバ", "TAG リストの書き方", "", "SAMPLE2.KGL",
};

TEST(Dump, ExampleListsInEveryForm) {
    ScratchDir scratch(true);
    copyExamples(scratch);
    for (const char* args : {"TBT sample.tgl tgl.kgl", "TTT sample.tgl tgl.txt -P", "TTI sample.tgl tgl.idx",
                             "TBI sample.tgl tgl.bdx", "IBI sample.idx idx.bdx", "ITI sample.idx idx.txt",
                             "IBT sample.idx idx.kgl", "ITT sample.idx idx.tgl"})
        ASSERT_EQ(runQev(args), 0) << args;

    const std::vector<std::string> names = {"DOCS\\MEMO.TXT",   "docs\\memo.txt",   "Docs\\Memo.Txt",
                                            "DOCS\\MANUAL.TXT", "DOCS\\MANUAL.TXT", "Docs\\Manual.Txt",
                                            "DOCS\\NEWS.TXT",   "docs\\News.txt",   "DOCS\\NEWS.TXT",
                                            "LIST_JUMP"};
    const std::vector<std::string> lines = {"(2)", "(17)", "(23)", "(9)", "(22)", "<6053>", "(3)", "<484>", "(22)", ""};
    const std::vector<std::string> pointers = {"<38>",   "<624>", "<888>", "<327>", "<5656>",
                                               "<6053>", "<37>",  "<484>", "<924>", "<0>"};
    std::vector<std::string> text, binary, asPointers;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string upper = names[i];
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
        text.push_back(field(names[i]) + "\t" + lines[i] + "\t" + kSampleComments[i]);
        binary.push_back(field(upper) + "\t" + pointers[i] + "\t" + kSampleComments[i]);
        // Written without a location, LIST_JUMP reads back with the location 0.
        asPointers.push_back(field(names[i]) + "\t" + (i == 9 ? "(0)" : pointers[i]) + "\t" + kSampleComments[i]);
    }
    EXPECT_EQ(dump("sample.tgl").out, tsv(text));
    EXPECT_EQ(dump("tgl.kgl").out, tsv(binary));
    EXPECT_EQ(dump("tgl.txt").out, tsv(asPointers));

    // The index and its binary form: the same entries, the binary one in
    // the order of its groups, keys upper-cased and the rest of a line dropped.
    ToolRun idx = dump("sample.idx");
    ASSERT_EQ(idx.status, 0);
    std::vector<std::string> expected;
    for (std::string line : linesOf(idx.out)) {
        std::size_t tab = line.rfind('\t');
        std::string key = line.substr(tab + 1);
        key = key.substr(0, key.find(' '));
        qev::toUpperSjis(key.data());
        expected.push_back(line.substr(0, tab + 1) + key);
    }
    EXPECT_EQ(expected.size(), 16u);
    std::vector<std::string> built = linesOf(dump("idx.bdx").out);
    std::sort(expected.begin(), expected.end());
    std::sort(built.begin(), built.end());
    EXPECT_EQ(built, expected);

    for (const char* file : {"sample.tgl", "sample.idx", "tgl.kgl", "tgl.txt", "tgl.idx", "tgl.bdx", "idx.bdx",
                             "idx.txt", "idx.kgl", "idx.tgl"})
        expectJsonAgrees(file);
}

TEST(Dump, BytesThatDoNotConvertComeBackExactly) {
    ScratchDir scratch(true);
    // A lone 0x80, a byte above 0xFC and a lead byte without its trail byte;
    // in the binary TAG list the 83-byte cut falls inside a double-byte character.
    const std::string odd = "x\x80y\xFD";
    const std::string longComment = std::string(82, 'a') + "\x82\xa0";
    writeFile("odd.tgl", "A.TXT(1):" + odd + "\r\nB\xFF.TXT(2):\x82\r\nC.TXT(3):" + longComment + "\r\n");
    ASSERT_EQ(runQev("TBT odd.tgl odd.kgl"), 0);
    for (const char* file : {"odd.tgl", "odd.kgl"}) {
        SCOPED_TRACE(file);
        ToolRun run = dump(file, true);
        ASSERT_EQ(run.status, 0);
        std::vector<std::string> lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), 3u);
        nlohmann::json first = nlohmann::json::parse(lines[0]);
        nlohmann::json second = nlohmann::json::parse(lines[1]);
        nlohmann::json third = nlohmann::json::parse(lines[2]);
        ASSERT_TRUE(first["comment"].is_object());
        EXPECT_EQ(bytesOf(first["comment"]), odd);
        EXPECT_EQ(bytesOf(second["tagFile"]), "B\xFF.TXT");
        EXPECT_EQ(bytesOf(second["comment"]), "\x82");
        EXPECT_EQ(bytesOf(third["comment"]), std::string(file) == "odd.kgl" ? longComment.substr(0, 83) : longComment);
        expectJsonAgrees(file);
    }
}

TEST(Dump, JsonGivesBackEveryDoubleByteCode) {
    ScratchDir scratch(true);
    // Every lead byte with every trail byte, one a line.
    std::vector<std::string> codes;
    std::string list;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
            list += "C.TXT(1):" + codes.back() + "\r\n";
        }
    }
    writeFile("codes.tgl", list);
    ASSERT_EQ(runQev("TBT codes.tgl codes.kgl"), 0);
    for (const char* file : {"codes.tgl", "codes.kgl"}) {
        SCOPED_TRACE(file);
        ToolRun run = dump(file, true);
        ASSERT_EQ(run.status, 0);
        std::vector<std::string> lines = linesOf(run.out);
        ASSERT_EQ(lines.size(), codes.size());
        std::map<std::string, bool> asText;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            nlohmann::json comment = nlohmann::json::parse(lines[i])["comment"];
            ASSERT_EQ(bytesOf(comment), codes[i]) << i;
            asText[codes[i]] = comment.contains("text");
        }
        // A character with two codes (NEC and IBM duplicates) keeps its own
        // bytes only as bytes; the code its UTF-8 gives back is text.
        EXPECT_FALSE(asText["\xED\x40"]);
        EXPECT_TRUE(asText["\xFA\x5C"]);
        EXPECT_FALSE(asText["\x87\x90"]);
        EXPECT_TRUE(asText["\x81\xE0"]);
        EXPECT_TRUE(asText["\x88\x9F"]);
    }
}

TEST(Dump, ListsThatCannotBeWalked) {
    ScratchDir scratch(true);
    std::string header(2000, '\0');
    header.replace(0, 2, std::string("\x05\x00", 2));  // five files, but no names
    header.replace(4, 11, std::string("VROOK_LIST\0", 11));
    header.replace(16, header.size() - 16, std::string(1984, 'N'));
    writeFile("bad.kgl", header);
    ToolRun run = dump("bad.kgl");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qevtool: bad.kgl: has a header or TagFileTable that qev refuses\n");
    run = dump("missing.tgl");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qevtool: missing.tgl: cannot be opened: No such file or directory\n");
}

}  // namespace
}  // namespace qevtest

namespace qevtest {
namespace {

TEST(DumpForScripts, SeveralListsAnErrorObjectAndTimesOfDay) {
    ScratchDir scratch(true);
    writeFile("a.tgl", "A.TXT(1):one\r\n");
    writeFile("b.tgl", "B.TXT(2):two\r\n");
    qev::tool::DumpOptions options;
    options.files = {"a.tgl", "missing.tgl", "b.tgl"};
    ToolRun run = runTool([&] { return qev::tool::runDump(options); });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "a.tgl\tA.TXT\t(1)\tone\nb.tgl\tB.TXT\t(2)\ttwo\n");
    EXPECT_NE(run.err.find("missing.tgl"), std::string::npos);
    options.json = true;
    options.files = {"missing.tgl"};
    run = runTool([&] { return qev::tool::runDump(options); });
    nlohmann::json error = nlohmann::json::parse(run.out);
    EXPECT_EQ(error["type"], "error");
    EXPECT_EQ(error["file"], nlohmann::json({{"text", "missing.tgl"}}));
    EXPECT_TRUE(error["reason"].is_string());
    // A name that is no UTF-8 keeps its bytes.
    EXPECT_EQ(qev::tool::jsonName("\x95\x5c.tgl"), nlohmann::json({{"bytes", qev::tool::base64("\x95\x5c.tgl")}}));
    struct Time {
        std::uint16_t packed;
        const char* shown;
    };
    for (const Time& t : {Time{0, "00:00:00"}, Time{23 << 11 | 59 << 5 | 29, "23:59:58"}, Time{24 << 11, "invalid"},
                          Time{60 << 5, "invalid"}, Time{30, "invalid"}})
        EXPECT_EQ(qev::tool::timeOfDay(t.packed), t.shown) << t.packed;
}

TEST(DumpForScripts, RawLeadByteBeforeAnEscapeIsEscaped) {
    // E0 5C 'x7F' and E0 7F must not look alike.
    EXPECT_EQ(qev::tool::shownOut(std::string("\xE0\x7F"), qev::tool::Escape::Field), "\\xE0\\x7F");
    EXPECT_EQ(qev::tool::shownOut(std::string("\xE0\x5Cx7F"), qev::tool::Escape::Field), "\xE0\x5Cx7F");
    EXPECT_EQ(qev::tool::shownOut(std::string("\xE0\n"), qev::tool::Escape::Field), "\\xE0\\n");
    EXPECT_EQ(qev::tool::shownOut(std::string("\xE0" "1"), qev::tool::Escape::Field), "\xE0" "1");
}

// `size` bytes of comment and empty lines, as a hand-kept index may open.
std::string commentLines(std::size_t size) {
    const std::string line = "; a comment line\r\n\r\n";
    std::string lines;
    while (lines.size() + line.size() + 4 <= size) lines += line;
    return lines + ";" + std::string(size - lines.size() - 3, '-') + "\r\n";
}

// A file is read on past its comment lines to its first entries, whatever
// their length, by find and places as by dump.
TEST(KindGuess, FirstLinesReadAsBothKinds) {
    ScratchDir scratch(true);
    writeFile("A.TXT", "one\r\ntwo\r\nthree\r\n");
    struct Case {
        const char* name;
        std::string bytes;
        const char* form;
    };
    const std::string indexLine = "KEY = A.TXT (3)\r\n";
    // The detection bytes, then a block read after them.
    const std::size_t firstReads = 2000 + (1u << 16);
    const Case cases[] = {
        {"key with a bracket", "f(x) = A.TXT (3)\r\n", "index-text"},
        {"key with a colon", "URL:x = A.TXT (3)\r\n", "index-text"},
        {"key with an angle", "<a> = A.TXT <3>\r\n", "index-text"},
        {"TAG line with =", "A.TXT(3):a = b\r\n", "tag-text"},
        {"plain TAG list", "A.TXT(3):memo\r\n", "tag-text"},
        {"long comments first", std::string(3000, ';') + "\r\nKEY = A.TXT (3)\r\n", "index-text"},
        {"100 KiB of comments first", commentLines(100 << 10) + indexLine, "index-text"},
        {"an index line across two reads", commentLines(firstReads - 7) + indexLine, "index-text"},
        {"an index line ending a read", commentLines(firstReads - indexLine.size()) + indexLine, "index-text"},
        {"a TAG list after 100 KiB of comments", commentLines(100 << 10) + "A.TXT(3):KEY memo\r\n", "tag-text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("list", c.bytes);
        ToolRun run = dump("list", true);
        ASSERT_FALSE(run.out.empty());
        EXPECT_EQ(nlohmann::json::parse(linesOf(run.out)[0])["form"], c.form);
        if (c.bytes.find(indexLine) == std::string::npos) continue;
        run = find("KEY", {"list"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "KEY                  = A.TXT (0000003)\r\n");
        qev::tool::PlacesOptions places;
        places.lists.lists = {"list"};
        run = runTool([&] { return qev::tool::runPlaces(places); });
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "A.TXT:3:1:KEY\n");
    }
}

}  // namespace
}  // namespace qevtest
