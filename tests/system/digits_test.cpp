// putDigits against the library's formatting of the same number, around
// every width the seven places of a location and the five of a count meet.
#include "system/digits.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(PutDigits, ZeroPaddedToAtLeastTheWidthAsked) {
    const std::uint32_t values[] = {0,       7,        10,        99,        100,        12345,     99999,
                                    100000,  999999,   1000000,   1234567,   9999999,    10000000,  12345678,
                                    99999999, 100000000, 999999999, 1000000000, 4294967295u};
    for (std::size_t width : {1, 5, 7, 10}) {
        for (std::uint32_t value : values) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%0*u", static_cast<int>(width), value);
            char out[16];
            char* end = qev::putDigits(out, value, width);
            EXPECT_EQ(std::string(out, static_cast<std::size_t>(end - out)), expected) << value << " in " << width << " places";
        }
    }
}

}  // namespace
