// The picture of the index saved between runs: a start with a picture of
// this database answers from it and shows what changed while the program
// was stopped; a picture of another database, a damaged one, and one newer
// than the database (an older copy of the file put back) are not used, and
// the index then loads every title. Embedded engine: the tests copy the
// database file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "data/catalogue_picture_file.h"
#include "data/like_pattern.h"
#include "index_fixture.h"

namespace indextest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An index run with a picture file, keeping its log lines.
class IndexRun {
  public:
    // The log is called from the index while it runs, so its lines are kept under the mutex;
    // loadNow right after start skips the first-load delay.
    IndexRun(const dbtest::TestCatalogue& catalogue, const fs::path& picture) {
        data::CatalogueIndexOptions options = indexOptions(catalogue);
        options.pictureFile = picture;
        options.log = [this](const std::string& line) {
            std::lock_guard guard(mutex_);
            lines_ += line + "\n";
        };
        index_ = std::make_unique<data::CatalogueIndex>(options);
        index_->start();
        index_->loadNow();
    }
    // Stopping in the body ends the index's work before mutex_ and lines_, which its log uses, are
    // destroyed.
    ~IndexRun() { index_->stop(); }

    data::CatalogueIndex& index() { return *index_; }
    // Returns a copy taken under the lock, so callers may search it while the index keeps logging.
    std::string log() {
        std::lock_guard guard(mutex_);
        return lines_;
    }

  private:
    std::mutex mutex_;
    std::string lines_;
    std::unique_ptr<data::CatalogueIndex> index_;
};

class IndexPicture : public testing::Test {
  public:
    dbtest::TestCatalogue& catalogue() { return catalogue_; }

    // Runs an index until its picture is saved.
    void savePicture() {
        // The run ends when this returns, so its index is stopped before the next run uses the
        // same file.
        IndexRun run(catalogue_, picture_);
        auto until = std::chrono::steady_clock::now() + 30s;
        // Waits up to 30 s for the log line that says the picture was saved; a failed ASSERT here
        // ends only this helper, not the calling test.
        while (run.log().find("Bild gespeichert") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(picture_)) << run.log();
    }

  protected:
    // The fixture's connection serves DatabaseSearch.
    void SetUp() override { catalogue_.configure(connection_); }

    // Every search of the terms and their orders as the database answers.
    void expectMatchesDatabase(IndexRun& run, const std::vector<std::string>& terms) {
        // Each term is passed both as typed and as the upper-cased term, so the terms must already
        // be upper case.
        DatabaseSearch database(connection_);
        auto matchesAll = [&](const data::CatalogueSnapshot& snapshot) {
            for (const std::string& term : terms) {
                data::LikePattern pattern("%" + term + "%");
                for (const char* field : {"TITLE", "Barcode", "AUTHORNAME"}) {
                    for (bool descending : {false, true}) {
                        if (*snapshot.find(pattern, &term, *data::sortColumnNamed(field),
                                           descending) !=
                            database.ids(term, term, field, descending))
                            return false;
                    }
                }
            }
            return true;
        };
        // Up to 30 s, since the index may still be reading what changed after its picture.
        EXPECT_TRUE(waitForSnapshot(run.index(), matchesAll, 30s)) << run.log();
    }

    dbtest::TestCatalogue catalogue_;
    db::Connection connection_;
    testsupport::TempFolder folder_;
    // folder_ is declared before picture_, so it exists when this initializer runs.
    fs::path picture_ = folder_ / "index.bin";
};

// The writes happen while no index runs; the next start must show them and log that titles came
// from the picture and that the picture was used.
TEST_F(IndexPicture, AStartAnswersFromThePictureAndShowsWhatChangedMeanwhile) {
    savePicture();
    catalogue_.executeAsOwner(
        "INSERT INTO books (ID, TITLE, BARCODE, DATE_OUT, AUTHORID)"
        " VALUES (500, 'Neu im Bestand', 'A-1', '2024-05-01', 1)");
    catalogue_.executeAsOwner("UPDATE books SET TITLE = 'Anders benannt' WHERE ID = 12");
    catalogue_.executeAsOwner("DELETE FROM books WHERE ID = 13");
    // Renaming an author changes only the AUTHORNAME order, not any search.
    catalogue_.executeAsOwner("UPDATE Authors SET LASTNAME = 'Zuletzt' WHERE ID = 1");

    IndexRun run(catalogue_, picture_);
    expectMatchesDatabase(run, {"", "NEU", "ANDERS", "TITEL 012", "TITEL 013", "A-1"});
    EXPECT_NE(run.log().find("Titel aus dem Bild"), std::string::npos) << run.log();
    EXPECT_EQ(run.log().find("nicht verwendet"), std::string::npos) << run.log();
}

