/*
 * Checks that the controller's newSession builds a server::TIWUserSession bound to the given
 * web::Session, with empty or zero start values. It must log a Create line and a Ready line, and
 * the user session must point back to its controller.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/server_controller.h"
#include "server/user_session.h"
#include "tests/support/log_files.h"
#include "web/page/session.h"

namespace {

namespace fs = std::filesystem;
using testsupport::debugLogTexts;

TEST(NewSession, CreatesTheUserSessionWithStartValuesBetweenTwoLogLines) {
    testsupport::TempFolder root;
    fs::create_directory(root / "data");
    testsupport::writeFile(root / "data" / "Tamrix_WEB_settings.ini", "");
    // The settings file is empty and no error callback is given.
    server::TIWServerController controller({root / "data", root / "program"}, nullptr);

    web::Session session("0123456789abcdef0123456789abcdef");
    std::unique_ptr<web::UserSessionBase> created = controller.newSession(session);
    auto* userSession = dynamic_cast<server::TIWUserSession*>(created.get());
    ASSERT_NE(userSession, nullptr);
    EXPECT_EQ(&userSession->session(), &session);
    EXPECT_EQ(userSession->BuchFilter, "");
    EXPECT_EQ(userSession->Sortierfeld, "");
    EXPECT_EQ(userSession->Sortierfolge, "");
    EXPECT_EQ(userSession->UserID, 0);
    EXPECT_EQ(userSession->UserName, "");
    EXPECT_EQ(userSession->BookID, 0);
    EXPECT_FALSE(userSession->PWChange);

    std::vector<std::string> texts = debugLogTexts(root / "data" / "Tamrix_SQL_WEB_log.txt");
    // The first three lines come from starting the controller; the last two bracket the session's
    // creation.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[3], "Create IWServerControllerBaseNewSession");
    EXPECT_EQ(texts[4], "Ready IWServerControllerBaseNewSession");

    // The user session reaches the controller that made it; a session the
    // framework has not given it to has none to reach.
    EXPECT_EQ(&userSession->controller(), &controller);
    // The created user session was never handed to the framework, so session has none attached and
    // sessionOf throws.
    EXPECT_THROW(server::sessionOf(session), std::logic_error);
}

}  // namespace
