/*
 * Implements DirectoryBackend over the local passwd, shadow and group databases. findUser parses
 * the path, accepts only the local host or an empty name as the domain, and checks any binding
 * password against the shadow hash. It then fills an account from the GECOS field, the login
 * shell, the shadow ageing fields and the group list. Every database read goes through findRecord,
 * whose Record keeps the text buffer alive alongside the entry that points into it.
 */
#include "common/directory_backend_posix.h"

#include <crypt.h>
#include <grp.h>
#include <limits.h>
#include <openssl/crypto.h>
#include <pwd.h>
#include <shadow.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace common {
namespace {

constexpr std::string_view kPathPrefix = "WinNT://";

// One record of a user, shadow or group database with the text it points to.
template <typename Entry>
struct Record {
    Entry entry{};
    std::vector<char> buffer;
};

// Runs one reentrant look-up such as getpwnam_r, growing the buffer while it
// is too small. Empty when nothing was found or the look-up failed.
template <typename Entry, typename Lookup>
std::unique_ptr<Record<Entry>> findRecord(int bufferSizeName, Lookup lookup) {
    auto record = std::make_unique<Record<Entry>>();
    long suggested = sysconf(bufferSizeName);
    // Falls back to 16384 bytes when sysconf gives no limit (-1).
    record->buffer.resize(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    for (;;) {
        Entry* found = nullptr;
        int error = lookup(&record->entry, record->buffer.data(), record->buffer.size(), &found);
        if (error == 0) return found ? std::move(record) : nullptr;
        // Keeps doubling only on ERANGE, and stops once the buffer passes 16 MiB.
        if (error != ERANGE || record->buffer.size() > (1u << 24)) return nullptr;
        record->buffer.resize(record->buffer.size() * 2);
    }
}

std::unique_ptr<Record<passwd>> passwdByName(const std::string& name) {
    return findRecord<passwd>(_SC_GETPW_R_SIZE_MAX,
                              [&](auto... out) { return getpwnam_r(name.c_str(), out...); });
}

// Empty also when the process may not read the shadow database.
std::unique_ptr<Record<spwd>> shadowByName(const std::string& name) {
    return findRecord<spwd>(_SC_GETPW_R_SIZE_MAX,
                            [&](auto... out) { return getspnam_r(name.c_str(), out...); });
}

std::string groupName(gid_t gid) {
    auto found = findRecord<group>(_SC_GETGR_R_SIZE_MAX,
                                   [&](auto... out) { return getgrgid_r(gid, out...); });
    // A group id without a name is listed by its number, as id(1) does.
    return found ? std::string(found->entry.gr_name) : std::to_string(gid);
}

// The primary group first, then the others in the order the system gives.
std::vector<std::string> groupsOf(const passwd& account) {
    int count = 32;
    std::vector<gid_t> ids(count);
    while (getgrouplist(account.pw_name, account.pw_gid, ids.data(), &count) == -1) {
        // A failure that did not report a larger count cannot be fixed by retrying, so only the
        // primary group is listed.
        if (count <= static_cast<int>(ids.size())) return {groupName(account.pw_gid)};
        ids.resize(count);
    }
    ids.resize(count);
    // The primary group leads, and duplicates are dropped. For example, a primary group of 100
    // with a list of {27,100} gives {100,27}.
    std::vector<gid_t> ordered{account.pw_gid};
    for (gid_t id : ids) {
        if (std::find(ordered.begin(), ordered.end(), id) == ordered.end()) ordered.push_back(id);
    }
    std::vector<std::string> names;
    for (gid_t id : ordered) names.push_back(groupName(id));
    return names;
}

// Field `index` of the comma-separated comment field.
std::string gecosField(const char* gecos, size_t index) {
    std::string_view rest = gecos ? gecos : "";
    for (size_t i = 0; i < index; ++i) {
        size_t comma = rest.find(',');
        // Asking for a field beyond the last comma yields an empty text. For example, index 4 of
        // "Ann,Room,Phone" is empty.
        if (comma == std::string_view::npos) return {};
        rest.remove_prefix(comma + 1);
    }
    return std::string(rest.substr(0, rest.find(',')));
}

bool hasNoLoginShell(const char* shell) {
    std::string_view path = shell ? shell : "";
    // When there is no slash, rfind returns npos and npos+1 wraps to 0, so "nologin" alone still
    // matches. "/usr/sbin/nologin" yields "nologin".
    std::string_view name = path.substr(path.rfind('/') + 1);
    return name == "nologin" || name == "false";
}

long daysSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<days>(system_clock::now().time_since_epoch()).count();
}

// shadow(5) writes "never" as an empty field (-1) or as 99999 days.
bool neverExpires(long maximumDays) {
    return maximumDays < 0 || maximumDays >= 99999;
}

bool passwordHasExpired(const spwd& entry) {
    // A last-change day of 0 forces a change.
    if (entry.sp_lstchg == 0) return true;  // the user must change it at next login
    // A negative value means the field is empty, so ageing does not apply.
    if (entry.sp_lstchg < 0 || neverExpires(entry.sp_max)) return false;
    // For example, last changed on day 100 with a maximum of 90 counts as expired from day 191.
    return daysSinceEpoch() > entry.sp_lstchg + entry.sp_max;
}

bool accountHasExpired(const spwd& entry) {
    // 0 and the empty field (-1) both mean no expiry.
    return entry.sp_expire > 0 && daysSinceEpoch() >= entry.sp_expire;
}

bool sameHostName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // Passes one byte less than the buffer, so the zero-initialised last byte always terminates
    // the name.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool isLocalDomain(std::string_view domain) {
    return domain.empty() || sameHostName(domain, hostName());
}

