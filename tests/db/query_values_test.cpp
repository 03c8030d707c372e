// Values as the database holds them reach the pages unchanged, through the
// embedded engine and through the server: every column type, the computed
// name columns, and typed parameters.
#include <gtest/gtest.h>

#include "data/declared_columns.h"
#include "data/statements.h"
#include "db/errors.h"
#include "db/query.h"
#include "tests/db/test_catalogue.h"

namespace {

using namespace std::chrono;
using dbtest::Engine;

// Each test runs against the engine given by the test parameter, on the connection_ of the base
// fixture.
class QueryValuesTest : public dbtest::EngineTest {
  protected:
    // Opens the details statement of one title.
    void openDetails(int id) {
        query_.close();
        query_.sql().clear();
        data::addLines(query_.sql(), data::detailsStatement());
        query_.sql().add("where b.id=" + std::to_string(id));
        query_.setRequiredFields(data::columnNames(data::detailsColumns()));
        query_.open();
    }

    db::Query query_{"qryBookData", &connection_};
};

// The 1000 bytes cycle through all 256 byte values, zero included, so a BLOB cut short or altered
// at any byte fails the comparison.
std::string binaryPicture() {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 256);
    return bytes;
}

TEST_P(QueryValuesTest, EveryColumnTypeComesBackUnchanged) {
    openDetails(1);
    ASSERT_EQ(query_.recNo(), 1);
    EXPECT_EQ(query_.fieldByName("TITLE").asString(), "Die Straße der Bäume");
    EXPECT_EQ(query_.fieldByName("id").asInteger(), 1);

    auto published = query_.fieldByName("PUBLISHINGDATE");
    EXPECT_EQ(published.asDate(), year{2019} / 5 / 1);
    // Dates are shown as day.month.year.
    EXPECT_EQ(published.displayText(), "01.05.2019");
    EXPECT_EQ(query_.fieldByName("DATE_OUT").displayText(), "24.03.2024");

    auto antolin = query_.fieldByName("ANTOLIN_ID");
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, so an equal result shows the
    // value kept as a 64-bit integer. It is beyond the 32-bit range, so asInteger throws.
    EXPECT_EQ(antolin.asLargeInt(), 9007199254740993);
    EXPECT_EQ(antolin.displayText(), "9007199254740993");
    EXPECT_THROW(antolin.asInteger(), common::ConvertError);

    auto price = query_.fieldByName("PRICE");
    EXPECT_DOUBLE_EQ(price.asFloat(), 12.5);
    // Display text uses a decimal comma.
    EXPECT_EQ(price.displayText(), "12,5");

    std::string review;
    // The expected review is 2000 copies of one sentence with umlauts and ß, so a long text BLOB
    // must come back whole with its multibyte characters intact.
    for (int i = 0; i < 2000; ++i) review += "Äpfel, Öfen und Grüße aus der Straße. ";
    EXPECT_EQ(query_.fieldByName("REVIEW").asString(), review);
    EXPECT_EQ(query_.fieldByName("REVIEW").dataType(), db::ColumnType::TextBlob);

    auto image = query_.fieldByName("IMAGE");
    EXPECT_EQ(image.asBytes(), binaryPicture());
    // The display text of a binary BLOB is the placeholder "(BLOB)", not its bytes.
    EXPECT_EQ(image.displayText(), "(BLOB)");

    // Null columns read as an empty string and as 0.
    for (const char* empty : {"SUBTITLE", "MANDANT", "DELISTED", "RESERVED_UNTIL"}) {
        auto field = query_.fieldByName(empty);
        EXPECT_TRUE(field.isNull()) << empty;
        EXPECT_EQ(field.asString(), "") << empty;
        EXPECT_EQ(field.asInteger(), 0) << empty;
    }
    EXPECT_EQ(query_.fieldByName("HYPERLINK").asString(), "www.example.org");
}

