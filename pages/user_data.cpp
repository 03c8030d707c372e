#include "pages/user_data.h"

#include "common/md5_hex.h"
#include "common/upper_case.h"
#include "data/statements.h"
#include "db/errors.h"
#include "db/write_transaction.h"
#include "pages/catalogue_index_use.h"
#include "pages/logo_band.h"
#include "server/server_controller.h"
#include "server/user_session.h"
#include "web/controls/button.h"
#include "web/controls/colors.h"
#include "web/controls/data_edit.h"
#include "web/controls/data_picture.h"
#include "web/controls/edit.h"
#include "web/controls/image.h"
#include "web/controls/label.h"
#include "web/controls/region.h"
#include "web/page/session.h"

namespace pages {
namespace {

constexpr const char* kMismatch = "Passwort und Kontrolle stimmen nicht \u00fcberein.";
constexpr const char* kNotLoggedIn =
    "Sie sind nicht mehr angemeldet. Die Daten wurden nicht gespeichert.";
constexpr const char* kReaderNotFound = "Ihr Leserkonto wurde nicht gefunden.";
constexpr const char* kNoNewPassword =
    "Bitte geben Sie ein neues Passwort ein: Name, Vorname und User-Name werden nur "
    "zusammen mit einem neuen Passwort gespeichert.";

constexpr const char* kNameTaken =
    "Dieser User-Name ist bereits vergeben. Bitte w\u00e4hlen Sie einen anderen.";

// Only the columns the page edits. Everything else in the row stays as the
// database holds it when the reader saves: the counter may have changed the
// address or the e-mail since the page was opened. The row is written only
// while no other reader has the user name as the login compares names
// (upper-cased, trailing blanks ignored); a blank name is no login name and
// may be shared.
constexpr const char* kWriteEdits =
    "UPDATE Readers SET\n"
    "  LASTNAME = ?,\n"
    "  FIRSTNAME = ?,\n"
    "  USERNAME = ?,\n"
    "  PASSWORD = ?\n"
    "WHERE\n"
    "  Readers.ID = ?\n"
    "  AND NOT EXISTS (SELECT 1 FROM Readers other WHERE other.ID <> Readers.ID\n"
    "    AND other.USERNAME <> '' AND upper(other.USERNAME) = cast(? as varchar(8191)))";

// The table has no unique index on user names, and two readers saving the
// same new name at once would each find it free. So every save first locks
// one row that every save locks, the reader row with the lowest id: saves
// queue behind each other, from any session and any program instance, and
// each one's check sees the name the one before it committed. The lock is
// held only for the save's one transaction.
constexpr const char* kFirstReader = "select min(id) from readers";
constexpr const char* kLockReader = "select id from readers where id=? with lock";
constexpr const char* kReaderExists = "select count(*) from readers where id=?";
// Each further attempt follows a concurrent save that got through first.
constexpr int kAttempts = 20;

web::Region* addRegion(web::Container& parent, const char* name, web::Align align, int size) {
    auto* region = parent.add<web::Region>(name);
    region->setAlign(align);
    if (align == web::Align::Left)
        region->setWidth(size);
    else
        region->setHeight(size);
    region->setColor("gainsboro");
    region->setBorder(1, web::color::MenuText);
    return region;
}

}  // namespace

TfrmUserdata::TfrmUserdata(web::Session& session) : web::Form(session) {
    createControls();
    auto& user = server::sessionOf(session);
    qryUserData.setConnection(&user.ZConnection1);
    qryUserData.sql().setText(std::string(data::kReaderSelect));
    data::setReaderUpdate(UpdateUserData);
    qryUserData.setUpdateObject(&UpdateUserData);

    onCreate(this, &TfrmUserdata::IWAppFormCreate);
    onShow(this, &TfrmUserdata::IWAppFormShow);
}

void TfrmUserdata::createControls() {
    using web::Align;
    setTitle("Tamrix WEB-OPAC - meine Daten");
    setHeading("Meine Daten");
    setDesignSize(490, 377);

    LogoBand band = addLogoBand(*this);
    IWRegion1 = band.IWRegion1;
    IWRegion1->setBorder(1, web::color::MenuText);
    IWRegion6 = band.IWRegion6;
    IWImage1 = band.IWImage1;

    IWRegion3 = addRegion(*this, "IWRegion3", Align::Client, 200);
    edName = addEntry("IWLabel1", "Name", 36, 16, "edName", "LASTNAME");
    edVorname = addEntry("lblVorname", "Vorname", 57, 43, "edVorname", "FIRSTNAME");
    edUsername = addEntry("lblUsername", "User-Name", 70, 70, "edUsername", "USERNAME");
    edPasswort = addEntry("lblPasswort", "Passwort", 57, 97, "edPasswort", "PASSWORD");
    edPasswort->setPassword(true);
    edPasswort->onAsyncChange(this, &TfrmUserdata::edPasswortAsyncChange);

    auto* IWLabel2 = IWRegion3->add<web::Label>("IWLabel2", "Passwort-Kontrolle");
    IWLabel2->setBounds(24, 127, 117, 16);
    edPWKontrolle = IWRegion3->add<web::PasswordEdit>("edPWKontrolle");
    edPWKontrolle->setBounds(160, 124, 162, 21);
    IWLabel2->setFocusControl(edPWKontrolle);

    btnSave = IWRegion3->add<web::Button>("btnSave", "Speichern");
    btnSave->setBounds(162, 160, 75, 25);
    btnSave->onClick(this, &TfrmUserdata::btnSaveClick);
    btnLogout = IWRegion3->add<web::Button>("btnLogout", "Abmelden");
    btnLogout->setBounds(248, 160, 75, 25);
    btnLogout->onClick(this, &TfrmUserdata::btnLogoutClick);

    IWDBImage1 = IWRegion3->add<web::DataPicture>("IWDBImage1");
    IWDBImage1->setBounds(344, 16, 113, 129);
    IWDBImage1->setAltText("Leserbild");
    // On narrow screens the picture stands above the entries.
    IWDBImage1->setNarrowOrder(-1);
    IWDBImage1->setNarrowHeight(129);
    IWDBImage1->bind(DSUserData, "PICTURE");

    // The way back comes last in reading order; its band stays at the
    // bottom of the placed layout.
    IWRegion2 = addRegion(*this, "IWRegion2", Align::Bottom, 32);
    IWButton1 = IWRegion2->add<web::Button>("IWButton1", "zur\u00fcck");
    IWButton1->setBounds(205, 6, 75, 25);
    IWButton1->onClick(this, &TfrmUserdata::IWButton1Click);
}

// A label and the entry of a column beside it, the label 3 pixels lower.
web::DataEdit* TfrmUserdata::addEntry(const char* label, const char* caption, int labelWidth,
                                      int top, const char* name, const char* column) {
    auto* shownLabel = IWRegion3->add<web::Label>(label, caption);
    shownLabel->setBounds(24, top + 3, labelWidth, 16);
    auto* entry = IWRegion3->add<web::DataEdit>(name);
    entry->setBounds(160, top, 162, 21);
    entry->bind(DSUserData, column);
    shownLabel->setFocusControl(entry);
    return entry;
}

void TfrmUserdata::IWAppFormCreate() {
    server::TIWUserSession& user = server::sessionOf(session());
    readerId_ = user.UserID;
    qryUserData.close();
    qryUserData.paramByName("ReaderID").setAsInteger(readerId_);
    qryUserData.prepare();
    qryUserData.open();

    // A reader whose row is gone gets no new one: the page says so and
    // offers nothing to save.
    readerFound_ = readerId_ > 0 && !qryUserData.isEmpty();
    if (readerFound_) {
        qryUserData.edit();
        storedPassword_ = qryUserData.fieldByName("PASSWORD").value();
    } else {
        for (web::Control* entry : std::initializer_list<web::Control*>{
                 edName, edVorname, edUsername, edPasswort, edPWKontrolle, btnSave})
            entry->setEnabled(false);
        session().showMessage(kReaderNotFound);
    }

    loadLogo(*IWImage1);
}

void TfrmUserdata::IWAppFormShow() {
    server::sessionOf(session()).PWChange = false;
}

void TfrmUserdata::edPasswortAsyncChange() {
    server::sessionOf(session()).PWChange = true;
}

void TfrmUserdata::btnSaveClick() {
    server::TIWUserSession& user = server::sessionOf(session());
    if (user.PWChange) {
        if (!readerFound_) {
            session().showMessage(kReaderNotFound);
            return;
        }
        // Only the reader whose record this is may write it.
        if (user.UserID <= 0 || user.UserID != readerId_) {
            restoreStoredPassword();
            session().showMessage(kNotLoggedIn);
            return;
        }
        std::string password = typedPassword();
        if (password != edPWKontrolle->text()) {
            restoreStoredPassword();
            session().showMessage(kMismatch);
            return;
        }
        // An empty password field sets no password, and the names go only
        // with one: the reader hears so and keeps the page and its edits.
        if (password.empty()) {
            session().showMessage(kNoNewPassword);
            return;
        }
        switch (writeRecord(password)) {
            case Written::Done:
                break;
            case Written::NameTaken:
                // The page keeps every entry: the reader picks another name.
                session().showMessage(kNameTaken);
                return;
            case Written::ReaderGone:
                readerFound_ = false;
                session().showMessage(kReaderNotFound);
                return;
        }
        user.PWChange = false;
    }
    release();
}

std::string TfrmUserdata::typedPassword() {
    db::Field field = qryUserData.fieldByName("PASSWORD");
    return field.value() == storedPassword_ ? std::string() : field.asString();
}

void TfrmUserdata::restoreStoredPassword() {
    qryUserData.fieldByName("PASSWORD").setValue(storedPassword_);
}

TfrmUserdata::Written TfrmUserdata::writeRecord(const std::string& password) {
    auto edited = [this](const char* column) { return qryUserData.fieldByName(column).value(); };
    db::Value userName = edited("USERNAME");
    std::string nameUpper = db::isNull(userName)
                                ? std::string()
                                : common::upperCase(qryUserData.fieldByName("USERNAME").asString());
    std::vector<db::Value> values = {edited("LASTNAME"),       edited("FIRSTNAME"),     userName,
                                     common::MD5Hex(password), std::int64_t{readerId_}, nameUpper};
    try {
        for (int attempt = 1;; ++attempt) {
            try {
                Written written = writeOnce(values);
                if (written == Written::Done) shownRowsWritten();
                return written;
            } catch (const db::FirebirdError& error) {
                if (!db::WriteTransaction::isConflict(error) || attempt == kAttempts) throw;
            }
        }
    } catch (...) {
        // The record stays in edit state; the password must be typed again.
        restoreStoredPassword();
        throw;
    }
}

TfrmUserdata::Written TfrmUserdata::writeOnce(const std::vector<db::Value>& values) {
    db::WriteTransaction step(*qryUserData.connection());
    if (std::optional<std::int64_t> first = step.selectInteger(kFirstReader))
        step.selectInteger(kLockReader, {*first});
    if (step.execute(kWriteEdits, values) == 0)
        return step.selectInteger(kReaderExists, {std::int64_t{readerId_}}).value_or(0) > 0
                   ? Written::NameTaken
                   : Written::ReaderGone;
    step.commit();
    return Written::Done;
}

void TfrmUserdata::btnLogoutClick() {
    server::sessionOf(session()).UserID = 0;
}

void TfrmUserdata::IWButton1Click() {
    release();
}

}  // namespace pages
