/*
 * Checks the text conversions between UTF-8 and Windows-1252, and between UTF-8 and UTF-16, and
 * the UTF-8 check.
 */
#include "common/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, Windows1252RoundTripOfEveryByte) {
    std::string all;
    // Bytes 1 through 255 must each come back unchanged, so no two bytes may turn into the same
    // character.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string utf8 = common::windows1252ToUtf8(all);
    EXPECT_TRUE(common::isValidUtf8(utf8));
    EXPECT_EQ(common::utf8ToWindows1252(utf8), all);
}

TEST(TextEncoding, Windows1252KnownCharacters) {
    EXPECT_EQ(common::utf8ToWindows1252("INI ge\u00f6ffnet"),
              "INI ge\xF6"
              "ffnet");
    EXPECT_EQ(common::utf8ToWindows1252("\u20ac \u00c4\u00d6\u00dc\u00df \u201e\u201c"),
              "\x80 \xC4\xD6\xDC\xDF \x84\x93");
    EXPECT_EQ(common::windows1252ToUtf8("\x80\x9F\xFF"), "\u20ac\u0178\u00ff");
}

TEST(TextEncoding, UnrepresentableCharactersBecomeQuestionMarks) {
    // Cyrillic, a CJK character, an emoji (4 bytes) and malformed UTF-8.
    EXPECT_EQ(common::utf8ToWindows1252("\u0416\u4e2d\U0001F600!"),
              "??"
              "?!");
    // A stray byte that is not valid UTF-8 also becomes a single "?" without touching its
    // neighbours.
    EXPECT_EQ(common::utf8ToWindows1252("a\xFF"
                                        "b"),
              "a?b");
}

TEST(TextEncoding, Utf16RoundTrip) {
    const std::string text = "B\u00fccher \u20ac \U0001F600 \u4e2d";
    std::u16string units = common::utf8ToUtf16(text);
    // The emoji takes a surrogate pair in UTF-16; the other characters take one unit each.
    EXPECT_EQ(units, u"B\u00fccher \u20ac \U0001F600 \u4e2d");
    EXPECT_EQ(common::utf16ToUtf8(units), text);
    // A lone surrogate becomes U+FFFD.
    EXPECT_EQ(common::utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

TEST(TextEncoding, Utf8Validation) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},          {"plain", true},         {"\u00e4\uFFFD", true},      {"\xC3", false},
        {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\x80", false},
    };
    // The rejected cases are byte sequences that strict UTF-8 decoding refuses; an encoded
    // replacement character is itself valid.
    for (const Case& c : cases) EXPECT_EQ(common::isValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
