/*
 * Fills a newly created database with a demo library catalogue whose rows follow from the options.
 * writeCatalogue creates the file, lays down the schema and hands the attachment to Writer. Writer
 * writes the lookup tables, authors, readers and pictures in one transaction, then the titles in
 * batches that each get their own transaction. Every table row goes through an Inserter, which
 * prepares one parameterised INSERT and runs it once per row. All random values come from one
 * RandomSource in a fixed order of draws and all text from the word lists, so only the two loans
 * dated from the machine's current day differ between runs; on any failure the half-written file
 * is abandoned and deleted.
 */
#include "data/make_catalogue/catalogue_writer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "common/md5_hex.h"
#include "data/declared_columns.h"
#include "data/make_catalogue/cover_pictures.h"
#include "data/make_catalogue/german_words.h"
#include "data/make_catalogue/random_source.h"
#include "data/schema.h"
#include "db/attachment.h"
#include "db/statement.h"

namespace catalogue {

namespace {

using namespace std::chrono;
using db::Value;

// These become the first readers, ids 1 to 3, in this order; their passwords are stored hashed
// like every other reader's, and demoReaders hands out this array.
constexpr std::array<DemoReader, 3> kDemoReaders = {{
    {"anna", "anna123", "Anna", "Schäfer"},
    {"bernd", "bernd123", "Bernd", "Groß"},
    {"jürgen", "grüße", "Jürgen", "Köhler"},
}};

// One row of MediaTypes; weight is read only by mediaType when it draws a type for a title.
struct MediaType {
    int id;
    std::string_view key;
    std::string_view description;
    int weight;  // share of the titles in percent
};
// The weights add up to 100, which mediaType relies on. Ids run 1 to 7 in array order, and
// writeTitles looks up a description as kMediaTypes[media - 1], so each id must stay equal to its
// index plus one.
constexpr std::array<MediaType, 7> kMediaTypes = {{
    {1, "B", "Buch", 70},
    {2, "HB", "Hörbuch", 8},
    {3, "CD", "Musik-CD", 5},
    {4, "DVD", "Film auf DVD", 7},
    {5, "Z", "Zeitschrift", 5},
    {6, "SP", "Spiel", 3},
    {7, "KA", "Karte und Atlas", 2},
}};

// Dates count back from a fixed day, so that a seed gives the same file on
// any day; only Anna's two loans are dated from the real day (annasLoan).
constexpr sys_days kToday = sys_days{year{2024} / June / 3};

// The columns of books the pages declare that the demo catalogue leaves
// empty (NULL or the table's default).
constexpr std::array<std::string_view, 20> kBookColumnsLeftEmpty = {
    "IMAGE",         "FREETEXT4",       "FREETEXT5",         "FREEBOOLEAN3", "FREEBOOLEAN4",
    "FREEBOOLEAN5",  "FREEBOOLEAN6",    "FREEBOOLEAN7",      "FREEBOOLEAN8", "PMARK",
    "ANTOLIN_SINCE", "ANTOLIN_NUMREAD", "RESERVED_MAILSENT", "INVRETURN",    "DELISTED",
    "UPDATEUSER",    "PRINT_LABEL",     "SB_CLASS_FROM",     "SB_CLASS_TO",  "SB_USECLASS"};

// The columns a book row is written with, in the order of its values: the
// declared ones the catalogue fills, then BOOKAPI and HYPERLINK, which
// are not among the declared books columns.
std::vector<std::string_view> insertedBookColumns() {
    // Keeps the order of data::bookColumns minus the columns left empty; the value list in
    // writeTitles is positional and must follow exactly this order.
    std::vector<std::string_view> columns;
    for (std::string_view column : data::bookColumns())
        if (std::find(kBookColumnsLeftEmpty.begin(), kBookColumnsLeftEmpty.end(), column) ==
            kBookColumnsLeftEmpty.end())
            columns.push_back(column);
    // A name above that no longer stands in the declared list would shift
    // every value after it.
    if (columns.size() + kBookColumnsLeftEmpty.size() != data::bookColumns().size())
        throw std::logic_error("a column left empty is not a declared column of books");
    // The last two values of every book row, number(0) and hyperlinkOf(n), go to these two
    // columns.
    columns.push_back("BOOKAPI");
    columns.push_back("HYPERLINK");
    return columns;
}

// Today in the machine's time zone, as the database's CURRENT_DATE sees it.
sys_days localToday() {
    // Uses POSIX localtime_r, so the day follows the process's time zone; it is called once per
    // Writer, through today_.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return sys_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
}

// These helpers wrap a day, a text or an integer in a db::Value; an empty Value{} is written
// wherever a column stays empty.
Value day(sys_days when) {
    return year_month_day{when};
}
Value text(std::string_view value) {
    return std::string(value);
}
Value number(std::int64_t value) {
    return value;
}

// The first characters of a UTF-8 text (never half a character).
std::string prefix(std::string_view text, int characters) {
    size_t end = 0;
    // Advances one byte per character, then skips any continuation bytes (10xxxxxx). For "Hörbuch"
    // and 2 characters, end passes H and then both bytes of ö, giving the three-byte "Hö". Asking
    // for more characters than the text has returns the whole text.
    while (end < text.size() && characters > 0) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        --characters;
    }
    return std::string(text.substr(0, end));
}

// Lowers only an ASCII capital, so a leading umlaut stays as it is; "Die Möwe" becomes "die Möwe".
std::string lowerFirst(std::string_view phrase) {
    std::string result(phrase);
    if (!result.empty() && result[0] >= 'A' && result[0] <= 'Z') result[0] += 'a' - 'A';
    return result;
}

// ISBN-13 of the German group and the ISBN-10 with the same digits.
std::pair<std::string, std::string> isbns(RandomSource& random) {
    // The nine body digits are the fixed group digit 3 followed by eight random ones.
    std::string body = "3";
    for (int i = 0; i < 8; ++i) body += static_cast<char>('0' + random.below(10));
    std::string isbn13 = "978" + body;
    int sum = 0;
    // The ISBN-13 check weights the twelve digits 1, 3, 1, 3… from the left and makes the sum a
    // multiple of 10. For body 312345678, the digits 978312345678 sum to 123, so the check digit
    // is 7.
    for (size_t i = 0; i < isbn13.size(); ++i) sum += (isbn13[i] - '0') * (i % 2 ? 3 : 1);
    isbn13 += static_cast<char>('0' + (10 - sum % 10) % 10);
    int sum10 = 0;
    // The ISBN-10 check weights the nine body digits 10 down to 2 and brings the sum to a multiple
    // of 11, writing 10 as X. Body 312345678 sums to 186, and 186 mod 11 is 10, so the check is 1
    // and the ISBN-10 is 3123456781.
    for (size_t i = 0; i < body.size(); ++i) sum10 += (body[i] - '0') * static_cast<int>(10 - i);
    int check = (11 - sum10 % 11) % 11;
    std::string isbn10 = body + (check == 10 ? 'X' : static_cast<char>('0' + check));
    return {isbn13, isbn10};
}

std::string title(RandomSource& random, int n) {
    using namespace words;
    std::string result;
    // Eight patterns with equal chance; each pulls words from one or two lists, so the number of
    // draws per title depends on the case taken.
    switch (random.below(8)) {
        case 0:
            result =
                std::string(random.pick(subjects())) + " " + std::string(random.pick(places()));
            break;
        case 1:
            result = "Das Geheimnis " + std::string(random.pick(genitives()));
            break;
        case 2:
            result = std::string(random.pick(subjects())) + " und " +
                     lowerFirst(random.pick(subjects()));
            break;
        case 3:
            result = "Reise nach " + std::string(random.pick(cities()));
            break;
        case 4:
            result = "Kleine Geschichte " + std::string(random.pick(genitives()));
            break;
        case 5:
            result = "Grundlagen der " + std::string(random.pick(fields()));
            break;
        case 6:
            result = "Kochen mit " + std::string(random.pick(ingredients()));
            break;
        default:
            result = "Die Rückkehr " + std::string(random.pick(genitives()));
            break;
    }
    // Every ninth title is a volume of a series, numbered 2 to 6 from n: title 9 is Band 6, title
    // 18 Band 5.
    if (n % 9 == 0) result += " – Band " + std::to_string(2 + n % 5);
    return result;
}

std::string keywordList(RandomSource& random) {
    std::string result;
    // Draws one to three keywords independently and joins them with commas.
    for (int i = random.between(1, 3); i > 0; --i) {
        if (!result.empty()) result += ", ";
        result += random.pick(words::keywords());
    }
    return result;
}

std::string review(RandomSource& random) {
    std::string result;
    // Draws two to five sentences and joins them with single spaces.
    for (int i = random.between(2, 5); i > 0; --i) {
        if (!result.empty()) result += ' ';
        result += random.pick(words::reviewSentences());
    }
    return result;
}

int mediaType(RandomSource& random) {
    // Walks the cumulative weights. A roll of 75 passes Buch (70), leaving 5, and lands in Hörbuch
    // (8), so it gives id 2.
    int roll = random.below(100);
    for (const MediaType& type : kMediaTypes) {
        if (roll < type.weight) return type.id;
        roll -= type.weight;
    }
    return 1;
}

// Runs one statement with many rows in the caller's transaction.
class Inserter {
  public:
    // Prepares the statement once, in the given transaction. insert must receive one value per
    // column, in column order. Only the transaction is kept, by reference, so it must outlive the
    // Inserter.
    Inserter(db::Attachment& attachment, db::Transaction& transaction, std::string_view table,
             const std::vector<std::string_view>& columns)
        : transaction_(transaction) {
        // A non-empty marks string signals that a column already stands before this one. With
        // columns ID and NAME for Authors, the text becomes INSERT INTO Authors (ID, NAME) VALUES
        // (?, ?).
        std::string sql = "INSERT INTO " + std::string(table) + " (";
        std::string marks;
        for (std::string_view column : columns) {
            if (!marks.empty()) {
                sql += ", ";
                marks += ", ";
            }
            sql += column;
            marks += "?";
        }
        statement_ =
            db::Statement::prepare(attachment, transaction, sql + ") VALUES (" + marks + ")");
    }
    void insert(const std::vector<Value>& values) { statement_.execute(transaction_, values); }

