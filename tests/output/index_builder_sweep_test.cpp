// The write pass formats a bucket's lines in one sweep of the work file when
// they fit its limit, and fetches each record where it stands when they do
// not. Both ways must give the same binary index: here two TAG lists with
// the same keys, files and locations, one with comments long enough to push
// every bucket past the limit, are built into binary indexes that must be
// byte-identical (an index line holds only the key, the file and the line).
#include <string>

#include <gtest/gtest.h>

#include "support/in_process_run.h"

namespace {

using IndexBuilderSweep = qevtest::InProcessScratch;

TEST_F(IndexBuilderSweep, LongRecordsGiveTheSameIndexAsShortOnes) {
    std::string shortList;
    std::string longList;
    const std::string filler(1900, 'x');
    for (int i = 0; i < 4000; ++i) {
        std::string entry = "DOCS\\MEMO.TXT(" + std::to_string(i % 7) + "):K" + std::to_string(i * 7919);
        shortList += entry + "\r\n";
        longList += entry + " " + filler + "\r\n";
    }
    qevtest::writeFile("short.tgl", shortList);
    qevtest::writeFile("long.tgl", longList);
    ASSERT_EQ(qevtest::runInProcess({"TBI", "short.tgl", "short.bdx"}), 0);
    ASSERT_EQ(qevtest::runInProcess({"TBI", "long.tgl", "long.bdx"}), 0);
    const std::string built = qevtest::readFile("short.bdx");
    ASSERT_GT(built.size(), 4104u + 4000u * 20u);
    EXPECT_TRUE(built == qevtest::readFile("long.bdx"));
}

}  // namespace
