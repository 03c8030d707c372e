// Title search, free clause and sorting: the ways to fill the result list
// from the page's search field, its memo and its column titles, each a
// TitleQuery answered by runSearch.
#include "common/upper_case.h"
#include "data/catalogue_snapshot.h"
#include "data/free_clause_check.h"
#include "data/like_pattern.h"
#include "data/statements.h"
#include "pages/catalogue_index_use.h"
#include "pages/every_field_condition.h"
#include "pages/main_unit.h"
#include "pages/reader_names.h"
#include "pages/search_terms.h"
#include "pages/title_filter.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "web/controls/combo_box.h"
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

// How many corrections a search that found nothing offers.
constexpr std::size_t kMostCorrections = 3;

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

TitleQuery TfrmBuchliste::sessionQuery() const {
    const server::TIWUserSession& user = server::sessionOf(session());
    TitleQuery query;
    query.term = user.BuchFilter;
    query.field = searchedIn_;
    if (!user.Sortierfeld.empty()) {
        query.sortField = user.Sortierfeld;
        query.direction = sortDirectionOf(user.Sortierfolge);
    }
    return query;
}

data::SearchField TfrmBuchliste::chosenSearchField() const {
    return cbSearchIn->itemIndex() == 1 ? data::SearchField::Every : data::SearchField::Title;
}

void TfrmBuchliste::showSearchField(data::SearchField field) {
    cbSearchIn->setItemIndex(field == data::SearchField::Every ? 1 : 0);
}

