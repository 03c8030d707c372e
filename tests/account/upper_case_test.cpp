/*
 * Checks that upperCase maps each UTF-16 code unit alone: units with a one-unit capital change,
 * others, surrogate pairs included, stay, so the length in code units is kept.
 */
#include "common/upper_case.h"

#include <gtest/gtest.h>

#include "common/text_encoding.h"

namespace {

TEST(UpperCaseTest, MapsEachCodeUnitOneForOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"m\u00fcller", "M\u00dcLLER"},
        {"stra\u00dfe", "STRA\u00dfE"},  // ß has no one-unit upper case
        {"\u00e4\u00f6\u00fc", "\u00c4\u00d6\u00dc"},
        {"%m\u00fcller_ 1'", "%M\u00dcLLER_ 1'"},  // blanks and signs stay
        {"\u0153uvre \u03c3\u03c2", "\u0152UVRE \u03a3\u03a3"},
        {"\U00010428", "\U00010428"},  // a surrogate pair stays
    };
    for (const auto& [text, upper] : cases) EXPECT_EQ(common::upperCase(text), upper) << text;
}

TEST(UpperCaseTest, LengthInCodeUnitsNeverChanges) {
    // Characters whose full upper case needs more than one unit, and a pair outside the Basic
    // Multilingual Plane, check that nothing grows.
    for (const char* text : {"stra\u00dfe", "\ufb01le", "\u0149", "a\U0001F600z"}) {
        EXPECT_EQ(common::utf8ToUtf16(common::upperCase(text)).size(),
                  common::utf8ToUtf16(text).size())
            << text;
    }
}

}  // namespace
