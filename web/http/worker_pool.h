#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace web {

// A fixed set of threads for page work and database calls, so that the I/O
// threads only do I/O. The queue is bounded: when it is full, post() says
// no and the caller answers 503. No exception ever ends a worker.
class WorkerPool {
  public:
    WorkerPool(std::size_t threads, std::size_t queueLimit,
               std::function<void(const std::string&)> errorLog);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    bool post(std::function<void()> job);
    // Drops the jobs not yet started (the server stops, their answers
    // could no longer be sent), waits for the running ones and joins the
    // threads.
    void stop();

  private:
    void run();

    const std::size_t queueLimit_;
    std::function<void(const std::string&)> errorLog_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace web
