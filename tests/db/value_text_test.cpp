// Text forms of values: what the pages show and what a typed text becomes.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "db/sql_parameters.h"
#include "db/value_text.h"

namespace {

using namespace std::chrono;
using db::ColumnType;
using db::Value;

// Decimal comma and no thousands separators; whole values drop the fraction, e.g. 3 gives "3", and
// very large or small values use an upper-case E, as 1.5e-7 gives "1,5E-7".
TEST(ValueTextTest, NumbersInGermanForm) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c :
         {Case{12.5, "12,5"}, Case{0.1, "0,1"}, Case{-0.5, "-0,5"}, Case{1234567.25, "1234567,25"},
          Case{3, "3"}, Case{1e20, "1E20"}, Case{1.5e-7, "1,5E-7"}})
        EXPECT_EQ(db::germanNumber(c.value), c.text) << c.value;
    EXPECT_EQ(db::valueText(Value{std::int64_t{-42}}), "-42");
    // Dates show as day.month.year with leading zeros.
    EXPECT_EQ(db::valueText(Value{year{2024} / 3 / 4}), "04.03.2024");
    EXPECT_EQ(db::valueText(
                  Value{db::Timestamp{year{2024} / 3 / 24, hours{14} + minutes{5} + seconds{9}}}),
              "24.03.2024 14:05:09");
    // A timestamp at midnight shows only its date; a null value shows as empty text.
    EXPECT_EQ(db::valueText(Value{db::Timestamp{year{2024} / 3 / 24, {}}}), "24.03.2024");
    EXPECT_EQ(db::valueText(Value{}), "");
}

TEST(ValueTextTest, TypedTextBecomesTheColumnsValue) {
    // Numbers are trimmed, and a float takes a comma or a point; dates take the German form
    // without leading zeros or the ISO form.
    EXPECT_EQ(db::parseValue(" 42 ", ColumnType::Integer), Value{std::int64_t{42}});
    EXPECT_EQ(db::parseValue("12,5", ColumnType::Float), Value{12.5});
    EXPECT_EQ(db::parseValue("12.5", ColumnType::Float), Value{12.5});
    EXPECT_EQ(db::parseValue("5.6.2024", ColumnType::Date), Value{year{2024} / 6 / 5});
    EXPECT_EQ(db::parseValue("2024-06-05", ColumnType::Date), Value{year{2024} / 6 / 5});
    // Empty text is null for a date but an empty string for a text column, and text is kept with
    // its spaces.
    EXPECT_EQ(db::parseValue("", ColumnType::Date), Value{}) << "empty is null";
    EXPECT_EQ(db::parseValue("", ColumnType::Text), Value{std::string()});
    EXPECT_EQ(db::parseValue(" Straße ", ColumnType::Text), Value{std::string(" Straße ")});
    // Each refused input throws a conversion error whose message starts with the input in single
    // quotes, followed by "ist kein gültiger".
    for (auto [text, type] : {std::pair{"4x", ColumnType::Integer},
                              {"1,2,3", ColumnType::Float},
                              {"31.02.2024", ColumnType::Date},
                              {"24.03.2024 25:00", ColumnType::Timestamp},
                              {"vielleicht", ColumnType::Boolean}}) {
        try {
            db::parseValue(text, type);
            ADD_FAILURE() << text << " was taken";
        } catch (const common::ConvertError& e) {
            EXPECT_EQ(
                std::string(e.what()).rfind(std::string("'") + text + "' ist kein gültiger", 0), 0u)
                << e.what();
        }
    }
}

// A named parameter becomes ? and keeps its name as written, so First and first are two
// placeholders; a plain ? gets an empty name. Quoted strings, quoted names and both comment forms
// are copied unchanged.
TEST(SqlParametersTest, NamesOutsideQuotesAndCommentsBecomePlaceholders) {
    db::ParameterizedSql parsed = db::parseParameters(
        "select ':no', \"A:b\" from t -- :no\n"
        "where a = :First and b = ? /* :no */ and c = :first and d = 'it''s :no'");
    EXPECT_EQ(parsed.text,
              "select ':no', \"A:b\" from t -- :no\n"
              "where a = ? and b = ? /* :no */ and c = ? and d = 'it''s :no'");
    EXPECT_EQ(parsed.placeholders, (std::vector<std::string>{"First", "", "first"}));
    // A colon not followed by a name stays, as does an unterminated literal.
    EXPECT_EQ(db::parseParameters("select 1 :: 2, ': x").text, "select 1 :: 2, ': x");
}

}  // namespace