  private:
    db::Transaction& transaction_;
    db::Statement statement_;
};

// Draws the whole catalogue from one RandomSource seeded from the options. Each braced value list
// is evaluated left to right, which fixes the order of draws; moving a value, or adding a
// conditional draw, changes every later value for the same seed.
class Writer {
  public:
    Writer(const CatalogueOptions& options, db::Attachment& attachment)
        : options_(options), attachment_(attachment), random_(options.seed) {
        summary_.titles = options.titles;
        // Table sizes scale with the title count within fixed bounds. 300 titles give 75 authors,
        // 12 readers (300/40 is 7, raised to 12) and 12 pictures.
        summary_.authors = std::clamp(options.titles / 4, 20, 20000);
        summary_.publishers = static_cast<int>(words::publishers().size());
        summary_.mediaTypes = static_cast<int>(kMediaTypes.size());
        summary_.readers = std::clamp(options.titles / 40, 12, 3000);
        summary_.images = std::clamp(options.titles / 25, 6, 400);
    }

    // Lookups, authors, readers and pictures are committed before any title, since book rows refer
    // to them by id; the titles follow in batches.
    CatalogueSummary write() {
        inTransaction([&](db::Transaction& t) {
            writeLookups(t);
            writeAuthors(t);
            writeReaders(t);
            writeImages(t);
        });
        for (int first = 1; first <= options_.titles; first += kTitlesPerTransaction) {
            // With 25000 titles the batches are 1–10000, 10001–20000 and 20001–25000, because last
            // is clamped to the title count.
            int last = std::min(options_.titles, first + kTitlesPerTransaction - 1);
            inTransaction([&](db::Transaction& t) { writeTitles(t, first, last); });
            if (options_.progress)
                std::fprintf(stderr, "\r%d von %d Titeln geschrieben", last, options_.titles);
        }
        if (options_.progress) std::fprintf(stderr, "\n");
        // Runs only after every title batch is committed.
        data::resetGenerators(attachment_);
        return summary_;
    }

