// Telling a binary list from a text one by its detection bytes, for an input
// named a TAG list or an index.
#include <gtest/gtest.h>

#include <string>

#include "formats/input_form.h"
#include "support/bytes.h"

namespace qev {
namespace {

// Feeds the opening bytes of lists to the decision between text and binary, and checks both the
// exit code and the form. A TAG list is binary by its magic, an index by two leading zero bytes. A
// NUL among the detection bytes without that sign refuses the input, with a code that depends on
// the list kind.
TEST(InputForm, DetectionBytesDecideTheForm) {
    // The length 4 is needed because the literal holds NUL bytes and would otherwise end after the
    // first byte. The whole magic is 14 bytes, so the case cut to 13 lacks just its last letter.
    const std::string magic = std::string("\1\0\1\0", 4) + "VROOK_LIST";
    const struct {
        const char* name;
        ListKind kind;
        std::string bytes;
        ExitCode code;
        bool binary;
    } cases[] = {
        {"empty TAG list", TagList, "", kReadError, false},
        {"empty index", IndexList, "", kReadError, false},
        {"text TAG list", TagList, "DOC.TXT(1):a\r\n", kSuccess, false},
        {"magic and its NUL", TagList, magic + std::string(1, '\0') + "rest", kSuccess, true},
        {"magic ending with the bytes", TagList, magic, kSuccess, true},
        {"magic with another byte after it", TagList, magic + "X", kBadBatchList, false},
        {"magic cut short", TagList, magic.substr(0, 13), kBadBatchList, false},
        {"text TAG list with a NUL", TagList, std::string("A\r\n\0", 4), kBadBatchList, false},
        {"magic in an index", IndexList, magic + std::string(1, '\0'), kNotBinaryIndex, false},
        {"two zero bytes", IndexList, std::string("\0\0KEY=A (1)\r\n", 13), kSuccess, true},
        {"one NUL byte: the second reads as 0", IndexList, std::string(1, '\0'), kSuccess, true},
        {"one NUL byte as a TAG list", TagList, std::string(1, '\0'), kBadBatchList, false},
        {"zero then a letter", IndexList, std::string("\0K", 2), kNotBinaryIndex, false},
        {"a letter then zero", IndexList, std::string("K\0", 2), kNotBinaryIndex, false},
        {"text index", IndexList, "KEY = A (1)\r\n", kSuccess, false},
        {"NUL at the last detection byte", IndexList, std::string(1999, 'K') + std::string(1, '\0'),
         kNotBinaryIndex, false},
        {"NUL past the detection bytes", IndexList, std::string(2000, 'K') + std::string(1, '\0'), kSuccess, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + qevtest::hex(c.bytes, 32));
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // Starts as the opposite of what is expected, so a call that succeeds without setting the
        // flag fails the test.
        bool binary = !c.binary;
        EXPECT_EQ(decideInputForm(c.kind, bytes, c.bytes.size(), &binary), c.code);
        // The form is checked on success only; after a refusal the test asks nothing of the flag.
        if (c.code == kSuccess) {
            EXPECT_EQ(binary, c.binary);
        }
    }
    // Size 0 must be settled before the rule that a missing second byte reads as 0, or an empty
    // file would pass as a binary index.
    EXPECT_FALSE(showsBinaryIndex(nullptr, 0)) << "an empty file is no binary index";
    EXPECT_FALSE(showsBatchMagic(nullptr, 0));
}

}  // namespace
}  // namespace qev
