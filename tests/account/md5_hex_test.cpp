/*
 * Pins the hex digests MD5Hex gives for plain ASCII and for text beyond it; rows that share a
 * digest show which inputs collapse to the same bytes.
 */
#include "common/md5_hex.h"

#include <gtest/gtest.h>

namespace {

struct DigestCase {
    const char* text;
    const char* digest;
};

TEST(MD5HexTest, DigestOfSevenBitBytes) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"Passwort123", "fedd0381ee7330bfc7854bdaac593136"},
        // Every unit outside 7-bit ASCII is '?': M?ller.
        {"M\u00fcller", "9af2ba3aade015f131b21d0f8e094cae"},
        {"M\u00f6ller", "9af2ba3aade015f131b21d0f8e094cae"},
        {"M?ller", "9af2ba3aade015f131b21d0f8e094cae"},
        {"\u4e2d", "d1457b72c3fb323a2671125aef3eab5d"},
        // Outside the Basic Multilingual Plane: two units, "??".
        {"\U0001F600", "ea03fcb8c47822bce772cf6c07d0ebbb"},
        {"a\U0001F600b", "5c04abb6b0cab26b9df5baa55e1a21d7"},
    };
    // Each row is checked on its own, and a mismatch names its input.
    for (const auto& c : cases) EXPECT_EQ(common::MD5Hex(c.text), c.digest) << c.text;
}

}  // namespace