  private:
    static constexpr int kTitlesPerTransaction = 10000;

    // Commits only when work returns normally; if work throws, the exception leaves before commit.
    template <class Work>
    void inTransaction(Work&& work) {
        db::Transaction transaction = attachment_.startTransaction(db::TransactionMode::ReadWrite);
        work(transaction);
        transaction.commit();
    }

    void writeLookups(db::Transaction& t) {
        Inserter media(attachment_, t, "MediaTypes", {"ID", "KEYNAME", "DESCRIPTION"});
        for (const MediaType& type : kMediaTypes)
            media.insert({number(type.id), text(type.key), text(type.description)});
        Inserter publishers(attachment_, t, "publishers", {"ID", "NAME", "CITY"});
        // Publisher ids run from 1 in list order, matching the range 1..summary_.publishers that
        // writeTitles draws from. An empty city is written as an empty value.
        int id = 0;
        for (const words::Name& publisher : words::publishers()) {
            publishers.insert({number(++id), text(publisher.text),
                               publisher.city.empty() ? Value{} : text(publisher.city)});
        }
        // The one settings row, with id 1.
        Inserter settings(attachment_, t, "settings",
                          {"ID", "FT1NAME", "FT2NAME", "FT3NAME", "RES_TIME"});
        settings.insert(
            {number(1), text("Standort"), text("Signatur"), text("Bemerkung"), number(14)});
    }

