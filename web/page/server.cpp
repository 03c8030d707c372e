#include "web/page/server.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "common/utf16_log_file.h"
#include "web/http/security_headers.h"
#include "web/http/transport.h"
#include "web/http/worker_pool.h"
#include "web/page/application.h"
#include "web/page/busy_page.h"
#include "web/page/session.h"
#include "web/page/session_registry.h"

namespace web {
namespace {

void returnFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

struct Server::Impl {
    ServerSettings settings;
    common::Utf16LogFile& frameworkLog;
    common::Utf16LogFile& sessionLog;
    SessionRegistry registry;
    Application application;
    // The transport outlives the pools: answers of the last jobs go to it.
    std::unique_ptr<Transport> transport;
    int listeningHttpPort = 0;
    int listeningHttpsPort = 0;
    // Page work, which may wait on the database.
    std::unique_ptr<WorkerPool> pool;
    // Requests without a session (health probe, suggestions, script,
    // stylesheet, unknown addresses): answered even while every page
    // worker waits.
    std::unique_ptr<WorkerPool> sessionlessPool;
    // Public addresses (title pages for crawlers and links from elsewhere):
    // a small budget of their own, so that they never take the page workers
    // from the visitors' clicks; beyond its queue they are turned away.
    std::unique_ptr<WorkerPool> publicPool;

    // Memory the clicks freed since the last trim: the sweeper gives it back
    // once the page workers have had nothing to do for a quarter of a
    // second, at most once a second. Never while clicks are under way: a
    // trim walks every heap and holds each while it does, and the pages it
    // gives back are faulted in again by the next clicks (under 64 busy
    // visitors that cost a tenth of the searches a second and doubled
    // their slowest answers). Under sweeperMutex.
    bool trimOwed = false;
    std::chrono::steady_clock::time_point trimOwedAt;
    std::thread sweeper;
    std::mutex sweeperMutex;
    std::condition_variable sweeperWake;
    bool stopping = false;

    Impl(ServerSettings s, ServerEvents& events, MainFormFactory mainForm,
         common::Utf16LogFile& framework, common::Utf16LogFile& sessions)
        : settings(std::move(s)),
          frameworkLog(framework),
          sessionLog(sessions),
          registry(settings.sessionTimeout, settings.maxSessions, settings.firstRequestTimeout,
                   settings.maxSessionsPerClient),
          application(registry, events, std::move(mainForm), framework, sessions) {
        application.setTrustedProxies(settings.trustedProxies);
        application.setNewSessionsPerMinute(settings.newSessionsPerMinute);
        application.setHostNames(settings.hostNames);
    }

    void handle(HttpRequest request, Reply reply) {
        if (application.servesWithoutSession(request))
            return serveOn(*sessionlessPool, std::move(request), std::move(reply));
        std::shared_ptr<Session> session = application.sessionNamedBy(request);
        if (application.servesPublicly(request, session != nullptr))
            return serveOn(*publicPool, std::move(request), std::move(reply));
        if (!session) return serveOn(*pool, std::move(request), std::move(reply));
        // A request of a session whose earlier request is still served waits
        // in the session's queue, not on a worker: one session's long
        // statement never takes the workers of the others.
        auto start = [this, session, request, reply]() { startInTurn(session, request, reply); };
        switch (session->requestQueue().enter(start)) {
            case RequestQueue::Turn::Now:
                return start();
            case RequestQueue::Turn::Later:
                return;
            case RequestQueue::Turn::Refused:
                return refuse(reply, kSessionBusy);
        }
    }

    HttpResponse answer(const HttpRequest& request) {
        try {
            return application.handle(request);
        } catch (...) {
            return plainResponse(500, "Internal Server Error");
        }
    }

    void serveOn(WorkerPool& workers, HttpRequest request, Reply reply) {
        auto job = [this, request = std::move(request), reply]() { reply(answer(request)); };
        if (!workers.post(std::move(job))) refuse(reply, kServerFull);
    }

    // Serves a session's request on a page worker, then starts the next
    // one waiting in its queue.
    void startInTurn(const std::shared_ptr<Session>& session, const HttpRequest& request,
                     const Reply& reply) {
        auto job = [this, session, request, reply]() {
            try {
                reply(answer(request));
            } catch (...) {
                // The connection is gone; the session's turn must pass on.
            }
            finishTurn(*session);
        };
        if (pool->post(std::move(job))) return;
        refuse(reply, kServerFull);
        finishTurn(*session);
    }

    static void finishTurn(Session& session) {
        if (std::optional<RequestQueue::Start> next = session.requestQueue().leave()) (*next)();
    }

    static void refuse(const Reply& reply, BusyReason reason) {
        HttpResponse busy = busyPage(reason, std::chrono::seconds(5));
        addSecurityHeaders(busy);
        reply(std::move(busy));
    }

    void oweTrim() {
        {
            std::lock_guard lock(sweeperMutex);
            trimOwed = true;
            trimOwedAt = std::chrono::steady_clock::now();
        }
        sweeperWake.notify_one();
    }

