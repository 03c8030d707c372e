/*
 * Runs PosixDirectory and a default TADSI against the real accounts of the machine the tests run
 * on, comparing with getpwuid and gethostname. It checks the process account and its domain, which
 * paths findUser accepts, that nobody counts as disabled and is refused by Authenticate, and that
 * binding with a wrong password fails.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>

#include "common/adsi.h"
#include "common/directory_backend_posix.h"

// The local user and group databases as they stand on this machine: every
// Debian system has root and nobody.
namespace {

std::string hostName() {
    // One byte more than the longest host name, zero-filled, and only size minus one passed, so
    // the text stays terminated even if gethostname truncates.
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string effectiveUser() {
    passwd* entry = getpwuid(geteuid());
    // Empty when the effective user id has no entry in the user database.
    return entry ? entry->pw_name : "";
}

TEST(PosixDirectoryTest, ProcessAccountIsTheEffectiveUserOnThisHost) {
    common::PosixDirectory directory;
    EXPECT_EQ(directory.processAccountName(), effectiveUser());
    EXPECT_EQ(directory.accountDomain("root"), hostName());
    EXPECT_EQ(directory.accountDomain("no-such-account-here"), "");

    common::TADSI adsi;
    EXPECT_EQ(adsi.CurrentUserName(), effectiveUser());
    EXPECT_EQ(adsi.CurrentDomain(), hostName());
}

TEST(PosixDirectoryTest, FindsAccountsOfThisHostOnly) {
    common::PosixDirectory directory;
    auto root = directory.findUser("WinNT://" + hostName() + "/root", nullptr);
    ASSERT_TRUE(root);
    ASSERT_FALSE(root->groups.empty());
    EXPECT_EQ(root->groups.front(), "root");  // the primary group first
    EXPECT_FALSE(root->disabled);
    EXPECT_TRUE(root->passwordExpired.has_value());

    // An empty host in the path still means this host; other hosts, other schemes, an empty
    // account name, an unknown account and a bare name all fail.
    EXPECT_TRUE(directory.findUser("WinNT:///root", nullptr));
    for (const std::string& path :
         std::vector<std::string>{"WinNT://other-host.example/root", "WinNT://" + hostName() + "/",
                                  "WinNT://" + hostName() + "/no-such-account-here",
                                  "LDAP://" + hostName() + "/root", "root"}) {
        EXPECT_FALSE(directory.findUser(path, nullptr)) << path;
    }
}

TEST(PosixDirectoryTest, AccountWithoutLoginShellIsDisabled) {
    common::PosixDirectory directory;
    auto nobody = directory.findUser("WinNT://" + hostName() + "/nobody", nullptr);
    ASSERT_TRUE(nobody);
    EXPECT_TRUE(nobody->disabled);
    EXPECT_TRUE(nobody->userFlags & common::kUserFlagAccountDisabled);

    common::TADSI adsi;
    EXPECT_FALSE(adsi.Authenticate(hostName(), "nobody", ""));
}

TEST(PosixDirectoryTest, BindingWithAWrongPasswordIsRefused) {
    common::PosixDirectory directory;
    const std::string path = "WinNT://" + hostName() + "/root";
    // A wrong password is refused whether the bind name is a known account, an unknown one or one
    // qualified with another host.
    for (const char* name : {"root", "no-such-account-here", "other-host\\root"}) {
        common::DirectoryCredentials binding{name, "certainly not the password"};
        EXPECT_FALSE(directory.findUser(path, &binding)) << name;
    }

    common::TADSI adsi;
    adsi.setLoginUserName("root");
    adsi.setLoginPassword("certainly not the password");
    common::TADSIUserInfo info;
    EXPECT_FALSE(adsi.GetUser(hostName(), "root", info));
}

}  // namespace
