/*
 * Runs one phase of a click plan: each visitor is a coroutine on one single-threaded io_context,
 * and all share one Phase record. Every visitor prepares, waits until all have prepared, then
 * plays timed rounds until the shared deadline, a round cap, too many failures or a
 * ClickUnavailable stop. The first visitor past the wait sets the start time and the server CPU
 * base; each visitor raises lastEnd when it leaves. After io.run returns, runPhase derives elapsed
 * seconds and server CPU from these.
 */
#include "bench/load_client/load_phase.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bench/load_client/process_memory.h"

namespace bench {

namespace net = boost::asio;

namespace {

// A visitor gives up after this many failed rounds in a phase.
constexpr int kFailuresBeforeGivingUp = 20;

// Shared by all visitor coroutines without locking; they run on one thread and interleave only at
// co_await points.
struct Phase {
    Phase(const ClickPlan& p, const ClickScript& s, const PhaseSettings& t, PhaseResult& r)
        : plan(p), script(s), settings(t), result(r) {}

    const ClickPlan& plan;
    const ClickScript& script;
    const PhaseSettings& settings;
    PhaseResult& result;
    int prepared = 0;  // visitors done preparing (well or not)
    std::optional<Clock::time_point> start;
    double serverCpuAtStart = 0;
    Clock::time_point lastEnd{};
    bool stop = false;
};

std::chrono::milliseconds thinkPause(std::chrono::milliseconds think, std::mt19937& random) {
    // A think time of 200 ms gives a pause drawn evenly from 100 to 300 ms, both ends included.
    std::uniform_int_distribution<long> spread(think.count() / 2, think.count() * 3 / 2);
    return std::chrono::milliseconds(spread(random));
}

std::string describe(const std::exception& error) {
    return error.what();
}

net::awaitable<void> playVisitor(Phase& phase, net::io_context& io, int index) {
    Visitor visitor(io, phase.settings.host, phase.settings.port);
    VisitorContext context{visitor, index, phase.settings.visitors, phase.script,
                           phase.result.recorder};

    bool ready = true;
    try {
        co_await phase.plan.prepare(context);
    } catch (const std::exception& error) {
        phase.result.recorder.fail("prepare", describe(error));
        ready = false;
    }
    if (ready) ++phase.result.visitorsPrepared;
    // Counted whether preparing worked or not, so a failed visitor still lets the others past the
    // wait below.
    ++phase.prepared;

    // Nobody starts before everybody is ready.
    net::steady_timer timer(io);
    // Polls every millisecond until the last visitor has finished preparing.
    while (phase.prepared < phase.settings.visitors) {
        timer.expires_after(std::chrono::milliseconds(1));
        co_await timer.async_wait(net::use_awaitable);
    }
    // Only the first visitor out of the wait sets start; there is no co_await between the check
    // and the set, so no other visitor can slip in between.
    if (!phase.start) {
        phase.start = Clock::now();
        if (phase.settings.serverPid > 0) phase.serverCpuAtStart = cpuSeconds(phase.settings.serverPid);
    }
    const Clock::time_point deadline = *phase.start + phase.settings.duration;

    int failures = 0;
    bool ran = false;
    // Seeded from the index, so each visitor gets its own repeatable sequence of pauses.
    std::mt19937 random(static_cast<unsigned>(index) + 1);
    for (int round = 0; ready && !phase.stop && Clock::now() < deadline; ++round) {
        // With maxRounds 3, rounds 0, 1 and 2 run and round 3 breaks.
        if (phase.settings.maxRounds > 0 && round >= phase.settings.maxRounds) break;
        if (phase.settings.thinkTime.count() > 0) {
            timer.expires_after(thinkPause(phase.settings.thinkTime, random));
            co_await timer.async_wait(net::use_awaitable);
        }
        std::string failure;
        try {
            co_await phase.plan.round(context, round);
        } catch (const ClickUnavailable& error) {
            // Marks the whole phase; stop makes every visitor end after its current round.
            phase.result.unavailable = true;
            phase.result.unavailableWhy = error.what();
            phase.stop = true;
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        if (failure.empty()) {
            // A ClickUnavailable round also leaves failure empty and lands here; the unavailable
            // check keeps it from counting, and stop ends the loop. Otherwise a visitor is counted
            // once, at its first good round.
            if (!ran && !phase.result.unavailable) ++phase.result.visitorsRan;
            ran = true;
            continue;
        }
        phase.result.recorder.fail(phase.plan.name, failure);
        // The visitor quits at the twentieth failed round, or at once if the prepare below throws.
        if (++failures >= kFailuresBeforeGivingUp) break;
        // Back to a page the next round can start from.
        try {
            co_await phase.plan.prepare(context);
        } catch (const std::exception&) {
            break;
        }
    }
    // Keeps the latest end over all visitors, including those that never ran a round.
    phase.lastEnd = std::max(phase.lastEnd, Clock::now());
    visitor.connection().close();
}

}  // namespace

PhaseResult runPhase(const ClickPlan& plan, const ClickScript& script,
                     const PhaseSettings& settings) {
    PhaseResult result;
    // Concurrency hint 1: the calling thread alone runs every visitor.
    net::io_context io(1);
    Phase phase{plan, script, settings, result};
    for (int i = 0; i < settings.visitors; ++i)
        net::co_spawn(io, playVisitor(phase, io, i), net::detached);
    // Returns once every spawned visitor coroutine has finished.
    io.run();
    if (phase.start && settings.serverPid > 0)
        result.serverCpuSeconds = cpuSeconds(settings.serverPid) - phase.serverCpuAtStart;
    // Spans from the common start to the last visitor's end, so a round still under way at the
    // deadline is included.
    if (phase.start) result.seconds = millisecondsBetween(*phase.start, phase.lastEnd) / 1000.0;
    return result;
}

}  // namespace bench