    void writeAuthors(db::Transaction& t) {
        Inserter authors(attachment_, t, "Authors", {"ID", "LASTNAME", "FIRSTNAME"});
        for (int id = 1; id <= summary_.authors; ++id) {
            // In about one case in twenty an author gets no first name, and then no first-name
            // draw is made.
            Value first = random_.percent(5) ? Value{} : text(random_.pick(words::firstNames()));
            authors.insert({number(id), text(random_.pick(words::lastNames())), first});
        }
    }

    void writeReaders(db::Transaction& t) {
        Inserter readers(attachment_, t, "readers",
                         {"ID",       "BARCODE",    "LASTNAME",     "FIRSTNAME",   "SALUTATION",
                          "SEX",      "BIRTHDATE",  "CLASS_PREFIX", "CLASS",       "ZIP",
                          "CITY",     "STREET",     "EMAIL",        "B_MAXTITLES", "USERNAME",
                          "PASSWORD", "CREATEDATE", "PICTURE",      "ACTIVE",      "MANDANT"});
        for (int id = 1; id <= summary_.readers; ++id) {
            // Ids 1 to 3 take the demo readers in array order. All others get drawn names and the
            // user name leserN, which also serves as their password: reader 7 logs in as leser7
            // with password leser7.
            bool demo = id <= static_cast<int>(kDemoReaders.size());
            std::string first, last, user, password;
            if (demo) {
                const DemoReader& reader = kDemoReaders[static_cast<size_t>(id - 1)];
                first = reader.firstName;
                last = reader.lastName;
                user = reader.userName;
                password = reader.password;
            } else {
                first = random_.pick(words::firstNames());
                last = random_.pick(words::lastNames());
                user = "leser" + std::to_string(id);
                password = user;
            }
            // Drawn for demo readers too, so their salutation and sex follow from the seed.
            bool woman = random_.percent(50);
            char barcode[16];
            // An L plus the id in six digits: reader 7 gets L000007.
            std::snprintf(barcode, sizeof barcode, "L%06d", id);
            // Birth dates lie about 8 to 70 years before kToday. Every password is stored as its
            // MD5 hex digest, and only reader 1 gets a picture, a JPEG cover.
            readers.insert({number(id),
                            text(std::string(barcode)),
                            text(last),
                            text(first),
                            text(woman ? "Frau" : "Herr"),
                            text(woman ? "w" : "m"),
                            day(kToday - days{365 * random_.between(8, 70) + random_.below(365)}),
                            text(std::to_string(random_.between(5, 10))),
                            text(std::string(1, static_cast<char>('a' + random_.below(4)))),
                            text(std::to_string(random_.between(10000, 99999))),
                            text(random_.pick(words::cities())),
                            text("Lindenstraße " + std::to_string(random_.between(1, 120))),
                            text(user + "@example.org"),
                            number(5),
                            text(user),
                            text(common::MD5Hex(password)),
                            day(kToday - days{random_.between(30, 2000)}),
                            id == 1 ? Value{db::Bytes{jpegCover(id)}} : Value{},
                            number(1),
                            number(1)});
        }
    }

    void writeImages(db::Transaction& t) {
        Inserter images(attachment_, t, "Images", {"ID", "IMAGE"});
        for (int id = 1; id <= summary_.images; ++id) {
            // Picture 3 gets the broken bytes, picture 2 and every multiple of 5 a bitmap, and the
            // rest a JPEG. Since there are at least 6 pictures, ids 1, 2 and 3 always exist for
            // imageOf.
            std::string picture = id == 3                  ? brokenCover()
                                  : id == 2 || id % 5 == 0 ? bitmapCover(id)
                                                           : jpegCover(id);
            images.insert({number(id), Value{db::Bytes{std::move(picture)}}});
        }
    }

    // Picture of title n: the first titles show each kind (JPEG, bitmap,
    // neither, a key without picture), then about a third have one.
    Value imageOf(int n) {
        // Title 1 shows picture 1 (JPEG), title 3 picture 2 (bitmap), title 4 picture 3 (neither
        // format), and title 2 has none.
        switch (n) {
            case 1:
                return number(1);
            case 2:
                return {};
            case 3:
                return number(2);
            case 4:
                return number(3);
            case 6:
                // An id above the last picture, so no Images row has it.
                return number(summary_.images + 1000);
            default:
                // For other titles, a picture id is drawn only when the 30 percent draw succeeds.
                return random_.percent(30) ? number(random_.between(1, summary_.images)) : Value{};
        }
    }

