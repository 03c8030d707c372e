// The generator of the demo catalogue: the same seed gives the same file
// content, and the catalogue holds every kind of title the pages must show.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/md5_hex.h"
#include "common/picture.h"
#include "data/statements.h"
#include "db/connection.h"
#include "db/query.h"
#include "tests/support/temp_folder.h"

namespace {

struct CommandResult {
    int exitCode;
    std::string output;
};

CommandResult makeCatalogue(const std::string& arguments) {
    std::string command = std::string(MAKE_CATALOGUE) + " " + arguments + " 2>&1";
    // pclose is the deleter, so the pipe is closed even if reading is left early by an exception.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    // The pipe is released before pclose so that the deleter does not close it a second time;
    // pclose returns the child's wait status.
    int status = pclose(pipe.release());
    // WEXITSTATUS takes the exit code out of the wait status, so a tool that exits with 2 yields
    // exitCode 2.
    return {WEXITSTATUS(status), output};
}

class MakeCatalogueTest : public testing::Test {
  protected:
    // Runs the generator into a file in the temporary folder and returns the file's path. EXPECT
    // rather than ASSERT lets the test go on after a failed run. The printed text is kept in
    // lastOutput_ for checks on what the tool reports.
    std::string create(const std::string& name, int titles, int seed) {
        std::string path = (folder_ / name).string();
        CommandResult run = makeCatalogue("--titles " + std::to_string(titles) + " --seed " +
                                          std::to_string(seed) + " --out " + path);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        lastOutput_ = run.output;
        return path;
    }

    // Every row of a statement, one line of texts per row.
    std::string dump(const std::string& path, const std::string& sql) {
        // Each field is followed by "|" and each row ends with a newline, so the row (1, "A")
        // becomes "1|A|\n" and whole tables can be compared as one string.
        db::Connection connection;
        connection.setDatabase(path);
        connection.setUser("TAMRIX");
        db::Query query("dump", &connection);
        query.sql().add(sql);
        query.open();
        std::string text;
        for (; !query.eof(); query.next()) {
            for (int i = 0; i < query.fieldCount(); ++i) text += query.field(i).asString() + "|";
            text += "\n";
        }
        return text;
    }

    // The condition may use the alias b. std::stoi stops at the "|" that dump appends, so the text
    // "120|\n" gives 120.
    int count(const std::string& path, const std::string& condition) {
        std::string rows = dump(path, "select count(*) from books b where " + condition);
        return std::stoi(rows);
    }

