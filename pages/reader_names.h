#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/free_clause_check.h"
#include "pages/query_field_source.h"
#include "pages/query_row_source.h"
#include "public_pages/lent_names.h"

namespace web {
class Session;
}

// Borrowers' names are personal data. With [Privacy] ReaderNames=own (the
// default) a visitor sees that a title is lent and since when, but the
// borrower's name only when he is that reader, logged in, or sits at the
// server machine itself; ReaderNames=all shows
// every name to everyone, as the original catalogue did.
namespace pages {

using public_pages::kLentToAnother;
using public_pages::kLentToAReader;

// Whether the session's visitor may see the name of this reader.
bool readerNameVisible(const web::Session& session, std::optional<std::int64_t> readerId);

// Whether a free clause may name readers (see data::ReaderColumns): not
// while their names are private, for any visitor of the session's server.
data::ReaderColumns freeClauseReaderColumns(const web::Session& session);

// The result list as the grid reads it: READERNAME of a title lent to a
// reader whose name the visitor may not see reads kLentToAnother.
class PrivateReaderRows : public web::RowSource {
  public:
    PrivateReaderRows(QueryRowSource& rows, const web::Session& session)
        : rows_(rows), session_(session) {}

    bool isOpen() const override { return rows_.isOpen(); }
    int currentRow() const override { return rows_.currentRow(); }
    bool rowExists(int row) override { return rows_.rowExists(row); }
    int rowCount() override { return rows_.rowCount(); }
    std::string text(int row, std::string_view column) override;
    std::string value(int row, std::string_view column) override;

  private:
    bool hidden(int row, std::string_view column);

    QueryRowSource& rows_;
    const web::Session& session_;
};

// The details page's current title: READERNAME of a title lent to a reader
// whose name the visitor may not see reads kLentToAReader.
class PrivateReaderFields : public web::FieldSource {
  public:
    PrivateReaderFields(QueryFieldSource& fields, const web::Session& session)
        : fields_(fields), session_(session) {}

    std::string fieldText(std::string_view field) override;
    void setFieldText(std::string_view field, const std::string& text) override {
        fields_.setFieldText(field, text);
    }
    std::string fieldBytes(std::string_view field) override { return fields_.fieldBytes(field); }

  private:
    QueryFieldSource& fields_;
    const web::Session& session_;
};

}  // namespace pages
