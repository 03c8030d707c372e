/*
 * Drives many Visitor sessions against the server on one single-threaded io_context and reads the
 * server process's resident memory between stages. measureSessions grows a shared SessionPool to
 * each count with eight opener coroutines, then has eight coroutines reload, and optionally
 * search, every kept visitor, each taking every eighth index. measureListMemory runs one visitor
 * through repeated full-list searches and jumps to the end. The coroutines share the pool and
 * result without locks, which holds because the io_context runs them only on the calling thread.
 * Each io.run() drains one stage, and io.restart() must come before the next stage is spawned.
 */
#include "bench/load_client/memory_probes.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <thread>

#include "bench/load_client/process_memory.h"
#include "bench/load_client/run_to_end.h"

namespace bench {

namespace net = boost::asio;

namespace {

// New sessions are opened by this many visitors at a time.
constexpr int kOpeners = 8;

// Lets the server finish what a request left behind before its memory is read.
void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// State that the opener, reload and search coroutines share; visitors holds only sessions whose
// open succeeded, so it can be shorter than started.
struct SessionPool {
    net::io_context& io;
    const PhaseSettings& settings;
    std::vector<std::unique_ptr<Visitor>> visitors;
    SessionsResult& result;
    int started = 0;  // opens begun, done or not
};

net::awaitable<void> openSessions(SessionPool& pool, int until) {
    // started is claimed before the co_await, so while one opener waits the others already see the
    // slot as taken. The eight openers together therefore begin exactly until opens and never
    // more.
    while (pool.started < until) {
        ++pool.started;
        auto visitor = std::make_unique<Visitor>(pool.io, pool.settings.host, pool.settings.port);
        std::string failure;
        try {
            co_await visitor->open();
            visitor->expect("id=\"IWDBGrid1\"", "open");
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (failure.empty()) {
            pool.visitors.push_back(std::move(visitor));
        } else {
            // Only the first failed open records its message. Failed opens still count in started,
            // so visitors.size() can fall below the count asked for.
            if (pool.result.failedOpens++ == 0) pool.result.firstFailure = failure;
        }
    }
}

net::awaitable<void> reloadSessions(SessionPool& pool, std::size_t first, std::size_t step) {
    // Strided split: coroutine first handles indices first, first+step and so on; with step 8 and
    // 20 visitors, coroutine 3 takes 3, 11 and 19. Nothing resizes the vector in this stage, so
    // the indices stay valid across the co_await.
    for (std::size_t i = first; i < pool.visitors.size(); i += step) {
        Visitor& visitor = *pool.visitors[i];
        std::string before = visitor.cookie();
        std::string failure;
        try {
            co_await visitor.open();
            visitor.expect("id=\"IWDBGrid1\"", "reload");
            // A changed cookie means the server handed out a new session instead of answering the
            // old one.
            if (visitor.cookie() != before) failure = "the session was lost";
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Reload failures are not counted on their own; they only leave working lower and set
        // firstFailure if nothing has set it yet.
        if (failure.empty())
            ++pool.result.working;
        else if (pool.result.firstFailure.empty())
            pool.result.firstFailure = failure;
    }
}

// term is taken by value, so the coroutine frame holds its own copy while the detached coroutine
// runs after measureSessions has spawned it.
net::awaitable<void> searchInSessions(SessionPool& pool, std::size_t first, std::size_t step,
                                      std::string term) {
    for (std::size_t i = first; i < pool.visitors.size(); i += step) {
        try {
            co_await pool.visitors[i]->click("btnFilter", {}, fieldsOf("edFilter", term));
            pool.visitors[i]->expect("id=\"IWDBGrid1\"", "search");
        } catch (const std::exception& error) {
            // failedSearches counts every failure, but a message is kept only for the first one
            // and only when no earlier stage has set one.
            if (pool.result.failedSearches++ == 0 && pool.result.firstFailure.empty())
                pool.result.firstFailure = error.what();
        }
    }
}

}  // namespace

SessionsResult measureSessions(const PhaseSettings& settings, int serverPid,
                               const std::vector<int>& counts, const std::string& searchTerm) {
    SessionsResult result;
    // Concurrency hint 1: every coroutine runs on this thread inside io.run().
    net::io_context io(1);
    SessionPool pool{io, settings, {}, result};
    settle();
    result.baselineKilobytes = residentKilobytes(serverPid);
    // Counts are cumulative targets because started carries over between passes. With counts {100,
    // 500} the first pass opens 100 sessions and the second adds 400; a count at or below started
    // opens nothing.
    for (int count : counts) {
        auto start = Clock::now();
        for (int i = 0; i < kOpeners; ++i)
            net::co_spawn(io, openSessions(pool, count), net::detached);
        // run() returns once every opener has finished; restart() then clears the stopped state so
        // the next co_spawn can run.
        io.run();
        io.restart();
        // openSeconds sums the open time of all steps.
        result.openSeconds += millisecondsBetween(start, Clock::now()) / 1000.0;
        settle();
        // The step records the sessions actually held, not the count asked for.
        result.steps.push_back(
            {static_cast<int>(pool.visitors.size()), residentKilobytes(serverPid)});
    }
    for (std::size_t i = 0; i < kOpeners; ++i)
        net::co_spawn(io, reloadSessions(pool, i, kOpeners), net::detached);
    io.run();
    // Without a search term, searchedKilobytes and failedSearches stay 0.
    if (searchTerm.empty()) return result;
    io.restart();
    for (std::size_t i = 0; i < kOpeners; ++i)
        net::co_spawn(io, searchInSessions(pool, i, kOpeners, searchTerm), net::detached);
    io.run();
    settle();
    result.searchedKilobytes = residentKilobytes(serverPid);
    return result;
}

ListMemoryResult measureListMemory(const PhaseSettings& settings, int serverPid, int rounds) {
    ListMemoryResult result;
    net::io_context io(1);
    // The lambda captures by reference; probe lives until runToEnd returns, which keeps those
    // captures valid while the coroutine runs.
    auto probe = [&]() -> net::awaitable<void> {
        Visitor visitor(io, settings.host, settings.port);
        co_await visitor.open();
        // Round 0 warms up: the first pass over all titles also fills the
        // database's page cache, which every session shares.
        for (int round = 0; round <= rounds; ++round) {
            // A new search closes the list of the round before.
            FormFields all = fieldsOf("edFilter", "");
            // An empty filter lists all titles.
            co_await visitor.click("btnFilter", {}, all);
            visitor.expect("id=\"IWDBGrid1\"", "search");
            settle();
            // The memory reads bracket only the jump to the end, each after settle, so they cover
            // what that click built. The figure is the difference of two reads and can be
            // negative.
            long before = residentKilobytes(serverPid);
            auto start = Clock::now();
            co_await visitor.click("btnEnd");
            double ms = millisecondsBetween(start, Clock::now());
            visitor.expect("id=\"IWDBGrid1\"", "end");
            settle();
            result.rounds.push_back({ms, residentKilobytes(serverPid) - before});
        }
    };
    // A failed click or expect ends the probe. rounds keeps the entries finished so far and
    // failure holds the message; with no failure there are rounds + 1 entries.
    result.failure = runToEnd(io, probe());
    return result;
}

}  // namespace bench
