/*
 * Builds the catalogue schema as an ordered list of statements. First come the tables and indexes.
 * Then, for each id table, a sequence, a before-insert trigger that fills a NULL ID from it, and
 * the grant that lets the trigger use it. Last come the web user's rights. The list is handed out
 * as strings, as an isql script, or run on an attachment. resetGenerators is meant for after rows
 * were written with explicit ids. Every name in kIdTables is used in CREATE TRIGGER ... FOR and
 * must be a table created in kTables.
 */
#include "data/schema.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "db/attachment.h"
#include "db/statement.h"

namespace data {

namespace {

// Tables come before the index statements, which refer to them.
constexpr std::string_view kTables[] = {
    R"(CREATE TABLE books (
  ID INTEGER NOT NULL PRIMARY KEY,
  MANDANT SMALLINT,
  AUTHORID INTEGER,
  PUBLISHERID SMALLINT,
  READERID SMALLINT,
  TITLE VARCHAR(255),
  SUBTITLE VARCHAR(255),
  SUBTITLE2 VARCHAR(255),
  INVENTORYNO VARCHAR(50),
  BARCODE VARCHAR(30),
  ISBN VARCHAR(20),
  ISBN_SHORT VARCHAR(15),
  PUBLISHINGDATE DATE,
  CHECKED SMALLINT,
  KEYWORDS VARCHAR(400),
  FLAGS INTEGER,
  ISSCHOOLBOOK SMALLINT,
  READERSAGE VARCHAR(10),
  RLABEL VARCHAR(50),
  MEDIATYPE SMALLINT,
  IMAGE BLOB SUB_TYPE BINARY,
  REVIEW BLOB SUB_TYPE TEXT,
  FREETEXT1 VARCHAR(255),
  FREETEXT2 VARCHAR(255),
  FREETEXT3 VARCHAR(255),
  FREETEXT4 VARCHAR(255),
  FREETEXT5 VARCHAR(255),
  FREEBOOLEAN1 SMALLINT,
  FREEBOOLEAN2 SMALLINT,
  FREEBOOLEAN3 SMALLINT,
  FREEBOOLEAN4 SMALLINT,
  FREEBOOLEAN5 SMALLINT,
  FREEBOOLEAN6 SMALLINT,
  FREEBOOLEAN7 SMALLINT,
  FREEBOOLEAN8 SMALLINT,
  DATE_OUT DATE,
  DATE_BACK DATE,
  PMARK SMALLINT,
  ANTOLIN SMALLINT,
  ANTOLIN_SINCE DATE,
  ANTOLIN_NUMREAD INTEGER,
  ANTOLIN_ID BIGINT,
  SUBJECT VARCHAR(50),
  RESERVED_FROM DATE,
  RESERVED_UNTIL DATE,
  RESERVED_READERID SMALLINT,
  RESERVED_MAILSENT DATE,
  INVENTORYDATE DATE,
  INVRETURN SMALLINT,
  DELISTED DATE,
  CREATEDATE DATE,
  UPDATEDATE DATE,
  PRICE DOUBLE PRECISION,
  EDITION VARCHAR(80),
  CREATEUSER SMALLINT,
  UPDATEUSER SMALLINT,
  PRINT_LABEL SMALLINT,
  SB_CLASS_FROM SMALLINT,
  SB_CLASS_TO SMALLINT,
  SB_USECLASS SMALLINT,
  IMAGEID INTEGER,
  IMG_URL VARCHAR(250),
  BOOKAPI SMALLINT,
  HYPERLINK VARCHAR(400)
))",
    R"(CREATE TABLE Authors (
  ID INTEGER NOT NULL PRIMARY KEY,
  LASTNAME VARCHAR(150),
  FIRSTNAME VARCHAR(150)
))",
    R"(CREATE TABLE readers (
  ID INTEGER NOT NULL PRIMARY KEY,
  BARCODE VARCHAR(30),
  LASTNAME VARCHAR(30),
  FIRSTNAME VARCHAR(30),
  SALUTATION VARCHAR(20),
  SEX VARCHAR(1),
  BIRTHDATE DATE,
  CLASS_PREFIX VARCHAR(10),
  CLASS VARCHAR(10),
  CLASS_SUFFIX VARCHAR(10),
  INFO VARCHAR(500),
  ZIP VARCHAR(10),
  CITY VARCHAR(50),
  STREET VARCHAR(80),
  POSTCODE VARCHAR(10),
  PHONE VARCHAR(30),
  MOBILEPHONE VARCHAR(30),
  EMAIL VARCHAR(100),
  B_CHECKED SMALLINT,
  B_MAXTITLES SMALLINT,
  MAXTITLES SMALLINT,
  USERGROUP SMALLINT,
  USERNAME VARCHAR(50),
  PASSWORD VARCHAR(50),
  CREATEDATE DATE,
  UPDATEDATE DATE,
  PICTURE BLOB SUB_TYPE BINARY,
  ACTIVE SMALLINT,
  MANDANT SMALLINT,
  CREATEUSER SMALLINT,
  UPDATEUSER SMALLINT
))",
    R"(CREATE TABLE publishers (
  ID SMALLINT NOT NULL PRIMARY KEY,
  NAME VARCHAR(200),
  CITY VARCHAR(100)
))",
    R"(CREATE TABLE MediaTypes (
  ID SMALLINT NOT NULL PRIMARY KEY,
  KEYNAME VARCHAR(15),
  DESCRIPTION VARCHAR(255)
))",
    R"(CREATE TABLE settings (
  ID INTEGER NOT NULL PRIMARY KEY,
  FT1NAME VARCHAR(100),
  FT2NAME VARCHAR(100),
  FT3NAME VARCHAR(100),
  RES_TIME SMALLINT
))",
    R"(CREATE TABLE Images (
  ID INTEGER NOT NULL PRIMARY KEY,
  IMAGE BLOB SUB_TYPE BINARY
))",
    // The result list is ordered by title; the own-reservations list and the
    // reservation count look titles up by reader.
    "CREATE INDEX books_title ON books (TITLE)",
    "CREATE INDEX books_reserved_readerid ON books (RESERVED_READERID)",
    "CREATE INDEX readers_username ON readers (USERNAME)",
};

