/*
 * Checks that renewing an id within a request moves the session to a fresh 32-character id and
 * makes the old one unknown.
 */
#include <gtest/gtest.h>

#include "tests/web/app_fixture.h"

namespace webtest {
namespace {

using SessionRenewId = AppFixture;

TEST_F(SessionRenewId, OnlyTheNewIdFindsTheSessionAfterwards) {
    browser.get("/");
    std::string oldId = browser.sessionId();
    std::shared_ptr<web::Session> session = sessionOf(browser);
    std::string newId;
    {
        web::RequestScope scope(*session);
        newId = registry.renewId(*session);
    }
    EXPECT_NE(newId, oldId);
    EXPECT_EQ(newId.size(), 32u);
    auto now = web::SessionRegistry::Clock::now();
    EXPECT_EQ(registry.find(oldId, now), nullptr);
    EXPECT_EQ(registry.find(newId, now), session);
    EXPECT_EQ(registry.size(), 1u);
    // The log id follows the new id's first 8 characters.
    EXPECT_EQ(session->logId(), newId.substr(0, 8));
}

}  // namespace
}  // namespace webtest