    void sweepLoop() {
        using Clock = std::chrono::steady_clock;
        auto interval = std::clamp<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(settings.sessionTimeout) / 4,
            std::chrono::milliseconds(250), std::chrono::milliseconds(std::chrono::seconds(30)));
        auto nextSweep = Clock::now() + interval;
        Clock::time_point lastTrim;  // when the page workers last gave memory back
        std::unique_lock lock(sweeperMutex);
        while (!stopping) {
            constexpr auto kQuiet = std::chrono::milliseconds(250);
            auto trimDue = std::max(trimOwedAt + kQuiet, lastTrim + std::chrono::seconds(1));
            sweeperWake.wait_until(lock, trimOwed ? std::min(nextSweep, trimDue) : nextSweep);
            if (stopping) break;
            auto now = Clock::now();
            bool trim = false;
            if (trimOwed && now >= trimDue) {
                // Clicks under way owe it anew once they are answered.
                trimOwed = false;
                trim = pool->idle();
            }
            lock.unlock();
            if (trim) {
                lastTrim = now;
                returnFreeMemory();
            }
            if (now >= nextSweep) {
                nextSweep = now + interval;
                try {
                    // The memory of freed sessions (pages, result lists,
                    // database attachments) goes back to the system, not
                    // only to the heap.
                    if (registry.sweep(now) > 0) returnFreeMemory();
                } catch (const std::exception& error) {
                    frameworkLog.append(std::string("Error: session sweep: ") + error.what());
                }
            }
            lock.lock();
        }
    }
};

Server::Server(ServerSettings settings, ServerEvents& events, MainFormFactory mainForm,
               common::Utf16LogFile& frameworkLog, common::Utf16LogFile& sessionLog)
    : impl_(std::make_unique<Impl>(std::move(settings), events, std::move(mainForm), frameworkLog,
                                   sessionLog)) {}

Server::~Server() {
    stop();
}

void Server::addPageRoute(std::string prefix, PageRoute open) {
    impl_->application.addPageRoute(std::move(prefix), std::move(open));
}

void Server::addPlainRoute(std::string path, PlainRoute answer) {
    impl_->application.addPlainRoute(std::move(path), std::move(answer));
}

void Server::addPublicRoute(std::string prefix, PlainRoute answer, std::string openInSession) {
    impl_->application.addPublicRoute(std::move(prefix), std::move(answer),
                                      std::move(openInSession));
}

void Server::addPageRouteWithQuery(std::string prefix, PageRoute open) {
    impl_->application.addPageRouteWithQuery(std::move(prefix), std::move(open));
}

std::vector<std::string> Server::start() {
    Impl& impl = *impl_;
    if (impl.transport) return {};
    const ServerSettings& s = impl.settings;
    std::size_t workers = static_cast<std::size_t>(std::max(1, s.workerThreads));
    impl.pool = std::make_unique<WorkerPool>(
        workers, workers * 64,
        [&impl](const std::string& text) { impl.frameworkLog.append(text); });
    // Once the clicks under way are answered and no other follows for a
    // moment, what they freed goes back to the system (see trimOwed): the
    // heaps of the page workers otherwise keep the pieces of every search's
    // lists and pages between the memory sessions still hold (about 1 MB a
    // search of a million titles, growing with the sessions), and the
    // program looks as if each session held it.
    impl.pool->whenIdle([&impl] { impl.oweTrim(); });
    impl.sessionlessPool = std::make_unique<WorkerPool>(
        2, 256, [&impl](const std::string& text) { impl.frameworkLog.append(text); });
    std::size_t publicWorkers = static_cast<std::size_t>(std::max(1, s.publicWorkerThreads));
    impl.publicPool = std::make_unique<WorkerPool>(
        publicWorkers, s.publicQueueLimit,
        [&impl](const std::string& text) { impl.frameworkLog.append(text); });
    TransportLimits limits = s.limits;
    limits.unlimitedClient = [proxies = s.trustedProxies](std::string_view address) {
        return proxies.contains(address);
    };
    impl.transport = std::make_unique<Transport>(
        limits,
        [&impl](HttpRequest request, Reply reply) {
            impl.handle(std::move(request), std::move(reply));
        },
        s.ioThreads);

    std::vector<std::string> errors;
    Listening http = impl.transport->listenHttp(s.bindAddress, s.httpPort);
    impl.listeningHttpPort = http.port;
    if (!http.error.empty()) errors.push_back(std::move(http.error));
    if (s.httpsEnabled) {
        Listening https =
            impl.transport->listenHttps(s.bindAddress, s.httpsPort, s.certificateFolder);
        impl.listeningHttpsPort = https.port;
        if (!https.error.empty()) errors.push_back(std::move(https.error));
    }
    impl.sweeper = std::thread([&impl] { impl.sweepLoop(); });
    return errors;
}

int Server::httpPort() const {
    return impl_->listeningHttpPort;
}

int Server::httpsPort() const {
    return impl_->listeningHttpsPort;
}

void Server::stop() {
    Impl& impl = *impl_;
    if (impl.transport) impl.transport->stop();
    if (impl.pool) impl.pool->stop();
    if (impl.sessionlessPool) impl.sessionlessPool->stop();
    if (impl.publicPool) impl.publicPool->stop();
    {
        std::lock_guard guard(impl.sweeperMutex);
        impl.stopping = true;
    }
    impl.sweeperWake.notify_all();
    if (impl.sweeper.joinable()) impl.sweeper.join();
    impl.registry.endAll();
}

}  // namespace web
