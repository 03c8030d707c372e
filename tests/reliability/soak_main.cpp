// reliability_soak: 200 visitors click through the real program for three
// minutes with a session time-out of one minute. Every request must get its
// answer; afterwards the sessions expire and the program's memory must come
// back near the value it had after its first visitor.
//
//   reliability_soak [--visitors N] [--seconds S]
//
// Prints the figures; exits 1 when a request failed or the memory stayed up.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace reliability;
using Clock = std::chrono::steady_clock;

struct Tally {
    std::atomic<long> requests{0};
    std::atomic<long> failures{0};
    std::atomic<long> sessions{0};
    std::mutex mutex;
    std::vector<std::string> firstFailures;

    void fail(const std::string& what) {
        ++failures;
        std::lock_guard guard(mutex);
        if (firstFailures.size() < 10) firstFailures.push_back(what);
    }
};

// One click: the post must be redirected, the page must load, and no
// message may appear except the expected one.
void click(HttpVisitor& visitor, Tally& tally, const std::string& control, const Fields& values,
           const std::string& expectedMessage = {}, const std::string& argument = {}) {
    HttpAnswer answer = visitor.click(control, values, argument);
    tally.requests += 2;
    if (answer.status != 303)
        return tally.fail(control + ": status " + std::to_string(answer.status));
    for (const std::string& message : visitor.messages())
        if (message != expectedMessage) return tally.fail(control + ": message " + message);
}

void visit(int port, Clock::time_point until, unsigned seed, Tally& tally) {
    static const char* terms[] = {"a", "e", "der", "und", "Zeit", "ü", "Buch", "Sch", "nacht", "1"};
    std::mt19937 random(seed);
    while (Clock::now() < until) {
        // A visitor stays 30 to 60 seconds, then the next one comes: the
        // sessions of those gone pile up and expire.
        HttpVisitor visitor(port);
        ++tally.sessions;
        HttpAnswer page = visitor.loadPage();
        ++tally.requests;
        if (page.status != 200) {
            tally.fail("page: status " + std::to_string(page.status));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        // Paging needs a result list: every visitor searches first.
        auto leaves = std::min(until, Clock::now() + std::chrono::seconds(30 + random() % 30));
        for (int round = 0; Clock::now() < leaves; ++round) {
            switch (round == 0 ? 0 : random() % 6) {
                case 0:
                case 1:
                    click(visitor, tally, "btnFilter", {{"edFilter", terms[random() % 10]}});
                    break;
                case 2:
                    click(visitor, tally, "btnNext10", {});
                    break;
                case 3:
                    click(visitor, tally, "IWDBGrid1", {}, {}, "t0");  // sort by title
                    break;
                case 4:
                    click(visitor, tally, "btnBookDetails", {});
                    click(visitor, tally, "IWButton1", {});
                    break;
                case 5:
                    click(visitor, tally, "btnLogin",
                          {{"edName", "anna"}, {"edPasswort", "falsch"}},
                          "Ung\u00fcltiger Benutzername oder falsches Passwort");
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 800));
        }
    }
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int visitors = 200, seconds = 180;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--visitors") visitors = std::atoi(argv[i + 1]);
        if (option == "--seconds") seconds = std::atoi(argv[i + 1]);
    }
    // 200 visitors on one address, each with its own connection.
    ProductInstance product({"SessionTimeout=1\r\nMaxConnectionsPerClient=400\r\n"});
    if (!product.serving()) {
        std::fprintf(stderr, "the program did not start:\n%s\n", product.output().c_str());
        return 1;
    }
    long startKb = product.residentKb();
    {
        // The first visitor loads the database engine; its session then expires.
        HttpVisitor first(product.port());
        first.loadPage();
        first.click("btnFilter", {{"edFilter", "a"}});
    }
    long warmKb = product.residentKb();

    Tally tally;
    std::atomic<long> peakKb{warmKb};
    std::atomic<bool> done{false};
    std::thread monitor([&] {
        while (!done) {
            peakKb = std::max(peakKb.load(), product.residentKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    auto started = Clock::now();
    auto until = started + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < visitors; ++i)
        threads.emplace_back(visit, product.port(), until, 1000u + i, std::ref(tally));
    for (auto& thread : threads) thread.join();
    double ran = std::chrono::duration<double>(Clock::now() - started).count();

    // Every session ends a minute after its last request; the sweep runs
    // every 15 seconds.
    auto log = [&] { return testsupport::readFile(product.debugLog()); };
    auto expireBy = Clock::now() + std::chrono::seconds(150);
    int created = 0, ended = 0;
    do {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::string text = log();
        created = count(text, "Create IWServerControllerBaseNewSession");
        ended = count(text, "ZConnection1BeforeDisconnect");
    } while (ended < created && Clock::now() < expireBy);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long afterKb = product.residentKb();
    done = true;
    monitor.join();
    bool alive = product.running();

    std::printf(
        "soak: %d visitors for %.0f s: %ld requests, %ld failed, %ld sessions started "
        "(%d in the log, %d ended)\n",
        visitors, ran, tally.requests.load(), tally.failures.load(), tally.sessions.load(), created,
        ended);
    std::printf(
        "soak: memory %ld kB at start, %ld kB after the first visitor, %ld kB at the peak, "
        "%ld kB once the sessions had expired\n",
        startKb, warmKb, peakKb.load(), afterKb);
    for (const std::string& failure : tally.firstFailures)
        std::printf("  failed: %s\n", failure.c_str());

    // Near the start: within a quarter of what the sessions took at the peak.
    bool memoryBack = afterKb <= warmKb + (peakKb - warmKb) / 4;
    if (!alive) std::printf("soak: the program ended\n");
    if (!memoryBack) std::printf("soak: the memory did not come back\n");
    if (ended < created) std::printf("soak: sessions did not expire\n");
    return tally.failures == 0 && alive && memoryBack && ended >= created ? 0 : 1;
}
