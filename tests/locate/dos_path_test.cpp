// resolveDosName in a scratch directory: backslashes become slashes (but not
// the trail byte of a double-byte character), each component is found in
// another letter case, the exact spelling wins, and a name that matches
// nothing gives a path where nothing exists.
#include "locate/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/scratch_dir.h"

namespace {

using qevtest::hex;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void makeTree(const qevtest::ScratchDir& dir) {
    for (const char* name : {"Docs", "two", "Pair", "PAIR", "d:", "d:/text", "\x83\x5c", "\x83", "sj", "kana"})
        ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0) << name;
    for (const char* name : {"Docs/Readme.txt", "a.txt", "two/doc.txt", "two/DOC.TXT", "two/Doc.txt", "Pair/f.txt",
                             "PAIR/F.TXT", "d:/text/a.txt", "\x83\x5c/a.txt", "\x83/a.txt", "sj/\x83\x5c.txt", "kana/\x83\x61",
                             "kana/\xb1" "a"})
        dir.write(name, name);
}

TEST(ResolveDosName, FindsTheFileTheListMeans) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    makeTree(dir);
    struct Case {
        const char* name;
        std::string dosName;
        std::string expected;
    };
    const Case cases[] = {
        {"exact name", "a.txt", "a.txt"},
        {"backslash becomes slash", "Docs\\Readme.txt", "Docs/Readme.txt"},
        {"other case of directory and file", "DOCS\\README.TXT", "Docs/Readme.txt"},
        {"lower case with slashes", "docs/readme.txt", "Docs/Readme.txt"},
        {"other case of a plain name", "A.TXT", "a.txt"},
        {"exact spelling among three", "two\\Doc.txt", "two/Doc.txt"},
        {"first in byte order among three", "TWO\\dOC.txt", "two/DOC.TXT"},
        {"exact directory kept although the other holds the exact file", "Pair\\F.TXT", "Pair/f.txt"},
        {"exact directory PAIR", "PAIR\\f.txt", "PAIR/F.TXT"},
        {"drive prefix is a directory", "D:\\TEXT\\A.TXT", "d:/text/a.txt"},
        {"trail byte 0x5C in a directory", "\x83\x5c\\A.TXT", "\x83\x5c/a.txt"},
        {"trail byte 0x5C in a file name", "SJ\\\x83\x5c.TXT", "sj/\x83\x5c.txt"},
        {"trail byte 0x5C exact", "\x83\x5c\\a.txt", "\x83\x5c/a.txt"},
        {"half-width katakana then a letter", "KANA\\\xb1" "A", "kana/\xb1" "a"},
        {"dot dot component", "two\\..\\DOCS\\readme.txt", "two/../Docs/Readme.txt"},
        {"dot component", ".\\docs\\README.txt", "./Docs/Readme.txt"},
    };
    for (const Case& c : cases) {
        std::string got = qev::resolveDosName(c.dosName);
        EXPECT_EQ(got, c.expected) << c.name << ": " << hex(c.dosName) << " gave " << hex(got);
        EXPECT_TRUE(exists(got)) << c.name << ": " << hex(got);
    }

    std::string absolute = qev::resolveDosName(dir.path() + "/DOCS/readme.TXT");
    EXPECT_EQ(absolute, dir.path() + "/Docs/Readme.txt");
}

TEST(ResolveDosName, NoMatchGivesAPathThatDoesNotExist) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    makeTree(dir);
    struct Case {
        const char* name;
        std::string dosName;
    };
    const Case cases[] = {
        {"missing file in an existing directory", "DOCS\\MISSING.TXT"},
        {"missing directory", "NOPE\\A.TXT"},
        {"file used as a directory", "A.TXT\\B"},
        // 0x83 0x61 and 0x83 0x41 are different characters: no case folding
        // of a trail byte.
        {"trail byte is no letter", "KANA\\\x83\x41"},
        {"backslash of 0x83 0x5C is no separator", "\x83\\A.TXT"},
        {"empty name", ""},
    };
    for (const Case& c : cases) {
        std::string got = qev::resolveDosName(c.dosName);
        EXPECT_FALSE(exists(got)) << c.name << ": " << hex(c.dosName) << " gave " << hex(got);
    }
}

// Sets a folder's modification time an hour back, as a folder that has not
// changed for a while.
void ageFolder(const std::string& path) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A folder's listing serves later lookups; when the folder changes (a file
// appears in it, however soon after a lookup), the next lookup sees it.
TEST(ResolveDosName, SeesAFolderThatChangedSinceItWasListed) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    for (const char* folder : {"old", "fresh"}) ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
    dir.write("old/a.txt", "a");
    dir.write("fresh/a.txt", "a");
    ageFolder(dir.file("old"));

    for (const char* folder : {"old", "fresh"}) {
        const std::string dosName = std::string(folder) + "\\NEW.TXT";
        const std::string wanted = std::string(folder) + "/New.txt";
        EXPECT_FALSE(exists(qev::resolveDosName(dosName))) << folder;
        EXPECT_EQ(qev::resolveDosName(std::string(folder) + "\\A.TXT"), std::string(folder) + "/a.txt");
        dir.write(wanted, "new");
        EXPECT_EQ(qev::resolveDosName(dosName), wanted) << folder;
        EXPECT_EQ(qev::resolveDosName(std::string(folder) + "\\a.TXT"), std::string(folder) + "/a.txt");
        ASSERT_EQ(::remove(dir.file(wanted).c_str()), 0);
        EXPECT_FALSE(exists(qev::resolveDosName(dosName))) << folder << " after the file was removed";
    }
}

}  // namespace
