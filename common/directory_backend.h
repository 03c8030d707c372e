#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// User flag bits as the directory reports them.
inline constexpr std::int32_t kUserFlagAccountDisabled = 0x0002;
inline constexpr std::int32_t kUserFlagLockedOut = 0x0010;
inline constexpr std::int32_t kUserFlagPasswordCannotChange = 0x0040;
inline constexpr std::int32_t kUserFlagPasswordNeverExpires = 0x10000;

// What a directory knows of one user account.
struct DirectoryAccount {
    std::string fullName;
    std::string description;
    std::int32_t userFlags = 0;
    // Empty when the directory found the account but could not read the flag.
    std::optional<bool> passwordExpired;
    bool disabled = false;
    bool lockedOut = false;
    // Group names in the order the directory lists them.
    std::vector<std::string> groups;
};

// The account to bind to the directory as, instead of the process's own.
struct DirectoryCredentials {
    std::string userName;
    std::string password;
};

// A directory of user accounts, reached by paths "WinNT://domain/user".
class DirectoryBackend {
  public:
    virtual ~DirectoryBackend() = default;

    // Name of the account this process runs under; empty when unknown.
    virtual std::string processAccountName() = 0;

    // Domain that holds the account; empty when the account is unknown.
    virtual std::string accountDomain(std::string_view accountName) = 0;

    // Looks up the account at the path, bound as the given account when
    // credentials are passed (they must then be valid). Empty when the path
    // names no account or the binding is refused; may throw on a fault of
    // the directory itself.
    virtual std::optional<DirectoryAccount> findUser(std::string_view path,
                                                     const DirectoryCredentials* binding) = 0;
};

}  // namespace common
