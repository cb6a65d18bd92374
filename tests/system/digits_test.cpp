// putDigits against the library's formatting of the same number, around
// every width the seven places of a location and the five of a count meet.
#include "system/digits.h"

#include <cstdio>
#include <string>
#include <vector>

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

// Every value of four digits in each half, with the boundary values of the
// other, and every value below 2 * 10^5.
TEST(PutSevenDigitsOver, TheSevenPlacesOfEveryHalf) {
    std::vector<std::uint32_t> values;
    const std::uint32_t edges[] = {0, 1, 9, 10, 99, 100, 101, 999, 1000, 5000, 9989, 9999};
    for (std::uint32_t half = 0; half < 10000; ++half) {
        for (std::uint32_t edge : edges) {
            if (edge < 1000) values.push_back(edge * 10000 + half);
            if (half < 1000) values.push_back(half * 10000 + edge);
        }
    }
    for (std::uint32_t value = 0; value < 200000; ++value) values.push_back(value);
    values.push_back(9999999);
    for (std::uint32_t value : values) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%07u", value);
        char out[16];
        char* end = qev::putSevenDigitsOver(out, value);
        ASSERT_EQ(std::string(out, static_cast<std::size_t>(end - out)), expected) << value;
    }
}

}  // namespace