bool TfrmBuchliste::openFromIndex(const TitleQuery& query) {
    std::optional<data::SortColumn> column = data::sortColumnNamed(query.sortField);
    if (!column) return false;
    std::shared_ptr<const data::CatalogueSnapshot> snapshot = catalogueSnapshotForSearch();
    if (!snapshot) return false;
    const bool descending = query.direction == SortDirection::Descending;
    db::KeyList ids;
    if (query.field == data::SearchField::Every) {
        ids = snapshot->findEveryField(query.term, *column, descending);
    } else {
        // A sort of the list runs the title filter line, which names no code.
        const std::string pattern = "%" + common::upperCase(query.term) + "%";
        const std::string* code = query.form == TitleQuery::Form::Entered ? &query.term : nullptr;
        ids = snapshot->find(data::LikePattern(pattern), code, *column, descending);
    }
    // The index's list itself, shared with every session that shows it.
    noteCut(ZQuery1.openKeyed(data::resultListHead().size(), "b.ID", "ID", std::move(ids),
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

void TfrmBuchliste::openByIds(const std::vector<std::string>& condition) {
    const server::TIWUserSession& user = server::sessionOf(session());
    std::string statement;
    for (std::string_view line : data::resultListIdHead()) statement.append(line) += '\n';
    for (std::string_view line : condition) statement.append(line) += '\n';
    statement += "ORDER BY " + data::resultListSortKey(user.Sortierfeld) + user.Sortierfolge +
                 ", b.ID" + user.Sortierfolge;
    noteCut(ZQuery1.openKeyedBySelect(data::resultListHead().size(), "b.ID", "ID", statement,
                                      mostListRows()));
}

void TfrmBuchliste::runClause(const std::string& clause) {
    // The visitor's condition may only filter the catalogue; a refused one
    // ends the handler like a statement the database rejects, and is not
    // kept.
    ZQuery1.close();
    data::checkFreeClause(clause, freeClauseReaderColumns(session()));
    startResultList();
    ZQuery1.sql().add(clause);
    ZQuery1.sql().add(orderLine());
    openByIds({clause});
}

void TfrmBuchliste::runTitleSearch(const TitleQuery& query) {
    startResultList();
    if (query.form == TitleQuery::Form::Resorted) {
        // The memo's title filter line, as a sort after a title search
        // runs it, is answered like the search itself.
        const std::string line = titleFilterLine(common::upperCase(query.term));
        ZQuery1.sql().add(line);
        ZQuery1.sql().add(orderLine());
        if (!openFromIndex(query)) runClause(line);
        return;
    }
    ZQuery1.sql().add(kTitleLine);
    ZQuery1.sql().add(kIsbnLine);
    ZQuery1.sql().add(kBarcodeLine);
    ZQuery1.sql().add(orderLine());
    if (openFromIndex(query)) return;
    // A term too long for a parameter cannot match: null matches nothing.
    const std::string pattern = "%" + common::upperCase(query.term) + "%";
    db::Params& params = ZQuery1.params();
    params.at(0).setValue(parameterOrNull(likePatternParameter(pattern)));
    params.at(1).setValue(parameterOrNull(equalityParameter(query.term)));
    params.at(2).setValue(parameterOrNull(equalityParameter(query.term)));
    openByIds({kTitleLine, kIsbnLine, kBarcodeLine});
}

void TfrmBuchliste::runEveryFieldSearch(const TitleQuery& query) {
    std::vector<std::string> words = termWords(query.term);
    if (words.size() > kMostDatabaseWords) words.resize(kMostDatabaseWords);
    const std::vector<std::string> lines = everyFieldLines(words.size());
    startResultList();
    for (const std::string& line : lines) ZQuery1.sql().add(line);
    ZQuery1.sql().add(orderLine());
    if (openFromIndex(query)) return;
    db::Params& params = ZQuery1.params();
    for (std::size_t word = 0; word < words.size(); ++word)
        for (std::size_t column = 0; column < kEveryFieldColumns; ++column)
            params.at(word * kEveryFieldColumns + column).setValue(words[word]);
    openByIds(lines);
}

void TfrmBuchliste::runSearch(const TitleQuery& query) {
    server::TIWUserSession& user = server::sessionOf(session());
    user.Sortierfeld = query.sortField;
    user.Sortierfolge = std::string(sortDirectionWord(query.direction));
    corrections_.clear();
    if (query.freeClause) {
        runClause(*query.freeClause);
        return;
    }
    user.BuchFilter = query.term;
    searchedIn_ = query.field;
    if (query.field == data::SearchField::Every)
        runEveryFieldSearch(query);
    else
        runTitleSearch(query);
    // A search that found nothing offers terms made of the catalogue's own
    // words that are close to it.
    db::KeyList ids = ZQuery1.keyList();
    if (!query.term.empty() && ids && ids->empty())
        if (std::shared_ptr<const data::CatalogueSnapshot> snapshot = catalogueSnapshot())
            corrections_ = snapshot->corrections(query.term, kMostCorrections);
}

TitleQuery TfrmBuchliste::memoQuery(TitleQuery query) const {
    // The memo still holds the line of the last search: that search runs
    // again, otherwise the visitor's own condition.
    if (IWMemo1->text() == memoLine(query.term, query.field))
        query.form = TitleQuery::Form::Resorted;
    else
        query.freeClause = IWMemo1->text();
    return query;
}

void TfrmBuchliste::btnFilterClick() {
    if (edFilter->lengthRefused()) {
        log("btnFilterClick");
        session().showMessage(kTermTooLong);
        return;
    }
    TitleQuery query = sessionQuery();
    query.term = edFilter->text();
    query.field = chosenSearchField();
    searchEntered(query);
}

void TfrmBuchliste::searchEntered(const TitleQuery& query) {
    log("btnFilterClick");
    edFilter->setText(query.term);
    showSearchField(query.field);
    runSearch(query);
    btnStartClick();
    log("btnFilterClick ende");
}

void TfrmBuchliste::bntSQLClick() {
    log("bntSQLClick");
    runSearch(memoQuery(sessionQuery()));
}

void TfrmBuchliste::IWDBGrid1Columns0TitleClick(web::DataGridColumn& column) {
    log("bntSQLClick");
    runSearch(memoQuery(sessionQuery().sortedBy(column.dataField())));
}

}  // namespace pages
