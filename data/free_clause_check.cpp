#include "data/free_clause_check.h"

#include <algorithm>
#include <set>
#include <vector>

#include "data/free_clause_cost.h"
#include "data/free_clause_tokens.h"

namespace data {

using namespace free_clause;

namespace {

// ---- Names the clause may use ------------------------------------------

const std::set<std::string, std::less<>> kBooksColumns = {
    // keys and texts
    "ID", "MANDANT", "AUTHORID", "PUBLISHERID", "READERID", "TITLE", "SUBTITLE", "SUBTITLE2",
    "INVENTORYNO", "BARCODE", "ISBN", "ISBN_SHORT", "PUBLISHINGDATE", "CHECKED", "KEYWORDS",
    "FLAGS", "ISSCHOOLBOOK", "READERSAGE", "RLABEL", "MEDIATYPE", "IMAGE", "REVIEW",
    // free fields
    "FREETEXT1", "FREETEXT2", "FREETEXT3", "FREETEXT4", "FREETEXT5", "FREEBOOLEAN1", "FREEBOOLEAN2",
    "FREEBOOLEAN3", "FREEBOOLEAN4", "FREEBOOLEAN5", "FREEBOOLEAN6", "FREEBOOLEAN7", "FREEBOOLEAN8",
    // lending, reservation and the rest
    "DATE_OUT", "DATE_BACK", "PMARK", "ANTOLIN", "ANTOLIN_SINCE", "ANTOLIN_NUMREAD", "ANTOLIN_ID",
    "SUBJECT", "RESERVED_FROM", "RESERVED_UNTIL", "RESERVED_READERID", "RESERVED_MAILSENT",
    "INVENTORYDATE", "INVRETURN", "DELISTED", "CREATEDATE", "UPDATEDATE", "PRICE", "EDITION",
    "CREATEUSER", "UPDATEUSER", "PRINT_LABEL", "SB_CLASS_FROM", "SB_CLASS_TO", "SB_USECLASS",
    "IMAGEID", "IMG_URL", "BOOKAPI", "HYPERLINK"};

// Books columns that the readers table has as well: written bare they do
// not say which table they mean, so they must be written as b.X.
const std::set<std::string, std::less<>> kAmbiguousColumns = {
    "ID", "MANDANT", "BARCODE", "CREATEDATE", "UPDATEDATE", "CREATEUSER", "UPDATEUSER"};

// The joined tables' columns that the result list shows.
const std::set<std::string, std::less<>> kJoinedColumns = {
    "A.LASTNAME", "A.FIRSTNAME", "R.LASTNAME", "R.FIRSTNAME", "MT.KEYNAME", "MT.DESCRIPTION"};

// The books' columns that name a reader.
const std::set<std::string, std::less<>> kReaderIdColumns = {"READERID", "RESERVED_READERID"};

// Keywords, functions, type and collation names of a condition.
const std::set<std::string, std::less<>> kConditionWords = {
    // conditions
    "WHERE", "AND", "OR", "NOT", "LIKE", "CONTAINING", "STARTING", "WITH", "BETWEEN", "IN", "IS",
    "NULL", "DISTINCT", "FROM", "FOR", "ESCAPE", "SIMILAR", "TO", "TRUE", "FALSE", "UNKNOWN",
    "CASE", "WHEN", "THEN", "ELSE", "END",
    // scalar functions and their parts
    "UPPER", "LOWER", "COALESCE", "NULLIF", "IIF", "CAST", "AS", "TRIM", "BOTH", "LEADING",
    "TRAILING", "SUBSTRING", "EXTRACT", "POSITION", "CHAR_LENGTH", "CHARACTER_LENGTH",
    "OCTET_LENGTH", "ABS", "ROUND", "TRUNC", "FLOOR", "CEIL", "CEILING", "MOD", "LEFT", "RIGHT",
    "LPAD", "RPAD", "REPLACE", "REVERSE", "DATEADD", "DATEDIFF", "YEAR", "MONTH", "DAY", "HOUR",
    "MINUTE", "SECOND", "MILLISECOND", "WEEK", "WEEKDAY", "YEARDAY", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    // types for CAST
    "CHAR", "CHARACTER", "VARCHAR", "VARYING", "INTEGER", "INT", "SMALLINT", "BIGINT", "DATE",
    "TIME", "TIMESTAMP", "NUMERIC", "DECIMAL", "DOUBLE", "PRECISION", "FLOAT", "BOOLEAN",
    // collations
    "COLLATE", "UNICODE", "UNICODE_CI", "UNICODE_CI_AI", "UTF8", "WIN1252", "DE_DE", "PXW_INTL"};

// Words of statements and query parts; only used to name the refusal well.
const std::set<std::string, std::less<>> kStatementWords = {
    // statements
    "SELECT", "UNION", "INTERSECT", "EXCEPT", "INSERT", "UPDATE", "DELETE", "MERGE", "EXECUTE",
    "BLOCK", "PROCEDURE", "GRANT", "REVOKE", "ALTER", "CREATE", "RECREATE", "DROP", "COMMIT",
    "ROLLBACK", "SAVEPOINT", "SET", "RETURNING", "INTO", "DECLARE", "TABLE", "VALUES",
    // query parts
    "ORDER", "GROUP", "BY", "HAVING", "PLAN", "ROWS", "FIRST", "SKIP", "FETCH", "OFFSET", "LIMIT",
    "EXISTS", "SINGULAR", "ALL", "ANY", "SOME", "JOIN", "INNER", "OUTER", "FULL", "CROSS",
    "NATURAL", "ON", "USING", "NEXT", "VALUE", "LOCK", "WINDOW", "OVER", "PARTITION",
    // context of the connection
    "USER", "CURRENT_USER", "CURRENT_ROLE", "CURRENT_CONNECTION", "CURRENT_TRANSACTION"};

// ---- The check ----------------------------------------------------------

bool isName(const Token* token) {
    return token && (token->kind == Kind::Name || token->kind == Kind::QuotedName);
}

bool isSymbol(const Token* token, std::string_view symbol) {
    return token && token->kind == Kind::Symbol && token->text == symbol;
}

void refuseSystemName(const Token& token) {
    if (token.name.find('$') != std::string::npos) {
        throw Refused(kPrefix + "enthält einen nicht erlaubten Systemnamen: " + token.text);
    }
}

class Checker {
  public:
    Checker(const std::vector<Token>& tokens, ReaderColumns readers)
        : tokens_(tokens), readers_(readers) {}

