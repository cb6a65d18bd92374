// Binary lists that QEV wrote, cut to every length and with each header byte
// flipped: every run ends with one of the codes a damaged file calls for, or
// converts what is there, and never reads past what exists (the sanitizer
// build watches that). The damaged input is never changed by the run.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/in_process_run.h"

namespace {

class DamagedBinary : public qevtest::InProcessScratch {
protected:
    // Writes `bytes` as the input, runs each command on it and checks the
    // status is allowed and the input unchanged.
    void runAll(const std::string& bytes, const std::vector<std::vector<std::string>>& commands,
                const std::set<int>& allowed, const std::string& what) {
        qevtest::writeFile("damaged.bin", bytes);
        for (const auto& command : commands) {
            int status = qevtest::runInProcess(command);
            EXPECT_EQ(allowed.count(status), 1u) << what << ": " << command[0] << " gave " << status;
            ASSERT_EQ(qevtest::readFile("damaged.bin"), bytes) << what << ": input changed";
        }
    }
};

TEST_F(DamagedBinary, BinaryTagListCutToEveryLength) {
    ASSERT_EQ(qevtest::runInProcess({"TBT", "list.tgl", "list.kgl"}), 0);
    const std::string whole = qevtest::readFile("list.kgl");
    const std::vector<std::vector<std::string>> commands = {
        {"TTT", "damaged.bin", "out.txt", "-L"}, {"TBI", "damaged.bin", "out.bdx"}};
    for (std::size_t length = whole.size(); length-- > 0;) {
        // Empty: 4. One byte, no NUL: a text TAG list of one line, converted
        // (a binary index of it has no key, 5). Shorter than the magic: a NUL
        // and no magic, 15. Shorter than the header or than the announced
        // records: 4.
        std::set<int> allowed = length == 1 ? std::set<int>{0, 5} : std::set<int>{4, 15};
        runAll(whole.substr(0, length), commands, allowed, "cut to " + std::to_string(length));
    }
    runAll(whole, commands, {0}, "whole");
}

TEST_F(DamagedBinary, BinaryTagListWithAHeaderByteFlipped) {
    ASSERT_EQ(qevtest::runInProcess({"TBT", "list.tgl", "list.kgl"}), 0);
    const std::string whole = qevtest::readFile("list.kgl");
    ASSERT_GT(whole.size(), 2000u);
    for (std::size_t at = 0; at < 2000; at += (at < 120 ? 1 : 37)) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
        // A bad count or table: 15; more records announced than present: 4;
        // fewer, or a changed name or unused byte: converted.
        runAll(bytes, {{"TTT", "damaged.bin", "out.txt", "-L"}}, {0, 4, 15}, "byte " + std::to_string(at) + " flipped");
    }
}

TEST_F(DamagedBinary, BinaryIndexCutToEveryLength) {
    ASSERT_EQ(qevtest::runInProcess({"IBI", "list.idx", "list.bdx"}), 0);
    const std::string whole = qevtest::readFile("list.bdx");
    const std::vector<std::vector<std::string>> commands = {
        {"ITT", "damaged.bin", "out.txt", "-P"}, {"IBI", "damaged.bin", "out.bdx"}};
    for (std::size_t length = whole.size(); length-- > 0;) {
        // Empty: 4. Cut inside the table: no line, so a binary index output
        // has no data (5). Cut among the lines: what is there is converted.
        runAll(whole.substr(0, length), commands, {0, 4, 5}, "cut to " + std::to_string(length));
    }
}

TEST_F(DamagedBinary, BinaryIndexWithATableByteFlipped) {
    ASSERT_EQ(qevtest::runInProcess({"IBI", "list.idx", "list.bdx"}), 0);
    const std::string whole = qevtest::readFile("list.bdx");
    for (std::size_t at = 0; at < whole.size(); at += (at < 16 ? 1 : 29)) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
        // The first word no longer zero: an index with NUL bytes that is no
        // binary index, 10. Elsewhere the table is not read: converted.
        std::set<int> allowed = at < 2 ? std::set<int>{10} : std::set<int>{0};
        runAll(bytes, {{"ITT", "damaged.bin", "out.txt", "-L"}}, allowed, "byte " + std::to_string(at) + " flipped");
    }
}

}  // namespace
