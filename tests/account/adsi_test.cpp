/*
 * Tests TADSI against FakeDirectory, which hands out accounts stored by WinNT path and records
 * each path asked for and the credentials bound with it. The fixture stores the same staff account
 * under erika and under the process account tamrix, so look-ups for either succeed and any other
 * name fails. The tests cover creation, how GetUser fills TADSIUserInfo on success and on each
 * kind of failure, how bind credentials pass through, Authenticate's group rule, the stored result
 * of the last getGroups, and IsInGroupList's matching.
 */
#include "common/adsi.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using common::DirectoryAccount;
using common::DirectoryCredentials;

// A directory whose accounts the test writes; it records what it was asked.
class FakeDirectory : public common::DirectoryBackend {
  public:
    // Returned as the process account name and, whatever account is asked about, as its domain;
    // one test empties domain to make it unknown.
    std::string processAccount = "tamrix";
    std::string domain = "LIBHOST";
    std::map<std::string, DirectoryAccount> accounts;  // by path
    bool failing = false;

    // Filled by every findUser call, even one that then throws, so tests can see whether and how
    // the directory was asked.
    std::vector<std::string> paths;
    std::vector<std::optional<DirectoryCredentials>> bindings;

    std::string processAccountName() override { return processAccount; }
    std::string accountDomain(std::string_view) override { return domain; }

    std::optional<DirectoryAccount> findUser(std::string_view path,
                                             const DirectoryCredentials* binding) override {
        paths.emplace_back(path);
        // Copies the binding, so the record stays valid after TADSI's credentials change; nullopt
        // means no credentials were passed.
        bindings.push_back(binding ? std::optional(*binding) : std::nullopt);
        // Throws only after recording, letting tests check that TADSI turns a directory failure
        // into false.
        if (failing) throw std::runtime_error("directory unreachable");
        auto found = accounts.find(std::string(path));
        if (found == accounts.end()) return std::nullopt;
        return found->second;
    }
};

DirectoryAccount staffAccount() {
    DirectoryAccount account;
    account.fullName = "Erika Mustermann";
    account.description = "Bibliothekarin";
    account.passwordExpired = false;
    account.groups = {"Users", "Staff"};
    return account;
}

class TADSITest : public testing::Test {
  protected:
    // TADSI owns the fake after the move; fake keeps a raw pointer to it that is valid as long as
    // adsi lives.
    TADSITest() {
        auto directory = std::make_unique<FakeDirectory>();
        fake = directory.get();
        fake->accounts["WinNT://LIBHOST/erika"] = staffAccount();
        fake->accounts["WinNT://LIBHOST/tamrix"] = staffAccount();
        adsi = std::make_unique<common::TADSI>(std::move(directory));
    }

    FakeDirectory* fake;
    std::unique_ptr<common::TADSI> adsi;
};

TEST_F(TADSITest, CreationNamesTheProcessAccountAndItsDomain) {
    // No findUser call is made, and the bind credentials start empty.
    EXPECT_EQ(adsi->CurrentUserName(), "tamrix");
    EXPECT_EQ(adsi->CurrentDomain(), "LIBHOST");
    EXPECT_EQ(adsi->LoginUserName(), "");
    EXPECT_EQ(adsi->LoginPassword(), "");
    EXPECT_TRUE(fake->paths.empty());
}

TEST_F(TADSITest, GetUserReadsTheWholeAccount) {
    common::TADSIUserInfo info;
    ASSERT_TRUE(adsi->GetUser("LIBHOST", "erika", info));
    EXPECT_EQ(fake->paths.back(), "WinNT://LIBHOST/erika");
    EXPECT_EQ(info.UID, "erika");
    EXPECT_EQ(info.UserName, "Erika Mustermann");
    EXPECT_EQ(info.Description, "Bibliothekarin");
    EXPECT_EQ(info.Groups, "Users,Staff");
    EXPECT_FALSE(info.Disabled);
    EXPECT_FALSE(info.LockedOut);
    EXPECT_FALSE(info.Password.Expired);
}

