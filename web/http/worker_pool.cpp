/*
 * Runs posted jobs on a fixed set of threads that take them from one bounded queue under a single
 * mutex. post() appends a job and wakes one worker. run() takes a job, counts it in running_, runs
 * it outside the lock and catches what it throws. stop() sets stopping_, removes the waiting jobs,
 * wakes every worker and joins them.
 */
#include "web/http/worker_pool.h"

#include <exception>

namespace web {

WorkerPool::WorkerPool(std::size_t threads, std::size_t queueLimit,
                       std::function<void(const std::string&)> errorLog)
    : queueLimit_(queueLimit), errorLog_(std::move(errorLog)) {
    // A thread count of 0 still starts one worker.
    for (std::size_t i = 0; i < (threads ? threads : 1); ++i)
        threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::idle() {
    std::lock_guard lock(mutex_);
    return running_ == 0 && jobs_.empty();
}

bool WorkerPool::post(std::function<void()> job) {
    {
        std::lock_guard guard(mutex_);
        // A full queue or a stopping pool refuses the job and leaves it to the caller.
        if (stopping_ || jobs_.size() >= queueLimit_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard guard(mutex_);
        // A second stop finds nothing to do. The removed jobs are destroyed only after the lock is
        // released and the workers are joined.
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Only an empty queue ends a worker, and stop() has just emptied it, so after stop()
            // each worker finishes at most its current job.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        std::string failure;
        try {
            job();
        } catch (const std::exception& error) {
            failure = std::string("Error: worker: ") + error.what();
        } catch (...) {
            failure = "Error: worker: unknown exception";
        }
        job = nullptr;  // what the job held is freed before the pool counts as idle
        bool idle;
        {
            std::lock_guard guard(mutex_);
            // The idle test runs under the lock and the callback outside it; no idle callback runs
            // once the pool is stopping.
            idle = --running_ == 0 && jobs_.empty() && !stopping_;
        }
        if (idle && idle_) {
            try {
                idle_();
            } catch (const std::exception& error) {
                failure = std::string("Error: worker: ") + error.what();
            }
        }
        if (!failure.empty() && errorLog_) {
            try {
                errorLog_(failure);
            } catch (...) {
                // Nothing is left to tell; the worker goes on.
            }
        }
    }
}

}  // namespace web
