// Shift-JIS shown on a UTF-8 terminal: bytes that do not convert become "?"
// and the rest of the text still comes through, also when the text is
// converted into a buffer smaller than it, piece by piece.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "system/platform.h"

namespace {

std::string convertAll(qev::platform::TextConverter* converter, const std::string& in, std::size_t room) {
    std::string out;
    const char* next = in.data();
    std::size_t left = in.size();
    char buffer[64];
    while (left > 0) {
        std::size_t n = qev::platform::convertText(converter, &next, &left, buffer, room);
        if (n == 0) break;
        out.append(buffer, n);
    }
    return out;
}

TEST(TextConversion, ShiftJisToUtf8ShowsBytesThatDoNotConvertAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string sjis;
        std::string utf8;
    };
    const Case cases[] = {
        {"katakana and kanji", "\xb1\x94\xd4", "\xef\xbd\xb1\xe7\x95\xaa"},
        {"a lone lead byte at the end", "AB\x82", "AB?"},
        {"a lead byte before a byte that cannot follow it", "\x82\x0d\x0a" "C", "?\r\nC"},
        {"an undefined single byte between texts", "x\xa0y", "x?y"},
    };
    qev::platform::TextConverter* converter = qev::platform::openTextConverter("CP932", "UTF-8");
    ASSERT_NE(converter, nullptr);
    for (const Case& c : cases) {
        for (std::size_t room : {std::size_t{64}, std::size_t{3}}) {
            EXPECT_EQ(convertAll(converter, c.sjis, room), c.utf8) << c.name << ", " << room << " bytes at a time";
        }
    }
    qev::platform::closeTextConverter(converter);
}

// Writes `before` into a file, empties it through the system's operation,
// writes "new" and gives what the file holds then; "failed" when the
// operation did not succeed.
std::string afterEmptying(const qevtest::ScratchDir& dir, const std::string& before) {
    dir.write("out", before);
    const int fd = ::open(dir.file("out").c_str(), O_WRONLY);
    if (fd < 0) return "not opened";
    const bool emptied = qev::platform::systemOps().truncate(fd) == 0;
    const bool written = ::write(fd, "new", 3) == 3;
    ::close(fd);
    return emptied && written ? qevtest::readFile(dir.file("out")) : "failed";
}

// The output is emptied before a run writes it: a file with bytes loses them
// all, one without any stays as it is, and both are reported emptied.
TEST(OutputEmptying, FileWithBytesIsEmptiedAndAnEmptyOneLeft) {
    qevtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(afterEmptying(dir, "old output\r\n"), "new");
    EXPECT_EQ(afterEmptying(dir, ""), "new");
}

}  // namespace

namespace {

// A UTF-8 locale that is named but not installed still counts as UTF-8; the
// first of LC_ALL, LC_CTYPE and LANG that is set decides.
TEST(Locale, NamedUtf8LocaleThatIsNotInstalledCountsAsUtf8) {
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {"xx_XX.UTF-8", nullptr, nullptr, true},   {"", "xx_XX.utf8", nullptr, true},
        {nullptr, nullptr, "xx_XX.Utf-8@euro", true}, {"xx_XX.EUC-JP", nullptr, "xx_XX.UTF-8", false},
        {"xx_XX", nullptr, nullptr, false},        {"C", nullptr, nullptr, false},
    };
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int k = 0; k < 3; ++k) {
        const char* value = std::getenv(names[k]);
        had[k] = value != nullptr;
        if (had[k]) saved[k] = value;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.all, c.ctype, c.lang};
        for (int k = 0; k < 3; ++k) {
            if (values[k] != nullptr) ::setenv(names[k], values[k], 1);
            else ::unsetenv(names[k]);
        }
        EXPECT_EQ(qev::platform::localeIsUtf8(), c.utf8) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    }
    for (int k = 0; k < 3; ++k) {
        if (had[k]) ::setenv(names[k], saved[k].c_str(), 1);
        else ::unsetenv(names[k]);
    }
}

}  // namespace