    void run() {
        for (pos_ = 0; pos_ < tokens_.size(); ++pos_) {
            const Token& token = tokens_[pos_];
            if (token.kind == Kind::Symbol && token.text == ".") {
                throw Refused(kPrefix + "enthält ein nicht erlaubtes Zeichen: .");
            }
            if (!isName(&token)) continue;
            refuseSystemName(token);
            if (isSymbol(at(1), ".")) {
                checkQualifiedName(token);
            } else {
                checkName(token);
            }
        }
    }

  private:
    const Token* at(size_t offset) const {
        return pos_ + offset < tokens_.size() ? &tokens_[pos_ + offset] : nullptr;
    }

    // table.column: b with a books column, or one of the joined columns.
    void checkQualifiedName(const Token& table) {
        const Token* column = at(2);
        std::string typed = table.text + "." + (column ? column->text : "");
        if (!isName(column))
            throw Refused(kPrefix + "enthält eine nicht erlaubte Spalte: " + typed);
        refuseSystemName(*column);
        bool allowed = table.name == "B"
                           ? kBooksColumns.count(column->name) > 0
                           : kJoinedColumns.count(table.name + "." + column->name) > 0;
        if (!allowed) throw Refused(kPrefix + "enthält eine nicht erlaubte Spalte: " + typed);
        if (table.name == "R" || (table.name == "B" && kReaderIdColumns.count(column->name)))
            refuseReaderColumn(typed);
        pos_ += 2;
    }

    void refuseReaderColumn(const std::string& typed) const {
        if (readers_ == ReaderColumns::Refused)
            throw Refused(kPrefix + "darf nicht nach Lesern fragen: " + typed);
    }

    void checkName(const Token& token) {
        if (token.kind == Kind::Name && kConditionWords.count(token.name)) {
            // WITH only as part of STARTING WITH, never as a query's WITH.
            const Token* before = pos_ > 0 ? &tokens_[pos_ - 1] : nullptr;
            if (token.name != "WITH" ||
                (before && before->kind == Kind::Name && before->name == "STARTING")) {
                return;
            }
        } else if (kBooksColumns.count(token.name)) {
            if (kReaderIdColumns.count(token.name)) refuseReaderColumn(token.text);
            if (!kAmbiguousColumns.count(token.name)) return;
            throw Refused(kPrefix + "enthält eine mehrdeutige Spalte: " + token.text +
                          " (bitte als b." + token.text + " schreiben)");
        }
        if (token.kind == Kind::Name &&
            (kStatementWords.count(token.name) || kConditionWords.count(token.name))) {
            throw Refused(kPrefix + "enthält ein nicht erlaubtes Wort: " + token.text);
        }
        if (isSymbol(at(1), "(")) {
            throw Refused(kPrefix + "enthält eine nicht erlaubte Funktion: " + token.text);
        }
        throw Refused(kPrefix + "enthält eine nicht erlaubte Spalte: " + token.text);
    }

    const std::vector<Token>& tokens_;
    ReaderColumns readers_;
    size_t pos_ = 0;
};

// The clause stands after the head's last join condition: anything but a
// WHERE there would change the joins instead of filtering the titles
// ("OR 1=1" shows every title once for each row of the joined tables).
void checkStartsWithWhere(const std::vector<Token>& tokens) {
    if (tokens.empty()) return;
    const Token& first = tokens.front();
    if (first.kind != Kind::Name || first.name != "WHERE")
        throw Refused(kPrefix + "muss mit WHERE beginnen.");
}

}  // namespace

std::optional<std::string> freeClauseProblem(std::string_view clause, ReaderColumns readers) {
    try {
        checkLength(clause);
        std::vector<Token> tokens = tokenize(clause);
        Checker(tokens, readers).run();
        checkCost(tokens);
        checkStartsWithWhere(tokens);
        return std::nullopt;
    } catch (const Refused& refused) {
        return refused.message;
    }
}

void checkFreeClause(std::string_view clause, ReaderColumns readers) {
    if (auto problem = freeClauseProblem(clause, readers)) throw FreeClauseError(*problem);
}

}  // namespace data
