#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {
class Attachment;
}

// Our own schema of the catalogue database: every table and column the
// program uses, UTF8 throughout, with the indexes its statements need, a
// generator and an id trigger per table, and the rights of the web account
// (read the catalogue; write the three reservation columns of books and the
// readers table).
namespace data {

// One statement per entry, in the order to run them. Throws
// std::invalid_argument when webUser is no plain identifier.
std::vector<std::string> schemaStatements(std::string_view webUser = "TAMRIX");

// The same as a script for isql-fb (SET TERM around the triggers).
std::string schemaScript(std::string_view webUser = "TAMRIX");

// Runs the statements on a new database, each in a transaction of its own.
void createSchema(db::Attachment& attachment, std::string_view webUser = "TAMRIX");

// Sets every id generator to the largest id of its table, so that inserts
// without an id continue after rows written with explicit ids.
void resetGenerators(db::Attachment& attachment);

}  // namespace data
