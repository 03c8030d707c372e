#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/directory_backend.h"

namespace common {

struct TPassword {
    bool Expired = false;
    bool NeverExpires = false;
    bool CannotChange = false;
};

// What GetUser reads of an account.
struct TADSIUserInfo {
    std::string UID;       // the user name as the caller gave it
    std::string UserName;  // the account's full name
    std::string Description;
    TPassword Password;
    bool Disabled = false;
    bool LockedOut = false;
    std::string Groups;  // group names joined by ",", in directory order
};

// Directory account component: names the account the server process runs
// under and its domain (fixed at creation), reads an account's state and
// groups from the directory at "WinNT://domain/user", and decides whether an
// account may log in. Look-ups never throw: every failure reads as false.
class TADSI {
  public:
    // Over the local machine's user and group databases.
    TADSI();
    explicit TADSI(std::unique_ptr<DirectoryBackend> directory);
    ~TADSI();
    TADSI(const TADSI&) = delete;
    TADSI& operator=(const TADSI&) = delete;

    // Fills ADSIUser from the account UserName of Domain (the process's own
    // account and domain where they are empty). True when the account was
    // found and all its data read; on false the record holds what had been
    // read so far.
    bool GetUser(std::string_view Domain, std::string_view UserName, TADSIUserInfo& ADSIUser);

    // True when the account exists, is neither disabled nor locked out and,
    // when Group is not empty, belongs to Group. Tests no password.
    bool Authenticate(std::string_view Domain, std::string_view UserName, std::string_view Group);

    // Like GetUser; on success the record is kept as the last groups look-up.
    bool getGroups(std::string_view Domain, std::string_view UserName);

    // Account to bind to the directory as; a name of blanks counts as none.
    const std::string& LoginUserName() const { return loginUserName_; }
    void setLoginUserName(std::string value) { loginUserName_ = std::move(value); }
    const std::string& LoginPassword() const { return loginPassword_; }
    void setLoginPassword(std::string value);

    const std::string& CurrentUserName() const { return currentUser_; }
    const std::string& CurrentDomain() const { return currentDomain_; }

  private:
    bool readUser(const std::string& path, std::string_view UserName, TADSIUserInfo& ADSIUser);

    std::unique_ptr<DirectoryBackend> directory_;
    std::string loginUserName_;
    std::string loginPassword_;
    std::string currentUser_;
    std::string currentDomain_;
};

// True when Group is one of the comma-separated names in Groups, letters A
// to Z compared without regard to case. Blanks and control characters around
// the name and around the whole list are ignored; blanks inside the list are
// not, so a name after ", " never matches.
bool IsInGroupList(std::string_view Group, std::string_view Groups);

// The account that the last successful getGroups of any TADSI read.
struct ADSIGroupsLookup {
    TADSIUserInfo UserInfo;
    std::string Groups;
    std::string UID;
};
ADSIGroupsLookup lastGroupsLookup();

}  // namespace common
