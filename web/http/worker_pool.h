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
    // Called on the worker that finished the last job under way when no
    // other job is running or waiting; before the threads get work.
    void whenIdle(std::function<void()> idle) { idle_ = std::move(idle); }
    // Whether no job is running or waiting now.
    bool idle();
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
    std::size_t running_ = 0;
    std::function<void()> idle_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace web
