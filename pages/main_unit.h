#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "db/query.h"
#include "pages/catalogue_index_use.h"
#include "pages/query_row_source.h"
#include "pages/reader_names.h"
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

    // The sort a list falls back to when none was chosen. Firebird folds
    // unquoted names, so both sort by the same column; opening the page and
    // the title search have always spelled it differently, and the statement
    // text (which the logs show and the tests compare) keeps each spelling.
    static constexpr const char* kRenderDefaultSort = "b.Title";
    static constexpr const char* kSearchDefaultSort = "b.title";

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
    // Opens the result list from the catalogue index as the titles whose
    // upper-cased title matches the LIKE pattern (or whose ISBN or barcode
    // equals the code) in the session's order; false, with nothing opened,
    // when the index cannot answer (still loading, another sort).
    bool openFromIndex(const std::string& titlePattern, const std::string* code);
    // Opens the result list as the ids of the rows the statement's head
    // selects with these condition lines, in the session's order (see
    // db::Query::openKeyedBySelect). Both ways cut a list at
    // [Database] MaxListRows and tell the visitor so.
    void openByIds(std::initializer_list<std::string_view> condition);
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
};

}  // namespace pages
