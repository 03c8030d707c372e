// The reader login: the statement choice, exactly one row, the server
// account's passwordless login from the server machine only, the fields
// and the login box afterwards, and a new session id.
#include "common/adsi.h"
#include "common/md5_hex.h"
#include "tests/pages/page_fixture.h"
#include "web/controls/button.h"
#include "web/controls/edit.h"
#include "web/controls/label.h"
#include "web/controls/link.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Success shows a notification, and refusal shows a message box.
const ShownMessage kWelcome{"note", "Sie wurden erfolgreich angemeldet"};
const ShownMessage kRefused{"box", "Ungültiger Benutzername oder falsches Passwort"};

class ReaderLogin : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // The server account is whatever TADSI reports as the current user name; reader 3 is
        // stored under it, so it must not be empty.
        account = common::TADSI().CurrentUserName();
        ASSERT_FALSE(account.empty());
        // Inserts through the owner connection and stores MD5Hex of the password; a null first
        // name is stored as an empty db::Value, not as text.
        auto reader = [this](int id, const char* first, const char* last, std::string name,
                             std::string password) {
            app->catalogue.executeAsOwner(
                "INSERT INTO readers (ID, FIRSTNAME, LASTNAME, USERNAME, PASSWORD) VALUES (?, ?, "
                "?, ?, ?)",
                {std::int64_t{id}, first ? db::Value{std::string(first)} : db::Value{},
                 std::string(last), std::move(name), common::MD5Hex(password)});
        };
        reader(3, nullptr, "Konto", account, "irgendwas");  // the server account, no first name
        reader(4, "Jörg", "Müller", "müller", "Grüße");
        reader(5, "Maureen", "O'Hara", "o'hara", "x");
        reader(6, "Ohne", "Namen", "", "");         // an empty user name and password
        reader(7, "Leer", "Passwort", "leer", "");  // a password that is the empty text
        // A second visitor from a non-local address, for which the passwordless server login must
        // not apply.
        remote = app->newBrowser("192.0.2.10");
        ASSERT_EQ(remote->get("/").status, 200);
    }

    // Logs in through the page and returns the messages of the answer.
    std::vector<ShownMessage> login(webtest::InProcessBrowser& b, const std::string& name,
                                    const std::string& password) {
        // Both fields are posted with the same click as btnLogin.
        b.click("btnLogin", "", {{"edName", name}, {"edPasswort", password}});
        return shownMessages(b.html());
    }

    std::string account;
    std::unique_ptr<webtest::InProcessBrowser> remote;
};

TEST_F(ReaderLogin, StatementChoiceAndResult) {
    struct Case {
        bool local;
        std::string name, password;
        int userId;  // 0: refused
        const char* why;
    };
    const Case cases[] = {
        {true, "", "", 3, "both empty at the server: its account's reader"},
        {false, "", "", 0, "both empty elsewhere: the account name counts as empty"},
        {true, "anna", "", 3, "a name without password at the server: the account instead"},
        {false, "anna", "", 0, "a name without password elsewhere: the empty password's digest"},
        {false, "LEER", "", 7, "which a reader may have"},
        {false, "ANNA", "anna123", 1, "names compare in upper case"},
        {true, "Anna", "falsch", 0, "a wrong password"},
        {false, "müller", "Gräße", 4, "letters beyond ASCII count as '?' in the digest"},
        {false, "MÜLLER", "Gr??e", 4, "so either spelling matches"},
        {false, "o'hara", "x", 5, "an apostrophe in the name"},
        {false, std::string(300, 'n'), "x", 0, "longer than any user name"},
    };
    for (const Case& c : cases) {
        webtest::InProcessBrowser& b = c.local ? *browser : *remote;
        // The mark is taken before the click, so logSince holds just this login's four lines.
        size_t mark = app->logMark();
        std::vector<ShownMessage> shown = login(b, c.name, c.password);
        server::TIWUserSession& u = app->user(b);
        pages::TfrmBuchliste& p = app->page(b);
        EXPECT_EQ(u.UserID, c.userId) << c.why;
        EXPECT_EQ(shown, std::vector<ShownMessage>{c.userId ? kWelcome : kRefused}) << c.why;
        // The log shows the account name only for local requests; remotely it is empty.
        std::string accountSeen = c.local ? account : "";
        // Each line is matched verbatim, including "Logi fails".
        EXPECT_THAT(app->logSince(mark),
                    ElementsAre("btnLoginClick",
                                "ADSI_UserName= " + accountSeen + "    edName.Text= " + c.name,
                                c.userId ? "Login OK" : "Logi fails", "IWAppFormRender"))
            << c.why;
        // The fields are emptied on success only.
        EXPECT_EQ(p.edName->text(), c.userId ? "" : c.name) << c.why;
        EXPECT_EQ(p.edPasswort->text(), c.userId ? "" : c.password) << c.why;
        // On success the label shows the user's display name; otherwise it shows "nicht
        // angemeldet".
        EXPECT_EQ(p.lblUser->caption(), c.userId ? u.UserName : "nicht angemeldet") << c.why;
    }
    // No password typed in any case may appear in any debug log text.
    for (const std::string& text : app->debugLog()) {
        EXPECT_THAT(text, ::testing::Not(HasSubstr("anna123")));
        EXPECT_THAT(text, ::testing::Not(HasSubstr("Gräße")));
    }
}

