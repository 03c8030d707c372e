#pragma once

#include "common/directory_backend.h"

namespace common {

// The local machine as a directory: accounts from the POSIX user, shadow and
// group databases, the host name as the one domain.
//
// An account's full name is the first part of its comment (GECOS) field and
// its description the fifth. It is disabled when its login shell is nologin
// or false or its shadow entry has expired, locked out when its shadow
// password starts with "!". Where the shadow database cannot be read (an
// unprivileged process) the password flags read as not expired and not
// locked. Binding credentials are checked against the shadow password; when
// that cannot be read, every binding is refused.
class PosixDirectory : public DirectoryBackend {
  public:
    std::string processAccountName() override;
    std::string accountDomain(std::string_view accountName) override;
    std::optional<DirectoryAccount> findUser(std::string_view path,
                                             const DirectoryCredentials* binding) override;
};

}  // namespace common
