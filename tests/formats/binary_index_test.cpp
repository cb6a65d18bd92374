// The 10-bit key hash that places an index line in its group.
#include <gtest/gtest.h>

#include <string>

#include "formats/binary_index.h"
#include "support/bytes.h"

namespace qev {
namespace {

// Pins keys to the hash each must give, since an index already written has its groups placed by
// these values. Hashing starts at the second byte and ends at a blank, a tab or the closing NUL,
// so "AB C" and "AB" both give 66, and a key of one byte gives 0.
TEST(IndexKeyHash, KnownKeys) {
    const struct {
        const char* name;
        std::string key;
        std::uint16_t hash;
    } cases[] = {
        {"three letters", "ABC", 261},
        {"first byte never counts", "XBC", 261},
        {"two bytes give the second", "AB", 66},
        {"one byte", "A", 0},
        {"one high byte", "\xFF", 0},
        {"hash of the last group", "A>A", 1023},
        {"another key of 1023", "A@?", 1023},
        {"stops at a blank", "AB C", 66},
        {"stops at a tab", "AB\tC", 66},
        {"Shift-JIS bytes count unsigned", "A\x82\xA0", 480},
        {"all bytes 0xFF", "\xFF\xFF\xFF", 766},
        {"a longer key", "ZELKO", 602},
        {"lower case is another key", "Ab", 98},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(indexKeyHash(c.key.c_str()), c.hash) << c.name << ": " << qevtest::hex(c.key);
    }
}

}  // namespace
}  // namespace qev
