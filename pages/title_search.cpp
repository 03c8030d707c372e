// Title search, free clause and sorting: the three ways to fill the result
// list from the page's search field, its memo and its column titles.
#include "common/upper_case.h"
#include "data/catalogue_snapshot.h"
#include "data/free_clause_check.h"
#include "data/like_pattern.h"
#include "data/statements.h"
#include "pages/catalogue_index_use.h"
#include "pages/main_unit.h"
#include "pages/reader_names.h"
#include "pages/search_terms.h"
#include "pages/title_filter.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "web/controls/data_grid.h"
#include "web/controls/edit.h"
#include "web/controls/memo.h"
#include "web/page/session.h"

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
    const server::TIWUserSession& user = server::sessionOf(session());
    // Titles equal in the sort column come by id, in the same direction, so
    // that the catalogue index and the database give one order.
    return "ORDER BY " + user.Sortierfeld + user.Sortierfolge + ", b.ID" + user.Sortierfolge;
}

bool TfrmBuchliste::openFromIndex(const std::string& titlePattern, const std::string* code) {
    const server::TIWUserSession& user = server::sessionOf(session());
    std::optional<data::SortColumn> column = data::sortColumnNamed(user.Sortierfeld);
    if (!column || (user.Sortierfolge != " ASC" && user.Sortierfolge != " DESC")) return false;
    std::shared_ptr<const data::CatalogueSnapshot> snapshot = catalogueSnapshotForSearch();
    if (!snapshot) return false;
    // The index's list itself, shared with every session that shows it.
    noteCut(ZQuery1.openKeyed(data::resultListHead().size(), "b.ID", "ID",
                              snapshot->find(data::LikePattern(titlePattern), code, *column,
                                             user.Sortierfolge == " DESC"),
                              mostListRows()));
    return true;
}

std::size_t TfrmBuchliste::mostListRows() const {
    return static_cast<std::size_t>(server::sessionOf(session()).controller().MaxListRows());
}

void TfrmBuchliste::noteCut(bool complete) {
    if (!complete)
        session().showMessage("Die Liste wurde nach " + std::to_string(mostListRows()) +
                              " Titeln abgeschnitten.");
}

void TfrmBuchliste::openByIds(std::initializer_list<std::string_view> condition) {
    const server::TIWUserSession& user = server::sessionOf(session());
    std::string statement;
    for (std::string_view line : data::resultListIdHead()) statement.append(line) += '\n';
    for (std::string_view line : condition) statement.append(line) += '\n';
    statement += "ORDER BY " + data::resultListSortKey(user.Sortierfeld) + user.Sortierfolge +
                 ", b.ID" + user.Sortierfolge;
    noteCut(ZQuery1.openKeyedBySelect(data::resultListHead().size(), "b.ID", "ID", statement,
                                      mostListRows()));
}

void TfrmBuchliste::btnFilterClick() {
    log("btnFilterClick");
    if (edFilter->lengthRefused()) {
        session().showMessage(kTermTooLong);
        return;
    }
    server::TIWUserSession& user = server::sessionOf(session());
    user.BuchFilter = edFilter->text();
    if (user.Sortierfeld.empty()) {
        user.Sortierfeld = kSearchDefaultSort;
        user.Sortierfolge = " ASC";
    }
    const std::string& term = user.BuchFilter;
    const std::string pattern = "%" + common::upperCase(term) + "%";

    startResultList();
    ZQuery1.sql().add(kTitleLine);
    ZQuery1.sql().add(kIsbnLine);
    ZQuery1.sql().add(kBarcodeLine);
    ZQuery1.sql().add(orderLine());
    if (!openFromIndex(pattern, &term)) {
        // A term too long for a parameter cannot match: null matches nothing.
        db::Params& params = ZQuery1.params();
        params.at(0).setValue(parameterOrNull(likePatternParameter(pattern)));
        params.at(1).setValue(parameterOrNull(equalityParameter(term)));
        params.at(2).setValue(parameterOrNull(equalityParameter(term)));
        openByIds({kTitleLine, kIsbnLine, kBarcodeLine});
    }

    btnStartClick();
    log("btnFilterClick ende");
}

void TfrmBuchliste::bntSQLClick() {
    log("bntSQLClick");
    const std::string& clause = IWMemo1->text();
    auto startWithClause = [&] {
        startResultList();
        ZQuery1.sql().add(clause);
        ZQuery1.sql().add(orderLine());
    };
    // The title filter line, as a sort after a title search runs it, is
    // answered like the search itself.
    if (std::optional<std::string> upperTerm = titleFilterTerm(clause)) {
        startWithClause();
        if (openFromIndex("%" + *upperTerm + "%", nullptr)) return;
    }
    // The visitor's condition may only filter the catalogue; a refused one
    // ends the handler like a statement the database rejects, and is not
    // kept.
    ZQuery1.close();
    data::checkFreeClause(clause, freeClauseReaderColumns(session()));
    startWithClause();
    openByIds({clause});
}

void TfrmBuchliste::IWDBGrid1Columns0TitleClick(web::DataGridColumn& column) {
    server::TIWUserSession& user = server::sessionOf(session());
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
