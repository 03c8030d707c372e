#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to);

// Latency of each kind of click in one phase, and the clicks that failed.
class ClickRecorder {
  public:
    void add(const std::string& kind, double milliseconds);
    void fail(const std::string& kind, const std::string& why);

    struct Kind {
        std::vector<double> milliseconds;
        int failures = 0;
        std::string firstFailure;
    };
    const std::map<std::string, Kind>& kinds() const { return kinds_; }
    int failures() const;

  private:
    std::map<std::string, Kind> kinds_;
};

// Nearest-rank percentile (0 < p <= 1) of samples; 0 when there are none.
double percentile(std::vector<double> samples, double p);

}  // namespace bench
