/*
 * Declares the two test pages: TestMainForm, whose public members let a test reach every control
 * it places, the in-memory row and field sources, and the counters and flags it keeps, and
 * TestSecondForm, a smaller page with a back button and a throwing button. Both forms are built
 * from the session they belong to. The no-argument handlers match the method shape that onClick
 * and onChange connect. The grid handlers take the column, and for a cell click the value that
 * DataGrid passes back from the clicked link.
 */
#pragma once

#include <string>

#include "tests/web/memory_row_source.h"
#include "tests/web/recording_events.h"
#include "web/controls/button.h"
#include "web/controls/combo_box.h"
#include "web/controls/data_edit.h"
#include "web/controls/data_grid.h"
#include "web/controls/data_memo.h"
#include "web/controls/data_picture.h"
#include "web/controls/edit.h"
#include "web/controls/image.h"
#include "web/controls/label.h"
#include "web/controls/link.h"
#include "web/controls/memo.h"
#include "web/controls/rectangle.h"
#include "web/controls/region.h"
#include "web/page/form.h"

namespace webtest {

// The main page of the framework's tests: every kind of control, a grid
// over 95 rows, a second page it opens, a handler that throws.
class TestMainForm : public web::Form {
  public:
    explicit TestMainForm(web::Session& session);

    web::Region* regTop;
    web::Region* regLogo;
    web::Image* imgLogo;
    web::Label* lblText;
    web::Edit* edText;
    web::Label* lblSecret;
    web::PasswordEdit* edSecret;
    web::Label* lblMemo;
    web::Memo* memo;
    web::Button* btnApply;
    web::Button* btnCount;
    web::Button* btnDisabled;
    web::Button* btnHidden;
    web::Button* btnMessages;
    web::Button* btnThrow;
    web::Link* lnkSecond;
    web::Label* lblEcho;
    web::Label* lblState;
    web::Region* regRecord;
    web::Rectangle* rctFrame;
    web::Label* lblName;
    web::DataEdit* dbName;
    web::DataEdit* dbCode;
    web::DataMemo* dbNote;
    web::DataPicture* dbPicture;
    web::Region* regBottom;
    web::ComboBox* cbLines;
    web::Label* lblPicked;
    web::DataGrid* grdRows;

    // Built with 95 as its argument. If the grid draws blocks of 20, the last block would span
    // 81..100, but DataGrid::fill stops at row 95 because rowExists fails after it.
    MemoryRowSource rows{95};
    MemoryFieldSource record;
    // Counters start at zero and the flags start false for every newly built form, so a test reads
    // them as changes since this page was made.
    int count = 0;
    int shows = 0;
    int asyncChanges = 0;
    int disabledClicks = 0;
    int hiddenClicks = 0;
    bool sortDescending = false;
    bool throwInRender = false;
    bool currentSessionSeen =
        false;  // the render step ran as the current session  // the render step fails half-way

  private:
    std::shared_ptr<Trace> trace_;

    void formShow();
    void formRender();
    void formDestroy();
    void btnApplyClick();
    void btnCountClick();
    void btnDisabledClick();
    void btnHiddenClick();
    void btnMessagesClick();
    void btnThrowClick();
    void lnkSecondClick();
    void edSecretAsyncChange();
    void cbLinesChange();
    // Called with the column whose title link was clicked, as DataGrid::fireEvent passes it after
    // checking the posted column number.
    void grdRowsTitleClick(web::DataGridColumn& column);
    // value is the linked field's text of the clicked row, accepted only if the grid drew it in
    // its last answer.
    void grdRowsCellClick(web::DataGridColumn& column, const std::string& value);
};

// A page opened over the main page; "zurück" releases it.
class TestSecondForm : public web::Form {
  public:
    explicit TestSecondForm(web::Session& session);

    web::Label* lblTitle;
    web::Button* btnBack;
    web::Button* btnThrow;

  private:
    void btnBackClick();
    void btnThrowClick();
    void formDestroy();

    std::shared_ptr<Trace> trace_;
};

}  // namespace webtest
