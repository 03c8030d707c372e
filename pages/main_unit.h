#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/query.h"
#include "pages/catalogue_index_use.h"
#include "pages/query_row_source.h"
#include "pages/reader_names.h"
#include "pages/title_query.h"
#include "web/page/form.h"

namespace web {
class Button;
class ComboBox;
class DataGrid;
class DataGridColumn;
class Edit;
class FoldButton;
class Image;
class Label;
class Link;
class LinkLine;
class Memo;
class PasswordEdit;
class Region;
}  // namespace web

namespace server {
class TIWServerController;
class TIWUserSession;
}  // namespace server

namespace pages {

// The catalogue page, first page of every session: the result list in the
// grid, the title search and the free clause, sorting by a column title,
// paging, the reader login box and the reservation buttons.
//
// The handlers of each concern live in their own files: title_search.cpp,
// result_paging.cpp, reader_login.cpp and reservations.cpp.
class TfrmBuchliste : public web::Form {
  public:
    explicit TfrmBuchliste(web::Session& session);
    ~TfrmBuchliste() override;

    // Top band: logo, search, free clause, details and reservation buttons.
    web::Region* IWRegion1 = nullptr;
    web::Region* IWRegion6 = nullptr;
    web::Image* IWImage1 = nullptr;
    web::Edit* edFilter = nullptr;
    web::Button* btnFilter = nullptr;
    // "Suchen in:" the title (the search field's own search) or every field.
    web::Label* lblSearchIn = nullptr;
    web::ComboBox* cbSearchIn = nullptr;
    // "Meinten Sie …?": searches to try after one that found nothing.
    web::LinkLine* lblCorrections = nullptr;
    // Narrow screens only: opens the login, the action buttons and the free
    // clause, which stay folded so that the result list follows the search.
    web::FoldButton* btnMore = nullptr;
    web::Memo* IWMemo1 = nullptr;
    web::Button* bntSQL = nullptr;
    web::Button* btnBookDetails = nullptr;
    web::Button* btnMyLoans = nullptr;
    web::Button* btnMyReserved = nullptr;
    web::Button* btnReserve = nullptr;
    web::Button* btnDelReserve = nullptr;
    // The login box at the top right.
    web::Region* IWRegion4 = nullptr;
    web::Label* lblName = nullptr;
    web::Edit* edName = nullptr;
    web::Label* lblPasswort = nullptr;
    web::PasswordEdit* edPasswort = nullptr;
    web::Button* btnLogin = nullptr;
    web::Label* lblUser = nullptr;
    web::Link* IWLink1 = nullptr;
    // The result list.
    web::DataGrid* IWDBGrid1 = nullptr;
    // Its three free-text columns, titled by the settings' captions.
    std::array<web::DataGridColumn*, 3> freeTextColumns{};
    // Bottom band: page size and the eight moves.
    web::Region* IWRegion3 = nullptr;
    web::ComboBox* iwComboLines = nullptr;
    web::Button* btnStart = nullptr;
    web::Button* btnBack50 = nullptr;
    web::Button* btnBack10 = nullptr;
    web::Button* btnBack = nullptr;
    web::Button* btnNext = nullptr;
    web::Button* btnNext10 = nullptr;
    web::Button* btnNext50 = nullptr;
    web::Button* btnEnd = nullptr;

    // The result list (declared columns: the 66 of the result list) and the
    // auxiliary query of the login and the reservations, both on the
    // session's connection.
    db::Query ZQuery1{"ZQuery1"};
    db::Query ZQuery2{"ZQuery2"};
    // The grid's view of ZQuery1: the moves reach the current row through it.
    QueryRowSource DataSource1{ZQuery1};
    // What the grid draws: the list with borrowers' names kept private.
    PrivateReaderRows shownRows{DataSource1, session()};

    // Set by the creation step when opening the connection or loading the
    // logo failed; sError holds the collected text until the next rendering.
    bool bError = false;
    std::string sError;
    // The creation step failed at the logo, before the database was tried.
    bool logoFailed_ = false;