TEST_F(IndexPicture, AnUnchangedDatabaseIsAnsweredFromThePictureAloneAndADeletionIsSeen) {
    savePicture();
    {
        IndexRun run(catalogue_, picture_);
        expectMatchesDatabase(run, {"", "TITEL 014"});
        // These log texts tell that the titles came from the picture and that nothing had changed.
        EXPECT_NE(run.log().find("aus dem Bild, "), std::string::npos) << run.log();
        EXPECT_NE(run.log().find("nichts geändert"), std::string::npos) << run.log();
    }
    // No title written since, one fewer.
    catalogue_.executeAsOwner("DELETE FROM books WHERE ID = 14");
    IndexRun run(catalogue_, picture_);
    expectMatchesDatabase(run, {"", "TITEL 014"});
    EXPECT_NE(run.log().find("Änderungen seitdem gelesen"), std::string::npos) << run.log();
}

// How a picture is spoilt, and what the log says of it.
struct SpoiltPicture {
    // name names the case and its printed parameter; spoil damages the saved picture or the
    // database file; reason is the text expected after "Bild nicht verwendet, ".
    const char* name;
    std::function<void(IndexPicture&, const fs::path& picture)> spoil;
    const char* reason;
};

// Lets gtest print the parameter by its name instead of its bytes.
void PrintTo(const SpoiltPicture& picture, std::ostream* out) {
    *out << picture.name;
}

class SpoiltPictures : public IndexPicture, public testing::WithParamInterface<SpoiltPicture> {};

