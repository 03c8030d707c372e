#pragma once

#include <string>
#include <string_view>

#include "db/query.h"
#include "pages/query_row_source.h"
#include "web/controls/row_source.h"
#include "web/page/form.h"

namespace web {
class Button;
class DataGrid;
class Image;
class Label;
class Region;
}  // namespace web

namespace pages {

// The rows of the loans list: no current row (the list is read-only), and
// the column OVERDUE says in words since when a title is overdue.
class LoanRows : public web::RowSource {
  public:
    explicit LoanRows(QueryRowSource& rows) : rows_(rows) {}

    bool isOpen() const override { return rows_.isOpen(); }
    int currentRow() const override { return 0; }
    bool rowExists(int row) override { return rows_.rowExists(row); }
    int rowCount() override { return rows_.rowCount(); }
    std::string text(int row, std::string_view column) override;
    std::string value(int row, std::string_view column) override {
        return rows_.value(row, column);
    }

  private:
    QueryRowSource& rows_;
};

// "Meine Ausleihen": the titles lent to the logged-in reader, with author,
// lending date and due date, the next one due first and overdue ones
// marked. Read-only; "zurück" leads back to the catalogue page.
class TfrmLoans : public web::Form {
  public:
    explicit TfrmLoans(web::Session& session);

    void IWAppFormCreate();
    void IWButton1Click();

    web::Region* IWRegion1 = nullptr;
    web::Region* IWRegion6 = nullptr;
    web::Image* IWImage1 = nullptr;
    web::DataGrid* grdLoans = nullptr;
    web::Label* lblNoLoans = nullptr;
    web::Region* IWRegion2 = nullptr;
    web::Button* IWButton1 = nullptr;

    // The reader's loans; its one parameter is the reader's id.
    db::Query qryLoans{"qryLoans"};
    QueryRowSource loanFields{qryLoans};
    LoanRows shownLoans{loanFields};

  private:
    void createControls();
};

}  // namespace pages