// Tables whose ids a generator hands out when an insert leaves ID empty.
constexpr std::string_view kIdTables[] = {"books",      "Authors",  "readers", "publishers",
                                          "MediaTypes", "settings", "Images"};

// The web user is pasted unquoted into GRANT statements, so only ASCII letters, digits, '_' and
// '$' are allowed, not starting with a digit. An empty name fails, and "web-user" fails on '-'.
void checkIdentifier(std::string_view name) {
    bool valid = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name)
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '$');
    if (!valid) throw std::invalid_argument("not a plain user name: " + std::string(name));
}

// "books" gives "gen_books_id", and triggerOf gives "books_bi". The sequence, trigger and grant
// statements and resetGenerators all build names through these two functions, so the names always
// agree.
std::string generatorOf(std::string_view table) {
    return "gen_" + std::string(table) + "_id";
}
std::string triggerOf(std::string_view table) {
    return std::string(table) + "_bi";
}

// rfind at position 0 is a starts-with test. Only the generated trigger statements begin this way.
bool isTrigger(const std::string& statement) {
    return statement.rfind("CREATE TRIGGER", 0) == 0;
}

}  // namespace

std::vector<std::string> schemaStatements(std::string_view webUser) {
    checkIdentifier(webUser);
    // The tables are copied first, so each sequence and trigger that follows refers to a table
    // that already exists.
    std::vector<std::string> statements(std::begin(kTables), std::end(kTables));
    for (std::string_view table : kIdTables) {
        std::string generator = generatorOf(table);
        statements.push_back("CREATE SEQUENCE " + generator);
        statements.push_back("CREATE TRIGGER " + triggerOf(table) + " FOR " + std::string(table) +
                             " ACTIVE BEFORE INSERT POSITION 0 AS\nBEGIN\n"
                             "  IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR " +
                             generator + ";\nEND");
        // Without USAGE on the sequence, the trigger could not evaluate NEXT VALUE FOR.
        statements.push_back("GRANT USAGE ON SEQUENCE " + generator + " TO TRIGGER " +
                             triggerOf(table));
    }
    std::string user(webUser);
    // On books the web user may read everything but may update only the three reservation columns.
    // Readers may be read, inserted and updated, and the remaining tables are read-only.
    statements.push_back("GRANT SELECT ON books TO " + user);
    statements.push_back(
        "GRANT UPDATE (RESERVED_FROM, RESERVED_UNTIL, RESERVED_READERID) ON books TO " + user);
    statements.push_back("GRANT SELECT, INSERT, UPDATE ON readers TO " + user);
    for (std::string_view table : {"Authors", "publishers", "MediaTypes", "settings", "Images"})
        statements.push_back("GRANT SELECT ON " + std::string(table) + " TO " + user);
    return statements;
}

std::string schemaScript(std::string_view webUser) {
    std::string script;
    for (const std::string& statement : schemaStatements(webUser)) {
        // The trigger body contains ';', so isql's terminator is switched to '^' for the statement
        // and then switched back.
        if (isTrigger(statement)) {
            script += "SET TERM ^ ;\n" + statement + "^\nSET TERM ; ^\n";
        } else {
            script += statement + ";\n";
        }
    }
    // One COMMIT at the end makes the whole script a single transaction in isql.
    return script + "COMMIT;\n";
}

void createSchema(db::Attachment& attachment, std::string_view webUser) {
    for (const std::string& statement : schemaStatements(webUser)) {
        // Each statement is committed before the next starts, so objects such as sequences exist
        // in committed form when later triggers and grants refer to them.
        db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadWrite);
        attachment.executeImmediate(transaction, statement);
        transaction.commit();
    }
}

void resetGenerators(db::Attachment& attachment) {
    for (std::string_view table : kIdTables) {
        db::Transaction transaction = attachment.startTransaction(db::TransactionMode::ReadWrite);
        db::Statement maxId = db::Statement::prepare(
            attachment, transaction,
            "SELECT CAST(COALESCE(MAX(ID), 0) AS BIGINT) FROM " + std::string(table));
        db::Cursor cursor = maxId.open(transaction);
        // An aggregate without GROUP BY yields exactly one row, so a single fetch is enough.
        cursor.fetch();
        std::int64_t largest = 0;
        // The value is read straight from the fetched row buffer at the offset of the only column.
        std::memcpy(&largest, cursor.row() + maxId.columns().front().offset, sizeof largest);
        cursor.close();
        attachment.executeImmediate(transaction, "ALTER SEQUENCE " + generatorOf(table) +
                                                     " RESTART WITH " + std::to_string(largest));
        transaction.commit();
    }
}

}  // namespace data