    // Every 20th title from 1 gets a full web address, every 20th from 9 one without a scheme, and
    // every 40th from 17 a text that is no address. The cases never overlap, because n % 40 == 17
    // implies n % 20 == 17.
    Value hyperlinkOf(int n) {
        if (n % 20 == 1) return text("https://www.example.org/titel/" + std::to_string(n));
        if (n % 20 == 9) return text("www.example.com/katalog?id=" + std::to_string(n));
        if (n % 40 == 17) return text("siehe Aushang in der Bibliothek");
        return {};
    }

    // Title 2 has no relations at all; every 20th from 7 no author, from 11
    // no publisher; every 30th from 13 no media type.
    void writeTitles(db::Transaction& t, int first, int last) {
        // Prepared once per batch, because each batch runs in its own transaction.
        Inserter books(attachment_, t, "books", insertedBookColumns());
        for (int n = first; n <= last; ++n) {
            bool bare = n == 2;
            // A zero id is written as an empty value. The random draw is skipped in that case, so
            // the titles that lack a relation shift the draws that follow.
            int author = bare || n % 20 == 7 ? 0 : random_.between(1, summary_.authors);
            int publisher = bare || n % 20 == 11 ? 0 : random_.between(1, summary_.publishers);
            int media = bare || n % 30 == 13 ? 0 : mediaType(random_);
            // Titles 3, 11, 19 and so on are lent. Their reader is drawn from kFirstOtherReader
            // upward, so no demo reader gets a random loan.
            bool lent = !bare && n % 8 == 3;
            int reader = lent ? random_.between(kFirstOtherReader, summary_.readers) : 0;
            if (lent) ++summary_.lent;
            // ISBNs are drawn for every title, so the media type does not shift later draws; only
            // media 0, 1 and 7 write them.
            auto [isbn13, isbn10] = isbns(random_);
            bool printed = media == 0 || media == 1 || media == 7;
            sys_days out = kToday - days{random_.between(1, 60)};
            sys_days back = out + days{28};
            // Titles 3 and 11 are both lent titles, so the overrides land on rows that write loan
            // dates. The random reader was already drawn and is replaced by reader 1.
            if (const AnnasLoan* loan = annasLoan(n)) {
                reader = 1;
                out = today_ + days{loan->outFromToday};
                back = today_ + days{loan->backFromToday};
            }
            sys_days created = kToday - days{random_.between(30, 3650)};

            // Titles 5, 12 and 20 to 24 get a holder, and title 30 gets reservation dates without
            // a holder; each of these counts in summary_.reserved. Title 22's reservation runs
            // from kToday minus 2 days to kToday plus 12.
            int holder = reservationHolder(n);
            Value reservedFrom, reservedUntil, reservedBy;
            if (holder != 0 || n == 30) {
                reservedFrom = day(kToday - days{n % 5});
                reservedUntil = day(kToday - days{n % 5} + days{14});
                if (holder != 0) reservedBy = number(holder);
                ++summary_.reserved;
            }
            // A book is Roman or Sachbuch by chance, a title without a media type is Sonstiges,
            // and any other type uses its description.
            std::string subject =
                media == 1   ? (random_.percent(60) ? "Roman" : "Sachbuch")
                : media == 0 ? "Sonstiges"
                             : std::string(kMediaTypes[static_cast<size_t>(media - 1)].description);
            // The label joins the first two characters of the subject and the first three of a
            // drawn last name, or NN when the title has no author: Roman and Müller give "Ro Mül",
            // and Öztürk gives "Özt".
            std::string label = prefix(subject, 2) + " " +
                                (author ? prefix(random_.pick(words::lastNames()), 3) : "NN");
            char inventory[32], barcode[16];
            // The creation year, a slash, and n padded to five digits: title 42 ends in /00042.
            std::snprintf(inventory, sizeof inventory, "%d/%05d",
                          static_cast<int>(year_month_day{created}.year()), n);
            // 10000000 + n in eight digits: title 42 gets 10000042.
            std::snprintf(barcode, sizeof barcode, "%08d", 10000000 + n);

            // The values are positional, in the order of insertedBookColumns; any change to that
            // list needs the same change here, or every later value lands in the wrong column.
            books.insert({
                number(n),
                number(1),
                author ? number(author) : Value{},
                publisher ? number(publisher) : Value{},
                reader ? number(reader) : Value{},
                text(title(random_, n)),
                random_.percent(50) ? text(random_.pick(words::subtitles())) : Value{},
                Value{},
                text(std::string(inventory)),
                text(std::string(barcode)),
                printed ? text(isbn13) : Value{},
                printed ? text(isbn10) : Value{},
                day(sys_days{year{random_.between(1970, 2023)} / 1 / 1} + days{random_.below(365)}),
                number(random_.below(2)),
                text(keywordList(random_)),
                number(0),
                number(random_.percent(20) ? 1 : 0),
                random_.percent(40) ? text("ab " + std::to_string(random_.between(4, 14)))
                                    : Value{},
                text(label),
                media ? number(media) : Value{},
                random_.percent(40) ? text(review(random_)) : Value{},
                text("Regal " + std::to_string(random_.between(1, 24))),
                text(std::string(1, static_cast<char>('A' + random_.below(26))) + "-" +
                     std::to_string(random_.between(100, 999))),
                random_.percent(10) ? text(random_.pick(words::remarks())) : Value{},
                number(random_.below(2)),
                Value{},
                lent ? day(out) : Value{},
                lent ? day(back) : Value{},
                number(random_.percent(15) ? 1 : 0),
                random_.percent(15) ? number(4000000000LL + random_.below(1000000)) : Value{},
                text(subject),
                reservedFrom,
                reservedUntil,
                reservedBy,
                day(created),
                day(created),
                day(created + days{random_.below(30)}),
                random_.percent(90) ? Value{random_.between(299, 4999) / 100.0} : Value{},
                random_.percent(60) ? text(std::to_string(random_.between(1, 5)) + ". Auflage")
                                    : Value{},
                number(1),
                imageOf(n),
                number(0),
                hyperlinkOf(n),
            });
        }
    }

