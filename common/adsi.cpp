#include "common/adsi.h"

#include <openssl/crypto.h>

#include <mutex>

#include "common/directory_backend_posix.h"

namespace common {
namespace {

// Blanks and control characters around a text removed.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

// Module-wide rather than per object, so getGroups on any instance overwrites what
// lastGroupsLookup returns.
std::mutex lastLookupLock;
ADSIGroupsLookup lastLookup;

}  // namespace

TADSI::TADSI() : TADSI(std::make_unique<PosixDirectory>()) {}

TADSI::TADSI(std::unique_ptr<DirectoryBackend> directory) : directory_(std::move(directory)) {
    // Runs once, so CurrentUserName and CurrentDomain stay fixed for the object's lifetime.
    try {
        currentUser_ = directory_->processAccountName();
        if (!currentUser_.empty()) currentDomain_ = directory_->accountDomain(currentUser_);
    } catch (...) {
        // A name the system cannot tell stays empty; GetUser then needs
        // an explicit account.
    }
}

TADSI::~TADSI() {
    // Wipes the password bytes before the string frees its buffer.
    OPENSSL_cleanse(loginPassword_.data(), loginPassword_.size());
}

void TADSI::setLoginPassword(std::string value) {
    // Wipes the old buffer first, because assigning the new value would release it unwiped.
    OPENSSL_cleanse(loginPassword_.data(), loginPassword_.size());
    loginPassword_ = std::move(value);
}

bool TADSI::GetUser(std::string_view Domain, std::string_view UserName, TADSIUserInfo& ADSIUser) {
    // Disabled and LockedOut start true, so an early false return never leaves a record that reads
    // as a usable account.
    ADSIUser.UID.clear();
    ADSIUser.UserName.clear();
    ADSIUser.Description.clear();
    ADSIUser.Groups.clear();
    ADSIUser.Disabled = true;
    ADSIUser.LockedOut = true;

    std::string_view user = UserName.empty() ? std::string_view(currentUser_) : UserName;
    std::string_view domain = Domain.empty() ? std::string_view(currentDomain_) : Domain;
    // Fails before any directory call when neither the caller nor the constructor supplied a name.
    if (user.empty() || domain.empty()) return false;
    try {
        std::string path = "WinNT://";
        path += domain;
        path += '/';
        path += user;
        return readUser(path, UserName, ADSIUser);
    } catch (...) {
        return false;
    }
}

bool TADSI::readUser(const std::string& path, std::string_view UserName, TADSIUserInfo& ADSIUser) {
    std::optional<DirectoryAccount> account;
    // A login name of blanks only binds as the process itself.
    if (!trimmed(loginUserName_).empty()) {
        DirectoryCredentials binding{loginUserName_, loginPassword_};
        account = directory_->findUser(path, &binding);
        // The binding holds its own copy of the password, so that copy is wiped as well.
        OPENSSL_cleanse(binding.password.data(), binding.password.size());
    } else {
        account = directory_->findUser(path, nullptr);
    }
    if (!account) return false;

    // UID takes the name as passed, which is empty when the current user was used.
    ADSIUser.UID = UserName;
    ADSIUser.UserName = account->fullName;
    ADSIUser.Description = account->description;
    // Returns with the name and description already filled in.
    if (!account->passwordExpired) return false;
    ADSIUser.Password.Expired = *account->passwordExpired;
    ADSIUser.Password.CannotChange = (account->userFlags & kUserFlagPasswordCannotChange) != 0;
    ADSIUser.Password.NeverExpires = (account->userFlags & kUserFlagPasswordNeverExpires) != 0;
    ADSIUser.Disabled = account->disabled;
    ADSIUser.LockedOut = account->lockedOut;
    // For example, groups {"users","wheel"} become "users,wheel".
    for (const std::string& group : account->groups) {
        if (!ADSIUser.Groups.empty()) ADSIUser.Groups += ',';
        ADSIUser.Groups += group;
    }
    return true;
}

bool TADSI::Authenticate(std::string_view Domain, std::string_view UserName,
                         std::string_view Group) {
    TADSIUserInfo info;
    if (!GetUser(Domain, UserName, info)) return false;
    // Password state does not block the account here.
    if (info.Disabled || info.LockedOut) return false;
    return Group.empty() || IsInGroupList(Group, info.Groups);
}

bool TADSI::getGroups(std::string_view Domain, std::string_view UserName) {
    TADSIUserInfo info;
    if (!GetUser(Domain, UserName, info)) return false;
    std::lock_guard guard(lastLookupLock);
    lastLookup.Groups = info.Groups;
    lastLookup.UID = info.UID;
    lastLookup.UserInfo = std::move(info);
    return true;
}

bool IsInGroupList(std::string_view Group, std::string_view Groups) {
    if (Groups.empty() || Group.empty()) return false;
    // Compares the untrimmed texts whole first, so a Group containing commas still matches an
    // identical list.
    if (asciiLowerCase(Group) == asciiLowerCase(Groups)) return true;
    // For example, "Admins" against "users,admins" looks for ",admins," in ",users,admins," and
    // finds it.
    std::string name = "," + asciiLowerCase(trimmed(Group)) + ",";
    std::string list = "," + asciiLowerCase(trimmed(Groups)) + ",";
    return list.find(name) != std::string::npos;
}

ADSIGroupsLookup lastGroupsLookup() {
    std::lock_guard guard(lastLookupLock);
    // Returns a copy taken under the lock, so the caller never sees a half-written record.
    return lastLookup;
}

}  // namespace common
