// The TAG file a list names, as the converter and the binary TAG list's
// file time both find it.
#include "locate/tag_file.h"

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

// findTagFile for a collection whose names were written to the disk in UTF-8
// while the lists name them in Shift-JIS: the UTF-8 spelling is found by the
// same rules (exact path, then each component without regard to ASCII case,
// also for a letter right after a multi-byte character), the Shift-JIS
// spelling wins where both exist, and a name that finds nothing in either
// spelling gives its Shift-JIS path.
TEST(FindTagFile, Utf8SpellingsOfShiftJisNames) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    const std::string both = qevtest::sjisOf("予定.TXT");
    for (const char* name : {"資料", "ソフト", "表"}) ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0) << name;
    for (const std::string& name : {std::string("資料/議事.txt"), std::string("ソフト/表示.TXT"), std::string("表/あa.txt"),
                                    std::string("予定.TXT"), both, std::string("plain.txt")})
        dir.write(name, name);
    struct Case {
        const char* name;
        std::string listed;  // UTF-8, given to findTagFile in Shift-JIS
        std::string expected;
    };
    const Case cases[] = {
        {"exact UTF-8 path", "資料\\議事.txt", "資料/議事.txt"},
        {"UTF-8 path in another case", "資料\\議事.TXT", "資料/議事.txt"},
        {"0x5C trail bytes are no separators", "ソフト\\表示.TXT", "ソフト/表示.TXT"},
        {"a letter after a multi-byte character", "表\\あA.TXT", "表/あa.txt"},
        {"ASCII name", "PLAIN.TXT", "plain.txt"},
    };
    for (const Case& c : cases) {
        std::string got = qev::findTagFile(qevtest::sjisOf(c.listed));
        EXPECT_EQ(got, c.expected) << c.name << ": " << hex(got);
    }
    EXPECT_EQ(qev::findTagFile(both), both) << "the Shift-JIS spelling where both exist";
    const std::string missing = qevtest::sjisOf("資料\\無い.TXT");
    EXPECT_EQ(qev::findTagFile(missing), qevtest::sjisOf("資料/無い.TXT"));
    EXPECT_EQ(qev::findTagFile("\x80\x82\xa0"), "\x80\x82\xa0") << "a name that does not convert";
}

// A name found under neither spelling: the lookup of its UTF-8 spelling
// lists none of the folders that the Shift-JIS lookup listed, here the
// current one, where the Shift-JIS folder name matches nothing.
TEST(FindTagFile, TheSecondSpellingListsNoFolderAgain) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(::mkdir(dir.file("資料").c_str(), 0755), 0);
    dir.write("資料/議事.txt", "minutes");
    dir.write("other.txt", "other");
    qevtest::OpsGuard guard;
    qevtest::countFolderListings();
    const std::string missing = qevtest::sjisOf("資料\\無い.TXT");
    EXPECT_EQ(qev::findTagFile(missing), qevtest::sjisOf("資料/無い.TXT"));
    EXPECT_EQ(qevtest::folderListings().size(), 2u) << "the current folder and 資料";
    for (const auto& [folder, count] : qevtest::folderListings()) EXPECT_EQ(count, 1) << "inode " << folder.second;
}

// A folder that has not changed for a while is listed once and its listing
// kept: the UTF-8 lookup that follows a Shift-JIS lookup of the same folder
// still folds letter case its own way.
TEST(FindTagFile, Utf8SpellingInAFolderListedBefore) {
    qevtest::ScratchDir dir(true);
    ASSERT_TRUE(dir.ok());
    // あa and あB sort one way with letters folded byte by byte, the other way
    // when the byte after あ is taken for a trail byte.
    for (const char* name : {"あa.txt", "あB.txt", "b.txt"}) dir.write(name, name);
    struct stat st;
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(qev::findTagFile("B.TXT"), "b.txt") << "round " << round;
        EXPECT_EQ(qev::findTagFile(qevtest::sjisOf("あA.TXT")), "あa.txt") << "round " << round;
        EXPECT_EQ(qev::findTagFile(qevtest::sjisOf("あb.TXT")), "あB.txt") << "round " << round;
    }
}

}  // namespace
