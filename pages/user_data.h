#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/query.h"
#include "db/update_sql.h"
#include "db/value.h"
#include "pages/query_field_source.h"
#include "web/page/form.h"

namespace web {
class Button;
class DataEdit;
class DataPicture;
class Image;
class Label;
class PasswordEdit;
class Region;
}  // namespace web

namespace pages {

// The reader data page: the logged-in reader's own record. The reader sets
// a new password here (typed twice), together with changes of the name,
// first name and user name, which are written only with a new password;
// or logs out, or goes back. A save writes only those columns, so what
// others changed in the row meanwhile stays.
class TfrmUserdata : public web::Form {
  public:
    explicit TfrmUserdata(web::Session& session);

    void IWAppFormCreate();
    void IWAppFormShow();
    void edPasswortAsyncChange();
    void btnSaveClick();
    void btnLogoutClick();
    void IWButton1Click();

    web::Region* IWRegion1 = nullptr;
    web::Region* IWRegion6 = nullptr;
    web::Image* IWImage1 = nullptr;
    web::Region* IWRegion3 = nullptr;
    web::DataEdit* edName = nullptr;
    web::DataEdit* edVorname = nullptr;
    web::DataEdit* edUsername = nullptr;
    web::DataEdit* edPasswort = nullptr;
    web::PasswordEdit* edPWKontrolle = nullptr;
    web::Button* btnSave = nullptr;
    web::Button* btnLogout = nullptr;
    web::DataPicture* IWDBImage1 = nullptr;
    web::Region* IWRegion2 = nullptr;
    web::Button* IWButton1 = nullptr;

    db::Query qryUserData{"qryUserData"};
    db::UpdateSql UpdateUserData;
    QueryFieldSource DSUserData{qryUserData};

  private:
    void createControls();
    web::DataEdit* addEntry(const char* label, const char* caption, int labelWidth, int top,
                            const char* name, const char* column);
    // What the visitor typed into the password field; empty while the
    // field still holds the stored digest.
    std::string typedPassword();
    void restoreStoredPassword();
    enum class Written { Done, NameTaken, ReaderGone };
    // Writes the page's edits (names, user name, the digest of the new
    // password) into the reader's row, unless another reader has the user
    // name or the row is gone.
    Written writeRecord(const std::string& password);
    // One attempt, in one transaction; throws on a conflict with a
    // concurrent save.
    Written writeOnce(const std::vector<db::Value>& values);

    // The reader whose record the page shows, and whether it was found.
    std::int32_t readerId_ = 0;
    bool readerFound_ = false;
    // The password column as read: the stored digest, never sent to the
    // browser.
    db::Value storedPassword_;
};

}  // namespace pages
