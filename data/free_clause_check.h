#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"

// The free clause: the condition a visitor types into the catalogue page's
// memo, run after the head lines of the result list statement (books b with
// Authors a, readers r and MediaTypes mt joined) and before its ORDER BY line.
// It may only filter the catalogue, so it begins with WHERE (or is empty:
// all titles). The check reads it as SQL tokens and lets through only
// conditions over the catalogue's columns: the columns of books
// (bare or as b.X), a.LastName, a.FirstName, r.LastName, r.FirstName,
// mt.KeyName and mt.Description, with literals, operators, the condition
// keywords (LIKE, CONTAINING, STARTING WITH, BETWEEN, IN, IS NULL, CASE, ...)
// and a few scalar functions (UPPER, LOWER, COALESCE, CAST, TRIM, SUBSTRING,
// EXTRACT, ...). Everything else is refused: sub-selects, set operations,
// statement keywords, a ";", comments, parameters, ORDER BY and the like,
// system tables and any other column or function. What may run is also
// bounded in cost (data/free_clause_cost.h): length, nesting, terms, no
// SIMILAR TO, small literal sizes, BLOB columns only in LIKE, CONTAINING,
// STARTING WITH and IS NULL.
namespace data {

// Whether the clause may name borrowers and reservers: the readers' columns
// (r.LastName, r.FirstName) and the books' reader ids (READERID,
// RESERVED_READERID). Refused while their names are private ([Privacy]
// ReaderNames=own): a condition on them would tell who borrowed or reserved
// a title, one question at a time.
enum class ReaderColumns { Allowed, Refused };

// Why the clause may not run, as the German message for the visitor; empty
// when it may. The empty clause is allowed: it selects all titles.
std::optional<std::string> freeClauseProblem(std::string_view clause,
                                             ReaderColumns readers = ReaderColumns::Allowed);

// A free clause that may not run.
class FreeClauseError : public common::Error {
  public:
    using common::Error::Error;
    const char* className() const noexcept override { return "EFreeClauseError"; }
};

// Throws FreeClauseError with the message of freeClauseProblem.
void checkFreeClause(std::string_view clause, ReaderColumns readers = ReaderColumns::Allowed);

}  // namespace data