TEST_P(SpoiltPictures, AreNotUsedAndTheIndexLoadsEveryTitle) {
    // Each spoil saves a picture first, except the other-database case, which saves it before
    // swapping the file.
    GetParam().spoil(*this, picture_);
    IndexRun run(catalogue_, picture_);
    // "ÄNDERUNG" finds a title that only the database file, not the saved picture, holds.
    expectMatchesDatabase(run, {"", "TITEL 01", "ÄNDERUNG", "A-1"});
    std::string log = run.log();
    EXPECT_NE(log.find(std::string("Bild nicht verwendet, ") + GetParam().reason),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Katalogindex geladen: "), std::string::npos) << log;
    // No line says "aus dem Bild", so the picture gave no titles.
    EXPECT_EQ(log.find("aus dem Bild"), std::string::npos) << log;
}

void cutShort(const fs::path& picture) {
    // Halving the file keeps its start; the expected reason is a wrong checksum.
    fs::resize_file(picture, fs::file_size(picture) / 2);
}

// Flips bit 0x20 of the byte at a third of the file, e.g. 0x61 becomes 0x41.
void flipAByte(const fs::path& picture) {
    std::fstream file(picture, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(fs::file_size(picture) / 3));
    char byte = 0;
    file.get(byte);
    // get moved the position one byte on, so the write position is set back to the same offset.
    file.seekp(static_cast<std::streamoff>(fs::file_size(picture) / 3));
    file.put(static_cast<char>(byte ^ 0x20));
}

// The format version stands right after the magic.
void setFormatVersion(const fs::path& picture, std::uint32_t version) {
    std::fstream file(picture, std::ios::in | std::ios::out | std::ios::binary);
    // The size of a string_view excludes any terminator, so this is the offset right after the
    // magic's bytes.
    file.seekp(static_cast<std::streamoff>(std::string_view("TAMRIX-CATALOGUE-PICTURE").size()));
    file.write(reinterpret_cast<const char*>(&version), sizeof version);
}

// The database file while no one has it open.
fs::path databaseFile(const dbtest::TestCatalogue& catalogue) {
    // For the embedded engine the web account's database is the file's path.
    return catalogue.webAccount().database;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiltPictures,
    testing::Values(
        SpoiltPicture{"CutShort",
                      [](IndexPicture& test, const fs::path& picture) {
                          test.savePicture();
                          cutShort(picture);
                      },
                      "Prüfsumme falsch"},
        SpoiltPicture{"AByteChanged",
                      [](IndexPicture& test, const fs::path& picture) {
                          test.savePicture();
                          flipAByte(picture);
                      },
                      "Prüfsumme falsch"},
        SpoiltPicture{"OfAnOlderFormat",
                      [](IndexPicture& test, const fs::path& picture) {
                          test.savePicture();
                          setFormatVersion(picture, 2);
                      },
                      "anderes Format"},
        SpoiltPicture{"OfAnotherDatabase",
                      [](IndexPicture& test, const fs::path& picture) {
                          // Another catalogue's file at this catalogue's path:
                          // the same attach string, another creation time.
                          test.savePicture();
                          // A fresh catalogue whose title 30 differs, so "ÄNDERUNG" is found only
                          // once the index reads the copied file.
                          dbtest::TestCatalogue other;
                          other.executeAsOwner(
                              "UPDATE books SET TITLE = 'Änderung' WHERE ID = 30");
                          fs::copy_file(databaseFile(other), databaseFile(test.catalogue()),
                                        fs::copy_options::overwrite_existing);
                          (void)picture;
                      },
                      "es stammt aus einer anderen Datenbank"},
        SpoiltPicture{"NewerThanTheDatabase",
                      [](IndexPicture& test, const fs::path&) {
                          // A copy of the file from before the picture's
                          // reads and the writes that came after it.
                          fs::path copy = databaseFile(test.catalogue()).string() + ".old";
                          // The copy is taken before five updates and before the picture is saved;
                          // putting it back leaves a database older than its picture.
                          fs::copy_file(databaseFile(test.catalogue()), copy);
                          for (int i = 0; i < 5; ++i)
                              test.catalogue().executeAsOwner(
                                  "UPDATE books SET TITLE = 'Änderung' WHERE ID = 30");
                          test.savePicture();
                          fs::copy_file(copy, databaseFile(test.catalogue()),
                                        fs::copy_options::overwrite_existing);
                      },
                      "die Transaktionsnummern der Datenbank sind zurückgegangen"}),
    [](const testing::TestParamInfo<SpoiltPicture>& info) { return info.param.name; });

// Writes the snapshot's titles and orders as the index saves them, reads
// them back and compares every field of every title and every order.
void expectRoundTrip(const data::CatalogueSnapshot& snapshot, const fs::path& file) {
    // The head's values only need to come back equal from both readers.
    data::CataloguePictureHead head{"host:/db 2024-01-01", "columns", 42, 40, 7};
    std::vector<data::CatalogueRecord> records = snapshot.records();
    data::SortOrders orders;
    // Each sort column's order is taken from the snapshot so the file holds the same orders.
    for (std::size_t c = 0; c < data::kSortColumnCount; ++c)
        orders[c] = snapshot.orderedIds(static_cast<data::SortColumn>(c));
    data::writeCataloguePicture(file, head, records, orders);

    std::string why;
    // On failure why holds the reason, which the assertion prints.
    std::optional<data::CataloguePicture> read = data::readCataloguePicture(file, why);
    ASSERT_TRUE(read) << why;
    EXPECT_TRUE(read->head == head);
    std::optional<data::CataloguePictureHead> onlyHead = data::readCataloguePictureHead(file, why);
    ASSERT_TRUE(onlyHead) << why;
    EXPECT_TRUE(*onlyHead == head);
    std::vector<data::CatalogueRecord> back = read->snapshot->records();
    ASSERT_EQ(back.size(), records.size());
    // Compared title by title so a failure names the record and its id.
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(back[i] == records[i]) << "record " << i << " (id " << records[i].id << ")";
    for (std::size_t c = 0; c < data::kSortColumnCount; ++c)
        EXPECT_EQ(read->snapshot->orderedIds(static_cast<data::SortColumn>(c)), orders[c])
            << "column " << c;
    // Read, it answers searches as the original does, before and after its
    // postings and word index are built.
    for (bool indexed : {false, true}) {
        // The second pass builds the postings and word index, so both search paths of the read
        // picture are checked against the original.
        if (indexed) read->snapshot->addIndexes();
        for (const char* term : {"%TITEL%", "%ä%", "%"}) {
            data::LikePattern pattern(term);
            EXPECT_EQ(*read->snapshot->find(pattern, nullptr, data::SortColumn::Title, false),
                      *snapshot.find(pattern, nullptr, data::SortColumn::Title, false))
                << term;
        }
        // The word search over every field, descending, must also agree.
        EXPECT_EQ(*read->snapshot->findEveryField("müller", data::SortColumn::Title, true),
                  *snapshot.findEveryField("müller", data::SortColumn::Title, true));
    }
}

TEST(CataloguePictureFile, KeepsEveryFieldAndOrderAndTellsANullFromAnEmptyText) {
    testsupport::TempFolder folder;
    std::vector<data::CatalogueRecord> records(3);
    // The records differ in which texts are missing and which are empty, so the file must tell a
    // NULL from an empty text.
    records[0] = {1, "TITEL", "978-3", std::nullopt, {1, 2, 3, 4, 5, 6, 7}};
    records[1] = {2, std::nullopt, "", "B-2", {}};
    records[2] = {9, "", std::nullopt, std::nullopt, {7, 6, 5, 4, 3, 2, 1}};
    records[0].title = "Titel";
    records[0].subtitle = "";
    records[0].keywords = "Müller; Straße";
    // Author id 0 with a name and id 17 with an empty name check that neither value is taken for a
    // missing author.
    records[0].authorId = 0;
    records[0].authorName = "Lindgren, Astrid";
    records[2].subtitle2 = "Band 2";
    records[2].subject = "Kinder";
    records[2].authorId = 17;
    records[2].authorName = "";
    data::SortOrders orders;
    for (std::size_t c = 0; c < data::kSortColumnCount; ++c)
        orders[c] = c % 2 ? std::vector<std::int32_t>{9, 1, 2} : std::vector{2, 9, 1};
    data::CatalogueSnapshot snapshot(records, orders);
    expectRoundTrip(snapshot, folder / "p.bin");
    // An empty snapshot with empty orders must also round-trip.
    expectRoundTrip(data::CatalogueSnapshot({}, data::SortOrders{}), folder / "empty.bin");

    // With an overlay: a title changed, one deleted, one new.
    data::CatalogueChange change;
    // The changed copy keeps id 1 with a new title and sort hashes.
    data::CatalogueRecord changed = records[0];
    changed.upperTitle = "ÄNDERUNG";
    changed.title = "Änderung";
    changed.sortHashes = {9, 9, 9, 9, 9, 9, 9};
    data::CatalogueRecord added;
    added.id = 5;
    added.upperTitle = "NEU";
    added.barcode = "N-5";
    added.sortHashes = {3, 3, 3, 3, 3, 3, 3};
    added.keywords = "müller";
    // Record 1 is rewritten, id 5 added and id 2 removed; before orders by id in every column to
    // place the written titles.
    change.written = {changed, added};
    change.gone = {2};
    change.before = [](data::SortColumn, std::int32_t a, std::int32_t b) { return a < b; };
    // The changed snapshot carries an overlay beside its base, and its records and orders must
    // come back as they are.
    expectRoundTrip(*snapshot.changed(change), folder / "overlay.bin");

    std::string why;
    // A missing file is reported with "keins vorhanden".
    EXPECT_FALSE(data::readCataloguePicture(folder / "missing.bin", why));
    EXPECT_EQ(why, "keins vorhanden");
    EXPECT_FALSE(data::readCataloguePictureHead(folder / "missing.bin", why));
    // A link planted at the picture's path is not followed.
    fs::create_symlink(folder / "p.bin", folder / "link.bin");
    EXPECT_FALSE(data::readCataloguePicture(folder / "link.bin", why));
    EXPECT_FALSE(data::readCataloguePictureHead(folder / "link.bin", why));
}

}  // namespace
}  // namespace indextest
