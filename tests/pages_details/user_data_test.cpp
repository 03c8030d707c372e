// The reader data page on a real catalogue: what it shows, and when and
// what it writes back to the reader's row.
#include <gtest/gtest.h>

#include "common/md5_hex.h"
#include "pages/user_data.h"
#include "tests/pages_details/page_fixture.h"
#include "tests/pages_details/page_html.h"

namespace pagetest {
namespace {

using webtest::Fields;

// Digest of reader 1's stored password as the test catalogue holds it; tests compare against it to
// show that the password was left alone.
const std::string kAnnaDigest = common::MD5Hex("anna123");
const std::string kMismatch = "Passwort und Kontrolle stimmen nicht überein.";

class UserData : public PageFixture {
  protected:
    // Each test starts on the data page of reader 1.
    void SetUp() override { openUserdata(1); }

    const std::string& html() const { return browser.html(); }
    bool onUserPage() { return currentPageAs<pages::TfrmUserdata>() != nullptr; }
    // The first change of the password field, as the page's script sends it.
    void changePassword() {
        Fields fields = browser.tokens();
        // _ev names the field whose change is reported; this request with its 204 answer is what
        // the tests send before PWChange is true.
        fields.emplace_back("_ev", "edPasswort");
        EXPECT_EQ(browser.post(fields, "/async").status, 204);
    }
    void save(Fields values) { browser.click("btnSave", "", std::move(values)); }
    // Reads one column of a readers row as text; id defaults to reader 1, the one the page shows.
    std::string stored(const std::string& column, int id = 1) {
        return readText("select " + column + " from readers where id=" + std::to_string(id));
    }
};

TEST_F(UserData, ShowsTheReadersRecordButNeverItsPasswordDigest) {
    EXPECT_NE(elementTag(html(), "edName").find("value=\"Schäfer\""), std::string::npos);
    EXPECT_NE(elementTag(html(), "edVorname").find("value=\"Anna\""), std::string::npos);
    EXPECT_NE(elementTag(html(), "edUsername").find("value=\"anna\""), std::string::npos);
    EXPECT_NE(elementTag(html(), "edPasswort").find("type=\"password\""), std::string::npos);
    // The password fields carry no value attribute, and the stored digest appears nowhere in the
    // page.
    EXPECT_EQ(elementTag(html(), "edPasswort").find("value="), std::string::npos);
    EXPECT_NE(elementTag(html(), "edPWKontrolle").find("type=\"password\""), std::string::npos);
    EXPECT_EQ(html().find(kAnnaDigest), std::string::npos);
    EXPECT_NE(elementTag(html(), "IWDBImage1").find("src=\"/img/"), std::string::npos);
    EXPECT_NE(elementTag(html(), "IWImage1").find("src=\"/img/"), std::string::npos);
    // PWChange stays false until the password field reports a change, and a save without it writes
    // nothing.
    EXPECT_FALSE(userSession().PWChange);
}

TEST_F(UserData, ANewPasswordTypedTwiceIsStoredAsItsDigest) {
    changePassword();
    EXPECT_TRUE(userSession().PWChange);
    save({{"edPasswort", "neu-Geheim1"}, {"edPWKontrolle", "neu-Geheim1"}});
    EXPECT_EQ(stored("PASSWORD"), common::MD5Hex("neu-Geheim1"));
    EXPECT_FALSE(userSession().PWChange);
    EXPECT_FALSE(onUserPage());
    // The whole row went back unchanged apart from the password.
    EXPECT_EQ(stored("LASTNAME"), "Schäfer");
    EXPECT_EQ(stored("CITY"), "Düsseldorf");
    // B_MAXTITLES still holds 5, and PICTURE is checked on the next line for staying non-null.
    EXPECT_EQ(readRow("select B_MAXTITLES, PICTURE from readers where id=1")[0],
              db::Value{std::int64_t{5}});
    EXPECT_FALSE(db::isNull(readRow("select PICTURE from readers where id=1")[0]));
    EXPECT_EQ(stored("PASSWORD", 2), common::MD5Hex("bernd123")) << "no other reader changes";
}

TEST_F(UserData, NonAsciiLettersOfAPasswordAreStoredAsQuestionMarks) {
    changePassword();
    save({{"edPasswort", "grüße"}, {"edPWKontrolle", "grüße"}});
    EXPECT_EQ(stored("PASSWORD"), common::MD5Hex("gr??e"));
}

TEST_F(UserData, NamesAreWrittenOnlyTogetherWithANewPassword) {
    Fields names = {{"edName", "Schäfer-Groß"}, {"edVorname", ""}, {"edUsername", "anna.s"}};
    // Without the password change event first, the save closes the page but leaves every name as
    // it was stored.
    save(names);
    EXPECT_FALSE(onUserPage()) << "Speichern closes the page";
    EXPECT_EQ(stored("LASTNAME"), "Schäfer");
    EXPECT_EQ(stored("FIRSTNAME"), "Anna");
    EXPECT_EQ(stored("PASSWORD"), kAnnaDigest);

    openUserdata(1);
    // A freshly opened page needs its own change event; the same names plus a matching password
    // pair are then written.
    changePassword();
    names.push_back({"edPasswort", "x1"});
    names.push_back({"edPWKontrolle", "x1"});
    save(names);
    EXPECT_EQ(stored("LASTNAME"), "Schäfer-Groß");
    EXPECT_TRUE(db::isNull(readRow("select FIRSTNAME from readers where id=1")[0]))
        << "an emptied entry sets null";
    EXPECT_EQ(stored("USERNAME"), "anna.s");
    EXPECT_EQ(stored("PASSWORD"), common::MD5Hex("x1"));
}

TEST_F(UserData, TypingOnlyTheCheckWritesNothing) {
    // No change event was sent, so a check field alone counts as no password change.
    save({{"edPWKontrolle", "neu"}});
    EXPECT_FALSE(onUserPage());
    EXPECT_EQ(stored("PASSWORD"), kAnnaDigest);
}

TEST_F(UserData, APasswordTypedAndClearedAgainSavesNothingAndSaysSo) {
    changePassword();
    // The change event was sent but both fields are empty: nothing is written, and the page
    // explains that names need a new password.
    save({{"edName", "Schäfer-Groß"}, {"edPasswort", ""}, {"edPWKontrolle", ""}});
    EXPECT_EQ(stored("PASSWORD"), kAnnaDigest);
    EXPECT_EQ(stored("LASTNAME"), "Schäfer");
    EXPECT_TRUE(onUserPage()) << "the page and its edits stay";
    EXPECT_NE(html().find("Bitte geben Sie ein neues Passwort ein: Name, Vorname und User-Name "
                          "werden nur zusammen mit einem neuen Passwort gespeichert."),
              std::string::npos);
    EXPECT_NE(elementTag(html(), "edName").find("value=\"Schäfer-Groß\""), std::string::npos);

    // PWChange survived the refused save, so this pair is written at once, together with the name
    // edited before.
    save({{"edPasswort", "neu"}, {"edPWKontrolle", "neu"}});
    EXPECT_FALSE(onUserPage());
    EXPECT_EQ(stored("LASTNAME"), "Schäfer-Groß");
    EXPECT_EQ(stored("PASSWORD"), common::MD5Hex("neu"));
}

TEST_F(UserData, ASaveKeepsWhatAnotherProgramChangedWhileThePageWasOpen) {
    // The counter's program, on a connection of its own, while the page is open.
    catalogue.executeAsOwner(
        "UPDATE readers SET EMAIL = 'anna@example.org', PHONE = '0211 4711', CITY = NULL, "
        "FIRSTNAME = 'Anne' WHERE id = 1");
    // Columns the page does not edit keep the other connection's values; the name fields are
    // written from the page, so Anne is overwritten by Anna.
    changePassword();
    save({{"edName", "Schäfer-Groß"}, {"edPasswort", "neu"}, {"edPWKontrolle", "neu"}});
    EXPECT_FALSE(onUserPage());
    EXPECT_EQ(stored("LASTNAME"), "Schäfer-Groß");
    EXPECT_EQ(stored("PASSWORD"), common::MD5Hex("neu"));
    EXPECT_EQ(stored("EMAIL"), "anna@example.org");
    EXPECT_EQ(stored("PHONE"), "0211 4711");
    EXPECT_TRUE(db::isNull(readRow("select CITY from readers where id=1")[0]));
    // The page's own entries are written as the page shows them.
    EXPECT_EQ(stored("FIRSTNAME"), "Anna");
    EXPECT_FALSE(db::isNull(readRow("select PICTURE from readers where id=1")[0]));
}

TEST_F(UserData, AMismatchSavesNothingAndKeepsThePageOpen) {
    changePassword();
    // The check differs only in letter case, so the pair counts as a mismatch.
    save({{"edName", "Neu"}, {"edPasswort", "eins"}, {"edPWKontrolle", "Eins"}});
    EXPECT_TRUE(onUserPage());
    EXPECT_NE(html().find(kMismatch), std::string::npos);
    EXPECT_TRUE(userSession().PWChange);
    EXPECT_EQ(stored("PASSWORD"), kAnnaDigest);
    EXPECT_EQ(stored("LASTNAME"), "Schäfer");
    EXPECT_EQ(html().find("eins"), std::string::npos) << "a typed password is never sent back";
    EXPECT_NE(elementTag(html(), "edName").find("value=\"Neu\""), std::string::npos);

    // The check alone does not repeat the password that was refused.
    save({{"edPWKontrolle", "eins"}});
    EXPECT_TRUE(onUserPage());
    EXPECT_EQ(stored("PASSWORD"), kAnnaDigest);

    // After the check alone was refused, a matching pair saves the password and the name Neu kept
    // from the first attempt.
    save({{"edPasswort", "zwei"}, {"edPWKontrolle", "zwei"}});
    EXPECT_FALSE(onUserPage());
    EXPECT_EQ(stored("PASSWORD"), common::MD5Hex("zwei"));
    EXPECT_EQ(stored("LASTNAME"), "Neu");
}

TEST_F(UserData, AfterLoggingOutNothingIsWritten) {
    // Logging out sets UserID to 0 but leaves the user page showing, without the tx-queue marker.
    browser.click("btnLogout");
    EXPECT_EQ(userSession().UserID, 0);
    EXPECT_TRUE(onUserPage());
    EXPECT_EQ(html().find("tx-queue"), std::string::npos);

    changePassword();
    save({{"edPasswort", "neu"}, {"edPWKontrolle", "neu"}});
    EXPECT_NE(html().find("Sie sind nicht mehr angemeldet. Die Daten wurden nicht gespeichert."),
              std::string::npos);
    EXPECT_EQ(stored("PASSWORD"), kAnnaDigest);

    browser.click("IWButton1");
    EXPECT_FALSE(onUserPage());
}

TEST_F(UserData, ADatabaseErrorKeepsThePageAndTheChange) {
    changePassword();
    // A 31-character last name is a value the database refuses, so the write fails.
    save({{"edName", std::string(31, 'x')}, {"edPasswort", "neu"}, {"edPWKontrolle", "neu"}});
    EXPECT_TRUE(onUserPage());
    EXPECT_TRUE(userSession().PWChange);
    EXPECT_NE(html().find("data-kind=\"box\""), std::string::npos);
    EXPECT_EQ(stored("PASSWORD"), kAnnaDigest);

    // PWChange was kept, so the corrected save succeeds without a new change event.
    save({{"edName", "Schäfer"}, {"edPasswort", "neu"}, {"edPWKontrolle", "neu"}});
    EXPECT_FALSE(onUserPage());
    EXPECT_EQ(stored("PASSWORD"), common::MD5Hex("neu"));
}

TEST_F(UserData, AReaderWhoseRowIsGoneGetsNoNewRow) {
    browser.click("IWButton1");
    // 99 names no row and 0 is no reader; each opens the page with Save disabled, and a save tried
    // anyway must not insert a row.
    for (int reader : {99, 0}) {
        SCOPED_TRACE(reader);
        openUserdata(reader);
        EXPECT_NE(html().find("Ihr Leserkonto wurde nicht gefunden."), std::string::npos);
        EXPECT_NE(elementTag(html(), "btnSave").find("disabled"), std::string::npos);
        changePassword();
        save({{"edPasswort", "neu"}, {"edPWKontrolle", "neu"}});
        browser.click("IWButton1");
    }
    // The test catalogue holds two readers, so a count of two shows nothing was inserted.
    EXPECT_EQ(readRow("select count(*) from readers")[0], db::Value{std::int64_t{2}});
}

TEST_F(UserData, ARowDeletedWhileThePageIsOpenIsNotAddedBack) {
    // The row is deleted after the page loaded it; the save then reports the account as missing
    // instead of writing the row back.
    catalogue.executeAsOwner("DELETE FROM readers WHERE id=1");
    changePassword();
    save({{"edPasswort", "neu"}, {"edPWKontrolle", "neu"}});
    EXPECT_NE(html().find("Ihr Leserkonto wurde nicht gefunden."), std::string::npos);
    EXPECT_EQ(readRow("select count(*) from readers")[0], db::Value{std::int64_t{1}});
}

}  // namespace
}  // namespace pagetest
