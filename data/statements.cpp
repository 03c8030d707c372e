/*
 * Keeps the shared statement texts as constant arrays of lines and hands them out as spans, which
 * stay valid for the whole program because they view namespace-scope constants. Callers copy lines
 * into a db::SqlLines with addLines, or put a result list head before their own condition and
 * order lines. resultListSortKey gives the expression that the id-only statement orders by.
 * setReaderUpdate loads the three reader write statements together.
 */
#include "data/statements.h"

#include <array>
#include <string>

#include "db/names.h"

namespace data {

namespace {

// Line k here and line k of kResultListIdHead hold the same part of the statement. A change in the
// count or placement of lines must be made in both, or a condition appended to the two statements
// lands on different line numbers.
constexpr std::array<std::string_view, 8> kResultListHead = {
    "SELECT b.*,",
    "  coalesce(mt.KeyName,'') ||','|| coalesce(mt.Description,'') as MediaTypeName,",
    "  coalesce(a.LastName,'')||', '||coalesce(a.Firstname,'') AS Authorname,",
    "  coalesce(r.LastName,'')||', '||coalesce(r.firstname,'') as readerName",
    "FROM books b",
    "  LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)",
    "  LEFT OUTER JOIN readers r ON (b.readerid = r.id)",
    "  LEFT OUTER JOIN MediaTypes mt on (b.mediatype=mt.id)",
};

// The head's lines without its columns; the blank lines stand for them.
constexpr std::array<std::string_view, 8> kResultListIdHead = {
    "SELECT b.ID",
    "",
    "",
    "",
    "FROM books b",
    "  LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)",
    "  LEFT OUTER JOIN readers r ON (b.readerid = r.id)",
    "  LEFT OUTER JOIN MediaTypes mt on (b.mediatype=mt.id)",
};

// The head's computed columns: their names and expressions.
struct ComputedColumn {
    std::string_view name;
    std::string_view expression;
};
// These expressions repeat those of kResultListHead character for character. The id statement
// orders by them, so changing one side alone would order the ids differently from the result list
// rows.
constexpr std::array<ComputedColumn, 3> kComputedColumns = {{
    {"MEDIATYPENAME", "coalesce(mt.KeyName,'') ||','|| coalesce(mt.Description,'')"},
    {"AUTHORNAME", "coalesce(a.LastName,'')||', '||coalesce(a.Firstname,'')"},
    {"READERNAME", "coalesce(r.LastName,'')||', '||coalesce(r.firstname,'')"},
}};

constexpr std::array<std::string_view, 11> kDetails = {
    "SELECT",
    "  b.*,",
    "  coalesce(a.LastName,'') ||', '|| coalesce(a.Firstname,'') AS Authorname,",
    "  coalesce(r.LastName,'') ||', '|| coalesce(r.firstname,'') as readerName,",
    "  coalesce(p.name,'') ||','|| coalesce(p.city,'') as publishername,",
    "  coalesce(mt.KeyName,'') ||','|| coalesce(mt.Description,'') as MediaTypeName",
    "FROM books b",
    "LEFT OUTER JOIN Authors a ON (b.Authorid = a.id)",
    "LEFT OUTER JOIN readers r ON (b.readerid = r.id)",
    "LEFT OUTER JOIN publishers p on (b.publisherid=p.id)",
    "LEFT OUTER JOIN MediaTypes mt on (b.mediatype=mt.id)",
};

// Every column is written from a named parameter, and :OLD_ID chooses the row; the column set
// matches kReaderInsert's.
constexpr std::array<std::string_view, 33> kReaderModify = {
    "UPDATE Readers SET",
    "  BARCODE = :BARCODE,",
    "  LASTNAME = :LASTNAME,",
    "  FIRSTNAME = :FIRSTNAME,",
    "  SALUTATION = :SALUTATION,",
    "  SEX = :SEX,",
    "  BIRTHDATE = :BIRTHDATE,",
    "  CLASS_PREFIX = :CLASS_PREFIX,",
    "  CLASS = :CLASS,",
    "  CLASS_SUFFIX = :CLASS_SUFFIX,",
    "  INFO = :INFO,",
    "  ZIP = :ZIP,",
    "  CITY = :CITY,",
    "  STREET = :STREET,",
    "  POSTCODE = :POSTCODE,",
    "  PHONE = :PHONE,",
    "  MOBILEPHONE = :MOBILEPHONE,",
    "  EMAIL = :EMAIL,",
    "  B_CHECKED = :B_CHECKED,",
    "  B_MAXTITLES = :B_MAXTITLES,",
    "  MAXTITLES = :MAXTITLES,",
    "  USERGROUP = :USERGROUP,",
    "  USERNAME = :USERNAME,",
    "  PASSWORD = :PASSWORD,",
    "  CREATEDATE = :CREATEDATE,",
    "  UPDATEDATE = :UPDATEDATE,",
    "  PICTURE = :PICTURE,",
    "  ACTIVE = :ACTIVE,",
    "  MANDANT = :MANDANT,",
    "  CREATEUSER = :CREATEUSER,",
    "  UPDATEUSER = :UPDATEUSER",
    "WHERE",
    "  Readers.ID = :OLD_ID",
};

// ID is not among the columns, so this statement does not set the new row's id.
constexpr std::array<std::string_view, 11> kReaderInsert = {
    "INSERT INTO Readers",
    "  (BARCODE, LASTNAME, FIRSTNAME, SALUTATION, SEX, BIRTHDATE, CLASS_PREFIX, ",
    "   CLASS, CLASS_SUFFIX, INFO, ZIP, CITY, STREET, POSTCODE, PHONE, MOBILEPHONE, ",
    "   EMAIL, B_CHECKED, B_MAXTITLES, MAXTITLES, USERGROUP, USERNAME, PASSWORD, ",
    "   CREATEDATE, UPDATEDATE, PICTURE, ACTIVE, MANDANT, CREATEUSER, UPDATEUSER)",
    "VALUES",
    "  (:BARCODE, :LASTNAME, :FIRSTNAME, :SALUTATION, :SEX, :BIRTHDATE, :CLASS_PREFIX, ",
    "   :CLASS, :CLASS_SUFFIX, :INFO, :ZIP, :CITY, :STREET, :POSTCODE, :PHONE, ",
    "   :MOBILEPHONE, :EMAIL, :B_CHECKED, :B_MAXTITLES, :MAXTITLES, :USERGROUP, ",
    "   :USERNAME, :PASSWORD, :CREATEDATE, :UPDATEDATE, :PICTURE, :ACTIVE, :MANDANT, ",
    "   :CREATEUSER, :UPDATEUSER)",
};

constexpr std::array<std::string_view, 3> kReaderDelete = {
    "DELETE FROM Readers",
    "WHERE",
    "  Readers.ID = :OLD_ID",
};

}  // namespace

std::span<const std::string_view> resultListHead() {
    return kResultListHead;
}
std::span<const std::string_view> resultListIdHead() {
    return kResultListIdHead;
}

std::string resultListSortKey(std::string_view field) {
    for (const ComputedColumn& column : kComputedColumns)
        if (db::sameName(field, column.name)) return std::string(column.expression);
    if (field.find('.') != std::string_view::npos) return std::string(field);
    return "b." + std::string(field);
}

std::span<const std::string_view> detailsStatement() {
    return kDetails;
}
std::span<const std::string_view> readerModifyStatement() {
    return kReaderModify;
}
std::span<const std::string_view> readerInsertStatement() {
    return kReaderInsert;
}
std::span<const std::string_view> readerDeleteStatement() {
    return kReaderDelete;
}

void addLines(db::SqlLines& sql, std::span<const std::string_view> lines) {
    for (std::string_view line : lines) sql.add(std::string(line));
}

void setReaderUpdate(db::UpdateSql& update) {
    // Each list is cleared before it is filled, so a second call on the same object leaves one
    // copy of each statement, not two.
    update.modifySql.clear();
    addLines(update.modifySql, kReaderModify);
    update.insertSql.clear();
    addLines(update.insertSql, kReaderInsert);
    update.deleteSql.clear();
    addLines(update.deleteSql, kReaderDelete);
}

}  // namespace data
