#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

// Failed reader logins, per reader name and per client address, so that
// passwords cannot be guessed by the hundred. The first few failures cost
// nothing; from then on each failure makes the next attempt wait, twice as
// long as the one before, from 15 seconds up to 15 minutes. Attempts made
// while a wait runs are refused without asking the database and do not
// count. A name counts whether or not a reader has it, so the wait tells
// nothing about which names exist. Names count as the database compares
// them (see nameKey), so no other spelling of a name gets failures of its
// own. A success forgets its name's failures; an hour without a failure
// forgets a name's or an address's.
class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    // The failure that reaches this count makes the next attempt wait.
    static constexpr int kFailuresBeforeWaitPerName = 5;
    // Many readers may share an address (the library's own computers).
    static constexpr int kFailuresBeforeWaitPerAddress = 10;
    static constexpr std::chrono::seconds kFirstWait{15};
    static constexpr std::chrono::seconds kLongestWait{15 * 60};
    static constexpr std::chrono::hours kMemory{1};

    // At most maxEntries names and as many addresses are remembered; when
    // full, the one whose last failure is oldest is forgotten.
    explicit LoginThrottle(std::size_t maxEntries = 10000) : maxEntries_(maxEntries) {}

    // The key of a typed reader name: upper-cased as the login's statement
    // upper-cases it and without trailing blanks, which the database ignores
    // when it compares texts. Every spelling the database takes for one
    // name gives one key.
    static std::string nameKey(std::string_view typedName);

    // How long the name (a nameKey; empty for none) and the address must
    // still wait; zero when an attempt may be made now.
    std::chrono::seconds waitFor(std::string_view name, std::string_view address,
                                 Clock::time_point now = Clock::now());
    void failed(std::string_view name, std::string_view address,
                Clock::time_point now = Clock::now());
    void succeeded(std::string_view name);

    std::size_t names() const;
    std::size_t addresses() const;

  private:
    struct Failures {
        int count = 0;
        Clock::time_point last;
        Clock::time_point until;  // no attempt before
    };
    using Table = std::map<std::string, Failures, std::less<>>;

    void fail(Table& table, std::string_view key, int beforeWait, Clock::time_point now);
    void makeRoom(Table& table, Clock::time_point now);
    static std::chrono::seconds waitIn(const Table& table, std::string_view key,
                                       Clock::time_point now);

    std::size_t maxEntries_;
    mutable std::mutex mutex_;
    Table names_;
    Table addresses_;
};

}  // namespace server