    testsupport::TempFolder folder_;
    std::string lastOutput_;
};

// Ordering by id makes two dumps line up row by row, whatever order the rows are stored in.
const char* kBooks =
    "select id, title, subtitle, authorid, publisherid, readerid, mediatype, isbn, barcode, "
    "date_out, price, review, imageid, hyperlink from books order by id";
// The first column tags each row with its table, so rows of the three tables stay apart in one
// result. Images are compared by byte length only.
const char* kOthers =
    "select 'a', id, lastname, firstname from authors union all "
    "select 'r', id, lastname, username from readers union all "
    "select 'i', id, octet_length(image), '' from images";

TEST_F(MakeCatalogueTest, SameSeedGivesTheSameCatalogue) {
    std::string first = create("first.fdb", 120, 7);
    std::string again = create("again.fdb", 120, 7);
    // A different seed must give different book rows.
    std::string other = create("other.fdb", 120, 8);
    EXPECT_EQ(dump(first, kBooks), dump(again, kBooks));
    EXPECT_EQ(dump(first, kOthers), dump(again, kOthers));
    EXPECT_NE(dump(first, kBooks), dump(other, kBooks));
    // The condition "1=1" counts every title, so exactly the 120 requested are written.
    EXPECT_EQ(count(first, "1=1"), 120);

    // An output path that already exists makes the tool fail instead of overwriting the file, and
    // the message must say so.
    CommandResult exists = makeCatalogue("--titles 5 --seed 1 --out " + first);
    EXPECT_NE(exists.exitCode, 0);
    EXPECT_NE(exists.output.find("gibt es schon"), std::string::npos) << exists.output;
    // A --titles value that is not a number ends with exit code 2.
    EXPECT_EQ(makeCatalogue("--titles x --out " + (folder_ / "x.fdb").string()).exitCode, 2);
}

TEST_F(MakeCatalogueTest, HoldsEveryKindOfTitle) {
    std::string path = create("demo.fdb", 200, 1);
    EXPECT_NE(lastOutput_.find("Leser \"anna\" Passwort \"anna123\""), std::string::npos)
        << lastOutput_;

    EXPECT_GT(count(path, "authorid is null"), 0);
    EXPECT_GT(count(path, "publisherid is null"), 0);
    EXPECT_GT(count(path, "mediatype is null"), 0);
    EXPECT_GT(count(path, "readerid is not null and date_out is not null"), 0);
    EXPECT_GT(count(path, "hyperlink starting with 'https://'"), 0);
    EXPECT_GT(count(path, "hyperlink starting with 'www.'"), 0);
    EXPECT_GT(count(path, "hyperlink not like '%.%'"), 0);
    // Some titles point to an image id that has no row in images.
    EXPECT_GT(count(path, "imageid not in (select id from images)"), 0);
    // Reader 4 holds exactly five reservations.
    EXPECT_EQ(count(path, "reserved_readerid = 4"), 5) << "one reader at the reservation limit";
    // Anna's two loans are dated from today, one of them overdue; the other
    // demo readers have none.
    EXPECT_EQ(count(path, "readerid = 1 and date_back >= current_date"), 1);
    EXPECT_EQ(count(path, "readerid = 1 and date_back < current_date"), 1);
    EXPECT_EQ(count(path, "readerid in (2, 3)"), 0);
    EXPECT_GT(count(path, "title similar to '%[äöüÄÖÜß]%'"), 0);

    // Pictures: JPEG, bitmap, and one that is neither.
    db::Connection connection;
    connection.setDatabase(path);
    connection.setUser("TAMRIX");
    db::Query images("qryImage", &connection);
    images.sql().add("select image from images order by id");
    images.open();
    // JPEG is tried first, so a picture counts as a bitmap only when it is not a JPEG; exactly one
    // picture must fail both decoders.
    int jpeg = 0, bitmap = 0, neither = 0;
    for (; !images.eof(); images.next()) {
        std::string bytes = images.fieldByName("IMAGE").asBytes();
        if (common::tryDecodeJpeg(bytes))
            ++jpeg;
        else if (common::tryDecodeBitmap(bytes))
            ++bitmap;
        else
            ++neither;
    }
    EXPECT_GT(jpeg, 0);
    EXPECT_GT(bitmap, 0);
    EXPECT_EQ(neither, 1);

    db::Query reader("ZQuery2", &connection);
    // upper() matches the user name whatever its case.
    reader.sql().add("select password from readers where upper(username) = 'ANNA'");
    reader.open();
    EXPECT_EQ(reader.fieldByName("PASSWORD").asString(), common::MD5Hex("anna123"));

    db::Query settings("qrySettings", &connection);
    settings.sql().add("select ft1name, res_time from settings");
    settings.open();
    EXPECT_EQ(settings.fieldByName("FT1NAME").asString(), "Standort");
    EXPECT_EQ(settings.fieldByName("RES_TIME").asInteger(), 14);

    db::Query bare("qryBookData", &connection);
    // Title 2 has no author, publisher or media type, so its computed names are only their
    // separators.
    data::addLines(bare.sql(), data::detailsStatement());
    bare.sql().add("where b.id=2");
    bare.open();
    EXPECT_EQ(bare.fieldByName("AUTHORNAME").asString(), ", ");
    EXPECT_EQ(bare.fieldByName("PUBLISHERNAME").asString(), ",");
    EXPECT_EQ(bare.fieldByName("MEDIATYPENAME").asString(), ",");
}

}  // namespace