TEST_F(ReaderLogin, DisplayNameAndLoginBox) {
    login(*remote, "bernd", "bernd123");
    // The display name is the first and last name joined by one blank.
    EXPECT_EQ(app->user(*remote).UserName, "Bernd Groß");
    login(*browser, "", "");
    EXPECT_EQ(user().UserName, " Konto");  // no first name: a leading blank
    EXPECT_EQ(page().lblUser->caption(), " Konto");
    // After a login, these five controls are all enabled.
    for (web::Control* control : std::initializer_list<web::Control*>{
             page().btnMyLoans, page().btnMyReserved, page().btnReserve, page().btnDelReserve,
             page().IWLink1})
        EXPECT_TRUE(control->enabled()) << control->name();
}

TEST_F(ReaderLogin, FailedLoginLogsTheReaderOutAndKeepsTheOldName) {
    login(*browser, "anna", "anna123");
    ASSERT_EQ(user().UserID, 1);
    EXPECT_TRUE(page().btnReserve->enabled());
    // A refused attempt on a logged-in session sets UserID back to 0 but leaves UserName as it
    // was.
    EXPECT_EQ(login(*browser, "anna", "falsch"), std::vector<ShownMessage>{kRefused});
    EXPECT_EQ(user().UserID, 0);
    EXPECT_EQ(user().UserName, "Anna Schäfer");
    EXPECT_EQ(page().lblUser->caption(), "nicht angemeldet");
    for (web::Control* control : std::initializer_list<web::Control*>{
             page().btnMyLoans, page().btnMyReserved, page().btnReserve, page().btnDelReserve,
             page().IWLink1})
        EXPECT_FALSE(control->enabled()) << control->name();
}

TEST_F(ReaderLogin, SuccessGivesTheSessionANewIdAndTheOldOneStopsWorking) {
    std::string before = browser->sessionId();
    login(*browser, "anna", "anna123");
    std::string after = browser->sessionId();
    EXPECT_NE(after, before);
    EXPECT_EQ(user().UserID, 1);

    // The old id finds no session any more: it gets a new one.
    web::HttpRequest request;
    request.method = "GET";
    request.target = "/";
    request.host = "localhost";
    request.peerAddress = "127.0.0.1";
    request.cookie = "sid=" + before;
    web::HttpResponse response = app->app->handle(request);
    const std::string* cookie = response.header("Set-Cookie");
    ASSERT_NE(cookie, nullptr);
    // The Set-Cookie names neither the old id nor the current one, so the old id started a fresh
    // session.
    EXPECT_EQ(cookie->find("sid=" + before), std::string::npos);
    EXPECT_EQ(cookie->find("sid=" + after), std::string::npos);

    // A failed login on a session with a new id leaves that id unchanged.
    login(*browser, "anna", "falsch");
    EXPECT_EQ(browser->sessionId(), after) << "a failed login keeps the id";
}

}  // namespace
}  // namespace pagetest