    // Anna has two loans, one of them overdue, dated from the day the
    // catalogue is written so that they stay current for a while; the other
    // demo readers have none.
    struct AnnasLoan {
        int title;
        int outFromToday;
        int backFromToday;
    };
    // Returns a pointer into a function-local static array, which stays valid for the whole run,
    // and nullptr for every other title. The offsets are days from today_; the second loan ended
    // 12 days before it.
    static const AnnasLoan* annasLoan(int n) {
        static constexpr AnnasLoan kLoans[] = {{3, -21, 7}, {11, -40, -12}};
        for (const AnnasLoan& loan : kLoans)
            if (loan.title == n) return &loan;
        return nullptr;
    }
    // With three demo readers this is 4, so random borrowers start at reader 4, who also holds the
    // reservations of titles 20 to 24.
    static constexpr int kFirstOtherReader = static_cast<int>(kDemoReaders.size()) + 1;

    // Anna holds two reservations, the fourth reader the most allowed (5).
    static int reservationHolder(int n) {
        if (n == 5 || n == 12) return 1;
        if (n >= 20 && n <= 24) return 4;
        return 0;
    }

    // Held by reference, so the options must outlive the Writer.
    const CatalogueOptions& options_;
    db::Attachment& attachment_;
    RandomSource random_;
    CatalogueSummary summary_;
    // Set once per Writer, so both dated loans use the same day even across batches.
    const sys_days today_ = localToday();
};

}  // namespace

// A span over the static array, valid for the program's lifetime.
std::span<const DemoReader> demoReaders() {
    return kDemoReaders;
}

CatalogueSummary writeCatalogue(const CatalogueOptions& options) {
    // A catalogue needs at least one title.
    if (options.titles < 1) throw std::invalid_argument("at least one title is needed");
    std::filesystem::path path = std::filesystem::absolute(options.out);
    // An existing file is never overwritten. For the same reason a failed run removes its file, so
    // that a retry can succeed.
    if (std::filesystem::exists(path))
        throw std::runtime_error("Die Datei " + path.string() + " gibt es schon");
    db::AttachParams params{path.string(), "", 0, "SYSDBA", ""};
    db::Attachment attachment = db::Attachment::create(params, {16384, false});
    try {
        data::createSchema(attachment, options.webUser);
        CatalogueSummary summary = Writer(options, attachment).write();
        attachment.detach();
        return summary;
    } catch (...) {
        // On any failure the attachment is given up without detaching and the partial file is
        // deleted. A failed remove is ignored so that the original exception is the one rethrown.
        attachment.abandon();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
}

}  // namespace catalogue
