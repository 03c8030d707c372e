/*
 * Checks that parseInteger reads 32-bit integers: leading blanks or tabs, an optional sign, then
 * decimal digits or hexadecimal after "$" or "0x". Any other text, trailing blanks and values
 * beyond either 32-bit bound throw a ConvertError with a German message that quotes the text.
 */
#include "common/integer_text.h"

#include <gtest/gtest.h>

#include "common/errors.h"

namespace {

TEST(ParseInteger, AcceptedTexts) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"52444", 52444},
        {"  80", 80},
        {"\t8080", 8080},
        {"+443", 443},
        {"-1", -1},
        {"$CCDC", 52444},
        {"$ccdc", 52444},
        {"0xCCDC", 52444},
        {"0XccDC", 52444},
        {"-$10", -16},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", INT32_MAX},
    };
    // The sign comes before the prefix, so "-$10" is -16 while "0x-1" is rejected.
    for (const Case& c : cases) EXPECT_EQ(common::parseInteger(c.text), c.value) << c.text;
}

// Each value just past a bound is rejected, in decimal and in hexadecimal.
TEST(ParseInteger, RejectedTextsNameTheValue) {
    const char* texts[] = {"",           " ",           "abc",       "52444 ",
                           "12a",        "$",           "0x",        "+",
                           "-",          "--1",         "1.5",       "$G",
                           "2147483648", "-2147483649", "$80000000", "99999999999999999999",
                           "0x-1",       "x10"};
    for (const char* text : texts) {
        try {
            common::parseInteger(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const common::ConvertError& error) {
            // The whole text is quoted as given, so the empty text gives "''".
            EXPECT_EQ(error.what(),
                      "'" + std::string(text) + "' ist kein g\u00fcltiger Integerwert");
            EXPECT_STREQ(error.className(), "EConvertError");
        }
    }
}

}  // namespace