    // When the grid's rows and the settings' captions were last read (see
    // shownRowsMark); none: read them at the next rendering.
    std::optional<ShownRowsMark> rowsReadAt_;
    std::optional<ShownRowsMark> captionsReadAt_;

    // Page steps.
    void IWAppFormCreate();
    void IWAppFormShow();
    void IWAppFormRender();
    void IWAppFormDestroy();

    // Ways to the other pages.
    void IWDBGrid1Columns0Click(web::DataGridColumn& column, const std::string& value);
    void btnBookDetailsClick();
    void IWLink1Click();
    void btnMyLoansClick();

    // Title search, free clause and sorting.
    void btnFilterClick();
    void bntSQLClick();
    void IWDBGrid1Columns0TitleClick(web::DataGridColumn& column);
    // Answers a search: sets the session's term and sort, writes the
    // statement's lines, and opens the result list from the catalogue index
    // or, when it cannot answer, from the database. A search that finds
    // nothing looks for corrections.
    void runSearch(const TitleQuery& query);
    // A search as the search button runs it (the search address runs one
    // too): the term and field choice shown, the list's first row current.
    void searchEntered(const TitleQuery& query);
    // The session's last search and sort, and the field it searched in.
    TitleQuery sessionQuery() const;

    // Paging.
    void iwComboLinesChange();
    void btnStartClick();
    void btnBack50Click();
    void btnBack10Click();
    void btnBackClick();
    void btnNextClick();
    void btnNext10Click();
    void btnNext50Click();
    void btnEndClick();

    // Reader login.
    void btnLoginClick();

    // Reservations.
    void btnReserveClick();
    void btnMyReservedClick();
    void btnDelReserveClick();

  private:
    void createControls();
    void UpdateLoginState();
    // How many readers have this user name (upper-cased), as the login
    // compares names.
    std::int64_t countReadersNamed(const std::string& nameUpper);

    void log(const std::string& text);

    // Closes the result list and gives it the head lines of the result list
    // statement; the caller adds its condition and order.
    void startResultList();
    // "ORDER BY " with the session's sort field and direction.
    std::string orderLine() const;
    // The query with the memo's text: the search again while the memo
    // holds its line, else the memo's free clause.
    TitleQuery memoQuery(TitleQuery query) const;
    data::SearchField chosenSearchField() const;
    void showSearchField(data::SearchField field);
    void runTitleSearch(const TitleQuery& query);
    void runEveryFieldSearch(const TitleQuery& query);
    // Checks the free clause and runs it in the database.
    void runClause(const std::string& clause);
    // Opens the result list from the catalogue index in the query's order:
    // the titles whose upper-cased title holds the term (or whose ISBN or
    // barcode equals it, for an entered title search), or those found in
    // every field; false, with nothing opened, when the index cannot answer
    // (still loading, another sort).
    bool openFromIndex(const TitleQuery& query);
    // Opens the result list as the ids of the rows the statement's head
    // selects with these condition lines, in the session's order (see
    // db::Query::openKeyedBySelect). Both ways cut a list at
    // [Database] MaxListRows and tell the visitor so.
    void openByIds(const std::vector<std::string>& condition);
    // [Database] MaxListRows; and the notice for a list cut there.
    std::size_t mostListRows() const;
    void noteCut(bool complete);
    // The page size chosen in iwComboLines.
    int pageSize() const;
    void stepFromFirst(int t);
    // After a move: BookID names the title of the current row (0 for none).
    void storeBookID();
    // The ID of the result list's current row; none when the list is closed
    // or empty.
    std::optional<std::int32_t> currentTitleId();
    // The links of lblCorrections, written at rendering.
    void showCorrections();

    // The field the last search looked in; the memo's line follows it.
    data::SearchField searchedIn_ = data::SearchField::Title;
    // The corrections the last search found (none when it found titles).
    std::vector<std::string> corrections_;
};

}  // namespace pages
