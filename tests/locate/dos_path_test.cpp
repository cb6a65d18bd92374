// resolveDosName in a scratch directory: backslashes become slashes (but not
// the trail byte of a double-byte character), each component is found in
// another letter case, the exact spelling wins, the lookup goes back to the
// other spellings of a folder that leads nowhere, and a name that matches
// nothing gives a path where nothing exists.
#include "locate/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/folder_listings.h"
#include "support/platform_guard.h"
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

void makeFolders(const qevtest::ScratchDir& dir, std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0) << name;
}

// Folders whose spellings differ only in case, where the file named is below
// one of them only: the lookup goes back from each spelling that leads
// nowhere to the next, exact spelling first, then byte order, and the first
// whole path that exists is used, whatever it names.
TEST(ResolveDosName, GoesBackToTheNextSpellingOfAFolder) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    makeFolders(dir, {"DOCS", "DOCS/SUB", "Docs", "Docs/sub", "ab", "AB", "Ab", "aB", "P", "P/Q", "P/q", "p", "p/Q",
                      "E", "E/item", "e", "f", "n", "n/x", "N", "N/x"});
    for (const char* name : {"DOCS/SUB/OTHER.TXT", "Docs/sub/Plan.Txt", "Ab/x.txt", "aB/x.txt", "p/Q/R.txt",
                             "e/ITEM", "F", "f/g.txt", "N/x/y.txt"})
        dir.write(name, name);
    ASSERT_EQ(::mkfifo(dir.file("n/x/Y.TXT").c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::string dosName;
        std::string expected;
    };
    const Case cases[] = {
        {"the second spelling of the first folder", "DOCS\\SUB\\PLAN.TXT", "Docs/sub/Plan.Txt"},
        {"the first spelling where it holds the file", "DOCS\\SUB\\OTHER.TXT", "DOCS/SUB/OTHER.TXT"},
        {"exact spelling, then byte order", "ab\\X.TXT", "Ab/x.txt"},
        {"back over two folders", "P\\Q\\R.TXT", "p/Q/R.txt"},
        {"a folder found at the end is used", "E\\ITEM", "E/item"},
        {"a FIFO found at the end is used", "n\\X\\Y.TXT", "n/x/Y.TXT"},
        {"a file where a folder is named leads nowhere", "F\\G.TXT", "f/g.txt"},
        {"back across a dot dot component", "DOCS\\SUB\\..\\SUB\\PLAN.TXT", "Docs/sub/../sub/Plan.Txt"},
    };
    for (const Case& c : cases) {
        bool found = false;
        std::string got = qev::resolveDosName(c.dosName, qev::NameSpelling::ShiftJis, &found);
        EXPECT_EQ(got, c.expected) << c.name << ": " << hex(got);
        EXPECT_TRUE(found) << c.name;
    }

    // Where no spelling holds the file, the path of the first spellings.
    bool found = true;
    EXPECT_EQ(qev::resolveDosName("docs\\sub\\NONE.TXT", qev::NameSpelling::ShiftJis, &found), "DOCS/SUB/NONE.TXT");
    EXPECT_FALSE(found);
}

// A tree made to branch at every level, A and a, B and b, C and c, with two
// links to one folder and names that climb back with "..": however many ways
// a lookup has to try, it lists each folder it reaches once, found or not.
TEST(ResolveDosName, ListsNoFolderTwiceInOneLookup) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    int folders = 1;
    for (const std::string top : {"A", "a"}) {
        makeFolders(dir, {top.c_str()});
        for (const std::string middle : {"/B", "/b"}) {
            makeFolders(dir, {(top + middle).c_str(), (top + middle + "/C").c_str(), (top + middle + "/c").c_str()});
            folders += 3;
        }
        ++folders;
    }
    dir.write("a/b/c/Hit.txt", "hit");
    ASSERT_EQ(::symlink("a", dir.file("S").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir.file("s").c_str()), 0);
    struct Case {
        const char* name;
        std::string dosName;
        bool found;
        int foldersListed;
    };
    const Case cases[] = {
        {"found in the last folder tried", "A\\B\\C\\HIT.TXT", true, folders},
        {"found nowhere", "A\\B\\C\\NONE.TXT", false, folders},
        {"climbing back to the top again and again", "A\\..\\A\\..\\A\\..\\A\\B\\C\\NONE.TXT", false, folders},
        // a and its folders once, though S and s both lead there.
        {"two links to one folder", "S\\B\\C\\NONE.TXT", false, 8},
    };
    qevtest::OpsGuard guard;
    for (const Case& c : cases) {
        qevtest::countFolderListings();
        bool found = !c.found;
        qev::resolveDosName(c.dosName, qev::NameSpelling::ShiftJis, &found);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(static_cast<int>(qevtest::folderListings().size()), c.foldersListed) << c.name;
        for (const auto& [folder, count] : qevtest::folderListings()) EXPECT_EQ(count, 1) << c.name << ": inode " << folder.second;
    }
}

int existenceChecks = 0;

int countingPathExists(const char* path) {
    ++existenceChecks;
    return qev::platform::systemOps().pathExists(path);
}

// A name that climbs back to the top again and again, where every folder
// name has two spellings, has 2 to the 16th ways to be spelt: the rest of
// the name below a folder that led nowhere is not tried again, so the
// lookup checks each component below each folder at most once.
TEST(ResolveDosName, TriesTheRestOfANameOnceBelowEachFolder) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    makeFolders(dir, {"A", "a"});
    std::string name;
    for (int i = 0; i < 16; ++i) name += "A\\..\\";
    name += "NONE.TXT";
    const int components = 2 * 16 + 1;
    const int folders = 3;  // the top, A and a
    qevtest::OpsGuard guard;
    qev::platform::ops().pathExists = countingPathExists;
    existenceChecks = 0;
    bool found = true;
    qev::resolveDosName(name, qev::NameSpelling::ShiftJis, &found);
    EXPECT_FALSE(found);
    EXPECT_LE(existenceChecks, 1 + components * folders);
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