TEST_P(QueryValuesTest, ComputedNamesOfATitleWithAndWithoutItsRelations) {
    struct Case {
        int id;
        const char* author;
        const char* reader;
        const char* mediaType;
        const char* publisher;
    };
    for (const Case& c :
         {Case{1, "Müller, Jürgen", "Schäfer, Anna", "B,Buch", "Verlag am Fluss,Köln"},
          Case{2, ", ", ", ", ",", ","}}) {
        openDetails(c.id);
        EXPECT_EQ(query_.fieldByName("AUTHORNAME").asString(), c.author) << c.id;
        EXPECT_EQ(query_.fieldByName("READERNAME").asString(), c.reader) << c.id;
        EXPECT_EQ(query_.fieldByName("MEDIATYPENAME").asString(), c.mediaType) << c.id;
        EXPECT_EQ(query_.fieldByName("PUBLISHERNAME").asString(), c.publisher) << c.id;
    }

    // The result list has no publisher, but the same three names.
    db::Query list("ZQuery1", &connection_);
    data::addLines(list.sql(), data::resultListHead());
    list.sql().add("WHERE b.ID = 2");
    list.setRequiredFields(data::columnNames(data::resultListColumns()));
    list.open();
    // Field names are matched without regard to case.
    EXPECT_EQ(list.fieldByName("Authorname").asString(), ", ");
    EXPECT_EQ(list.fieldByName("readerName").asString(), ", ");
    EXPECT_EQ(list.fieldByName("MediaTypeName").asString(), ",");
    // findField gives nullopt for a column the statement lacks, where fieldByName would be the
    // lookup that must succeed.
    EXPECT_EQ(list.findField("PUBLISHERNAME"), std::nullopt);
}

TEST_P(QueryValuesTest, TypedParametersReachTheDatabase) {
    db::Query reserve("ZQuery2", &connection_);
    reserve.sql().add("Update books Set");
    reserve.sql().add("reserved_from = :From, reserved_until = :Until,");
    reserve.sql().add("reserved_ReaderID = :Reader WHERE id = ?");
    // ":From" is found as "from": parameter names are matched without regard to case.
    reserve.paramByName("from").setAsDate(year{2024} / 3 / 1);
    reserve.paramByName("UNTIL").setValue(db::Value{});
    reserve.paramByName("Reader").setAsString("2");  // converted by the database
    // The positional "?" follows the three named parameters, so it is index 3.
    reserve.params().at(3).setAsInteger(7);
    reserve.execute();
    // Exactly the row with id 7 was changed.
    EXPECT_EQ(reserve.rowsAffected(), 1u);

    db::Query check("check", &connection_);
    check.sql().add(
        "select reserved_from, reserved_until, reserved_readerid from books where id = ?");
    check.params().at(0).setAsInteger(7);
    check.open();
    EXPECT_EQ(check.fieldByName("RESERVED_FROM").asDate(), year{2024} / 3 / 1);
    EXPECT_TRUE(check.fieldByName("RESERVED_UNTIL").isNull());
    EXPECT_EQ(check.fieldByName("RESERVED_READERID").asInteger(), 2);
}

TEST_P(QueryValuesTest, OtherColumnTypesOfFirebird) {
    db::Query values("values", &connection_);
    values.sql().add(
        "select cast('24.03.2024 14:05:09' as timestamp) as stamp, cast('14:05:09' as time) as "
        "clock, cast('ab' as char(5)) as fixed, cast(12.345 as numeric(9,2)) as money, "
        "true as yes, cast(null as integer) as nothing from rdb$database");
    values.open();
    EXPECT_EQ(values.fieldByName("STAMP").displayText(), "24.03.2024 14:05:09");
    EXPECT_EQ(values.fieldByName("STAMP").asDate(), year{2024} / 3 / 24);
    EXPECT_EQ(values.fieldByName("CLOCK").displayText(), "14:05:09");
    // CHAR(5) pads "ab" with spaces; the field returns it without them.
    EXPECT_EQ(values.fieldByName("FIXED").asString(), "ab") << "CHAR padding is dropped";
    // The cast to two decimals turns 12.345 into 12.35.
    EXPECT_DOUBLE_EQ(values.fieldByName("MONEY").asFloat(), 12.35);
    EXPECT_EQ(values.fieldByName("MONEY").displayText(), "12,35");
    EXPECT_EQ(values.fieldByName("YES").displayText(), "True");
    EXPECT_TRUE(values.fieldByName("NOTHING").isNull());
}

// Each test runs twice, once on the embedded engine and once on the server, and engineName names
// each run.
INSTANTIATE_TEST_SUITE_P(Engines, QueryValuesTest,
                         testing::Values(Engine::Embedded, Engine::Server), dbtest::engineName);

}  // namespace
