/*
 * Collects click latencies per kind name in an ordered map, keeps a failure count and the first
 * failure's reason for each kind, and reduces a kind's samples to nearest-rank percentiles.
 */
#include "bench/load_client/click_recorder.h"

#include <algorithm>
#include <cmath>

namespace bench {

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void ClickRecorder::add(const std::string& kind, double milliseconds) {
    kinds_[kind].milliseconds.push_back(milliseconds);
}

void ClickRecorder::fail(const std::string& kind, const std::string& why) {
    Kind& entry = kinds_[kind];
    // Only the first failure's reason is kept; later failures of the same kind only raise the
    // count.
    if (entry.failures++ == 0) entry.firstFailure = why;
}

int ClickRecorder::failures() const {
    int total = 0;
    for (const auto& [name, kind] : kinds_) total += kind.failures;
    return total;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // With 10 samples, p 0.99 gives ceil(9.9) = 10, the tenth sorted sample, and p 0.5 gives rank
    // 5, the fifth; the clamp lifts a rank of 0 from a tiny p to 1.
    auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

}  // namespace bench