// Checks a password against the account's shadow entry. Refused when the
// entry cannot be read or holds no usable password hash.
bool passwordMatches(const std::string& userName, const std::string& password) {
    auto shadow = shadowByName(userName);
    if (!shadow || !shadow->entry.sp_pwdp) return false;
    std::string_view stored = shadow->entry.sp_pwdp;
    // Hashes that start with "!" or "*" mark locked or passwordless accounts and never match.
    if (stored.empty() || stored[0] == '!' || stored[0] == '*') return false;
    auto work = std::make_unique<crypt_data>();
    const char* hashed = crypt_r(password.c_str(), shadow->entry.sp_pwdp, work.get());
    // The length test guarantees that the constant-time compare never reads past the end of the
    // computed hash.
    bool same = hashed && hashed[0] != '*' && std::strlen(hashed) == stored.size() &&
                CRYPTO_memcmp(hashed, stored.data(), stored.size()) == 0;
    // The crypt work area held data derived from the password.
    OPENSSL_cleanse(work.get(), sizeof(crypt_data));
    return same;
}

// A binding account is "user" or "domain\user" of this machine.
bool bindingIsValid(const DirectoryCredentials& binding) {
    std::string_view name = binding.userName;
    size_t backslash = name.find('\\');
    if (backslash != std::string_view::npos) {
        // The domain part is compared with the host name, ignoring case.
        if (!isLocalDomain(name.substr(0, backslash))) return false;
        name.remove_prefix(backslash + 1);
    }
    return !name.empty() && passwordMatches(std::string(name), binding.password);
}

}  // namespace

std::string PosixDirectory::processAccountName() {
    auto found = findRecord<passwd>(_SC_GETPW_R_SIZE_MAX,
                                    [](auto... out) { return getpwuid_r(geteuid(), out...); });
    return found ? std::string(found->entry.pw_name) : std::string();
}

std::string PosixDirectory::accountDomain(std::string_view accountName) {
    // An unknown account gets no domain; a known one gets the host name.
    if (accountName.empty() || !passwdByName(std::string(accountName))) return {};
    return hostName();
}

std::optional<DirectoryAccount> PosixDirectory::findUser(std::string_view path,
                                                         const DirectoryCredentials* binding) {
    if (path.substr(0, kPathPrefix.size()) != kPathPrefix) return std::nullopt;
    path.remove_prefix(kPathPrefix.size());
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view domain = path.substr(0, slash);
    std::string userName(path.substr(slash + 1));
    if (userName.empty() || userName.find('/') != std::string::npos) return std::nullopt;
    if (!isLocalDomain(domain)) return std::nullopt;
    // A failed binding hides the account entirely, just as a missing one does.
    if (binding && !bindingIsValid(*binding)) return std::nullopt;

    auto user = passwdByName(userName);
    if (!user) return std::nullopt;
    DirectoryAccount account;
    account.fullName = gecosField(user->entry.pw_gecos, 0);
    account.description = gecosField(user->entry.pw_gecos, 4);
    account.disabled = hasNoLoginShell(user->entry.pw_shell);
    // Set before the shadow read, so this backend never leaves the field empty, even when shadow
    // is unreadable.
    account.passwordExpired = false;
    if (auto shadow = shadowByName(userName)) {
        const spwd& entry = shadow->entry;
        // Only a leading "!" counts as locked; a "*" password does not.
        account.lockedOut = entry.sp_pwdp && entry.sp_pwdp[0] == '!';
        account.disabled = account.disabled || accountHasExpired(entry);
        account.passwordExpired = passwordHasExpired(entry);
        if (neverExpires(entry.sp_max)) account.userFlags |= kUserFlagPasswordNeverExpires;
    }
    if (account.disabled) account.userFlags |= kUserFlagAccountDisabled;
    if (account.lockedOut) account.userFlags |= kUserFlagLockedOut;
    account.groups = groupsOf(user->entry);
    return account;
}

}  // namespace common