// An empty domain and name fall back to the process account on the process domain, yet UID stays
// empty rather than taking that name.
TEST_F(TADSITest, GetUserWithoutNamesUsesTheProcessAccountAndLeavesUidEmpty) {
    common::TADSIUserInfo info;
    ASSERT_TRUE(adsi->GetUser("", "", info));
    EXPECT_EQ(fake->paths.back(), "WinNT://LIBHOST/tamrix");
    EXPECT_EQ(info.UID, "");
    EXPECT_EQ(info.UserName, "Erika Mustermann");
}

TEST_F(TADSITest, UserFlagsGivePasswordRules) {
    struct FlagCase {
        std::int32_t flags;
        bool cannotChange, neverExpires;
    };
    // Each bit is read on its own: 0x40 alone sets only CannotChange, 0x10000 alone only
    // NeverExpires, and 0x10040 sets both.
    for (auto [flags, cannotChange, neverExpires] :
         {FlagCase{0, false, false}, FlagCase{0x40, true, false}, FlagCase{0x10000, false, true},
          FlagCase{0x10040, true, true}}) {
        fake->accounts["WinNT://LIBHOST/erika"].userFlags = flags;
        common::TADSIUserInfo info;
        ASSERT_TRUE(adsi->GetUser("LIBHOST", "erika", info));
        EXPECT_EQ(info.Password.CannotChange, cannotChange) << flags;
        EXPECT_EQ(info.Password.NeverExpires, neverExpires) << flags;
    }
}

TEST_F(TADSITest, UnreadablePasswordStateFailsWithTheRecordHalfFilled) {
    // Without a readable expiry state GetUser returns false, yet the name fields already read
    // stay, while Disabled, LockedOut and Groups keep their failure values.
    fake->accounts["WinNT://LIBHOST/erika"].passwordExpired.reset();
    common::TADSIUserInfo info;
    EXPECT_FALSE(adsi->GetUser("LIBHOST", "erika", info));
    EXPECT_EQ(info.UID, "erika");
    EXPECT_EQ(info.UserName, "Erika Mustermann");
    EXPECT_EQ(info.Description, "Bibliothekarin");
    EXPECT_TRUE(info.Disabled);
    EXPECT_TRUE(info.LockedOut);
    EXPECT_EQ(info.Groups, "");
}

TEST_F(TADSITest, FailuresResetTheRecordAndNeverThrow) {
    common::TADSIUserInfo info;
    // Preset values show that a failed look-up clears the text fields and sets Disabled and
    // LockedOut.
    info.UID = info.UserName = info.Description = info.Groups = "old";
    info.Password.Expired = true;
    EXPECT_FALSE(adsi->GetUser("LIBHOST", "nobody", info));
    EXPECT_EQ(info.UID + info.UserName + info.Description + info.Groups, "");
    EXPECT_TRUE(info.Disabled && info.LockedOut);
    EXPECT_TRUE(info.Password.Expired);  // not reset: meaningful only on success

    // A directory that throws makes all three calls return false instead of passing the exception
    // on.
    fake->failing = true;
    EXPECT_FALSE(adsi->GetUser("LIBHOST", "erika", info));
    EXPECT_FALSE(adsi->Authenticate("LIBHOST", "erika", ""));
    EXPECT_FALSE(adsi->getGroups("LIBHOST", "erika"));
}

TEST(TADSICreationTest, UnknownDomainRefusesLookUpsWithoutAskingTheDirectory) {
    auto directory = std::make_unique<FakeDirectory>();
    FakeDirectory* fake = directory.get();
    // With no domain known and none given, every look-up fails before the directory is asked, even
    // when a name is given.
    fake->domain = "";
    common::TADSI adsi(std::move(directory));
    EXPECT_EQ(adsi.CurrentDomain(), "");
    common::TADSIUserInfo info;
    EXPECT_FALSE(adsi.GetUser("", "erika", info));
    EXPECT_FALSE(adsi.GetUser("", "", info));
    EXPECT_TRUE(fake->paths.empty());
}

