// Title search, free clause and sorting: the three ways to fill the result
// list from the page's search field, its memo and its column titles.
#include "common/upper_case.h"
#include "data/free_clause_check.h"
#include "data/statements.h"
#include "pages/main_unit.h"
#include "server/user_session.h"
#include "web/data_grid.h"
#include "web/edit.h"
#include "web/memo.h"

namespace pages {

namespace {

// The term reaches the database as parameters. Firebird would give each
// parameter the length of the column it is compared with, so that a longer
// term failed instead of matching nothing: the casts give them room for
// any term the connection can carry.
constexpr const char* kTitleLine = "WHERE Upper(b.Title) LIKE cast(? as varchar(8191))";
constexpr const char* kIsbnLine = "  OR b.ISBN = cast(? as varchar(8191))";
constexpr const char* kBarcodeLine = "  OR b.BARCODE = cast(? as varchar(8191))";

}  // namespace

void TfrmBuchliste::startResultList() {
    ZQuery1.close();
    ZQuery1.sql().clear();
    data::addLines(ZQuery1.sql(), data::resultListHead());
}

std::string TfrmBuchliste::orderLine() const {
    const server::TIWUserSession& user = userSession();
    return "ORDER BY " + user.Sortierfeld + user.Sortierfolge;
}

void TfrmBuchliste::btnFilterClick() {
    log("btnFilterClick");
    server::TIWUserSession& user = userSession();
    user.BuchFilter = edFilter->text();
    if (user.Sortierfeld.empty()) {
        user.Sortierfeld = "b.title";
        user.Sortierfolge = " ASC";
    }
    const std::string& term = user.BuchFilter;

    startResultList();
    ZQuery1.sql().add(kTitleLine);
    ZQuery1.sql().add(kIsbnLine);
    ZQuery1.sql().add(kBarcodeLine);
    ZQuery1.sql().add(orderLine());
    db::Params& params = ZQuery1.params();
    params.at(0).setAsString("%" + common::upperCase(term) + "%");
    params.at(1).setAsString(term);
    params.at(2).setAsString(term);
    ZQuery1.open();

    btnStartClick();
    log("btnFilterClick ende");
}

void TfrmBuchliste::bntSQLClick() {
    log("bntSQLClick");
    const std::string& clause = IWMemo1->text();
    startResultList();
    ZQuery1.sql().add(clause);
    ZQuery1.sql().add(orderLine());
    // The visitor's condition may only filter the catalogue; a refused one
    // ends the handler like a statement the database rejects.
    data::checkFreeClause(clause);
    ZQuery1.open();
}

void TfrmBuchliste::IWDBGrid1Columns0TitleClick(web::DataGridColumn& column) {
    server::TIWUserSession& user = userSession();
    const std::string& key = column.dataField();
    if (user.Sortierfeld != key) {
        user.Sortierfeld = key;
        user.Sortierfolge = " DESC";
    } else {
        user.Sortierfolge = user.Sortierfolge == " ASC" ? " DESC" : " ASC";
    }
    bntSQLClick();
}

}  // namespace pages
