// The reader data page's record: read by its id, edited, and written back
// whole through the update object's modify or insert statement.
#include <gtest/gtest.h>

#include "common/md5_hex.h"
#include "data/statements.h"
#include "db/errors.h"
#include "db/query.h"
#include "tests/db/test_catalogue.h"

namespace {

using namespace std::chrono;

// Each test builds its own catalogue, so edits in one test never reach another.
class UpdateSqlTest : public testing::Test {
  protected:
    // The connection is set before the query uses it, and the update object gets its statements
    // before it is attached to the reader query.
    void SetUp() override {
        catalogue_.configure(connection_);
        data::setReaderUpdate(update_);
        reader_.sql().add(std::string(data::kReaderSelect));
        reader_.setUpdateObject(&update_);
    }

    // Closing first lets a new ReaderID take effect on the next prepare and open.
    void openReader(int id) {
        reader_.close();
        reader_.paramByName("ReaderID").setAsInteger(id);
        reader_.prepare();
        reader_.open();
    }

    dbtest::TestCatalogue catalogue_;
    db::Connection connection_{"ZConnection1"};
    db::UpdateSql update_;
    db::Query reader_{"qryUserData", &connection_};
};

TEST_F(UpdateSqlTest, ModifyWritesTheWholeRecordBack) {
    openReader(1);
    // Read before the edit so the bytes written back can be compared with the fixture's 1000.
    std::string picture = reader_.fieldByName("PICTURE").asBytes();
    ASSERT_EQ(picture.size(), 1000u);

    reader_.edit();
    EXPECT_EQ(reader_.state(), db::DataSetState::Edit);
    reader_.fieldByName("LASTNAME").setAsString("Schäfer-Groß");
    // The field is named in lower case here and in upper case after reopening; the test relies on
    // lookup ignoring case.
    reader_.fieldByName("password").setAsString(common::MD5Hex("neu"));
    reader_.fieldByName("FIRSTNAME").setNull();
    EXPECT_EQ(reader_.fieldByName("LASTNAME").asString(), "Schäfer-Groß") << "the edit shows";
    reader_.post();
    EXPECT_EQ(reader_.state(), db::DataSetState::Browse);
    EXPECT_EQ(reader_.rowsAffected(), 1u);
    EXPECT_EQ(reader_.fieldByName("LASTNAME").asString(), "Schäfer-Groß");

    // Reopening reads the row again from the database, so these checks see what post stored.
    openReader(1);
    EXPECT_EQ(reader_.fieldByName("LASTNAME").asString(), "Schäfer-Groß");
    EXPECT_TRUE(reader_.fieldByName("FIRSTNAME").isNull());
    EXPECT_EQ(reader_.fieldByName("PASSWORD").asString(), common::MD5Hex("neu"));
    // What was not touched is written back as it was.
    EXPECT_EQ(reader_.fieldByName("USERNAME").asString(), "anna");
    EXPECT_EQ(reader_.fieldByName("CITY").asString(), "Düsseldorf");
    EXPECT_EQ(reader_.fieldByName("CREATEDATE").asDate(), year{2020} / 1 / 15);
    EXPECT_EQ(reader_.fieldByName("B_MAXTITLES").asInteger(), 5);
    EXPECT_EQ(reader_.fieldByName("PICTURE").asBytes(), picture);

    // The other reader is untouched.
    openReader(2);
    EXPECT_EQ(reader_.fieldByName("LASTNAME").asString(), "Groß");
}

TEST_F(UpdateSqlTest, EditOfAMissingRecordInsertsANewOne) {
    // Id 77 is not in the fixture, so edit on the empty result switches to Insert instead of Edit.
    openReader(77);
    ASSERT_TRUE(reader_.isEmpty());
    reader_.edit();
    EXPECT_EQ(reader_.state(), db::DataSetState::Insert);
    reader_.fieldByName("USERNAME").setAsString("neu");
    // Text in the German day.month.year form is converted to the date column's value.
    reader_.fieldByName("CREATEDATE").setAsString("05.06.2024");
    reader_.post();
    EXPECT_EQ(reader_.recordCount(), 1);

    db::Query check("check", &connection_);
    check.sql().add(
        "select id, username, createdate, lastname from readers where username = 'neu'");
    check.open();
    // The fixture used reader ids 1 and 2 and reset the generator, so the first generated id is 3.
    EXPECT_EQ(check.fieldByName("ID").asInteger(), 3)
        << "the generator continues after the fixture";
    EXPECT_EQ(check.fieldByName("CREATEDATE").displayText(), "05.06.2024");
    EXPECT_TRUE(check.fieldByName("LASTNAME").isNull());
}

TEST_F(UpdateSqlTest, FailedPostKeepsTheEdit) {
    openReader(2);
    reader_.edit();
    reader_.fieldByName("USERNAME").setAsString(std::string(60, 'x'));  // column holds 50
    // A failing post leaves the query in Edit with the typed values, so the user can correct a
    // field and post again.
    EXPECT_THROW(reader_.post(), db::FirebirdError);
    EXPECT_EQ(reader_.state(), db::DataSetState::Edit);
    reader_.fieldByName("USERNAME").setAsString("bernd2");
    reader_.post();

    openReader(2);
    EXPECT_EQ(reader_.fieldByName("USERNAME").asString(), "bernd2");
}

TEST_F(UpdateSqlTest, FieldsChangeOnlyInEditState) {
    openReader(1);
    try {
        reader_.fieldByName("LASTNAME").setAsString("x");
        FAIL() << "changed a field while browsing";
    } catch (const db::DatabaseError& e) {
        // The message starts with the query's name, then says the dataset is in neither edit nor
        // insert mode.
        EXPECT_STREQ(e.what(), "qryUserData: Datenmenge nicht im Bearbeitungs- oder Einfügemodus");
    }
    reader_.edit();
    // An impossible date throws a conversion error when the field is set, before anything reaches
    // the database.
    EXPECT_THROW(reader_.fieldByName("CREATEDATE").setAsString("31.02.2024"), common::ConvertError);
    reader_.fieldByName("LASTNAME").setAsString("x");
    // Cancel drops the change and shows the value read from the database again.
    reader_.cancel();
    EXPECT_EQ(reader_.fieldByName("LASTNAME").asString(), "Schäfer");

    // This query has no update object, so edit is refused.
    db::Query readOnly("ZQuery2", &connection_);
    readOnly.sql().add("select id from readers");
    readOnly.open();
    EXPECT_THROW(readOnly.edit(), db::DatabaseError);
}

}  // namespace