TEST_F(TADSITest, BindingCredentialsGoToTheDirectoryAsTheyStand) {
    common::TADSIUserInfo info;
    // A name of blanks and tabs binds without credentials, while any other name goes with the
    // password untrimmed, outer blanks included.
    adsi->setLoginUserName(" \t ");
    adsi->setLoginPassword("geheim");
    adsi->GetUser("LIBHOST", "erika", info);
    EXPECT_FALSE(fake->bindings.back().has_value());  // blanks count as no name

    adsi->setLoginUserName(" admin ");
    adsi->GetUser("LIBHOST", "erika", info);
    ASSERT_TRUE(fake->bindings.back().has_value());
    EXPECT_EQ(fake->bindings.back()->userName, " admin ");
    EXPECT_EQ(fake->bindings.back()->password, "geheim");
}

TEST_F(TADSITest, AuthenticateNeedsAnEnabledUnlockedMemberAccount) {
    struct AuthCase {
        bool disabled, lockedOut;
        const char* group;
        bool allowed;
    };
    // The group is matched ignoring case and outer blanks, an empty group lets any account in, and
    // a disabled or locked account is refused whatever the group.
    const AuthCase cases[] = {
        {false, false, "", true},        {false, false, "Staff", true},
        {false, false, " staff ", true}, {false, false, "STAFF", true},
        {false, false, "Staf", false},   {false, false, "Admins", false},
        {true, false, "", false},        {true, false, "Staff", false},
        {false, true, "", false},
    };
    for (const auto& c : cases) {
        auto& account = fake->accounts["WinNT://LIBHOST/erika"];
        account.disabled = c.disabled;
        account.lockedOut = c.lockedOut;
        EXPECT_EQ(adsi->Authenticate("LIBHOST", "erika", c.group), c.allowed)
            << c.disabled << c.lockedOut << " '" << c.group << "'";
    }
    EXPECT_FALSE(adsi->Authenticate("LIBHOST", "unknown", ""));
}

TEST_F(TADSITest, GetGroupsKeepsTheLastSuccessfulLookUp) {
    ASSERT_TRUE(adsi->getGroups("LIBHOST", "erika"));
    // The failed look-up leaves the stored result of the previous successful one in place.
    EXPECT_FALSE(adsi->getGroups("LIBHOST", "unknown"));
    common::ADSIGroupsLookup last = common::lastGroupsLookup();
    EXPECT_EQ(last.Groups, "Users,Staff");
    EXPECT_EQ(last.UID, "erika");
    EXPECT_EQ(last.UserInfo.UserName, "Erika Mustermann");
}

TEST(IsInGroupListTest, ComparesNamesInTheCommaList) {
    struct GroupCase {
        const char* group;
        const char* groups;
        bool member;
    };
    // The group is trimmed and the list is trimmed at its ends, but items inside are not, so a
    // blank after a comma leaves that item unmatched; a group equal to the whole list also counts,
    // and an empty group or list never matches.
    const GroupCase cases[] = {
        {"Staff", "Users,Staff", true},
        {"staff", "Users,Staff", true},
        {"  Staff\t", "Users,Staff", true},
        {"Users", " Users,Staff ", true},
        {"Users,Staff", "users,staff", true},  // the whole list named
        {"Staf", "Users,Staff", false},
        {"Staff", "Users, Staff", false},  // the blank after the comma stays
        {"", "Users,Staff", false},
        {"Users", "", false},
        {"\u00c4rzte", "\u00e4rzte", false},  // only A to Z ignore case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::IsInGroupList(c.group, c.groups), c.member)
            << "'" << c.group << "' in '" << c.groups << "'";
    }
}

}  // namespace
