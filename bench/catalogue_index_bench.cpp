// The catalogue index on a catalogue file (embedded engine): how long it
// takes to load, what it holds, and how long a search or a sort over all
// titles takes when answered from it, median and 99th percentile of
// repeated runs. Prints one JSON line per figure.
//
//   catalogue_index_bench --catalogue FILE [--rounds N] [--term T ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/upper_case.h"
#include "data/catalogue_index.h"
#include "data/like_pattern.h"
#ifdef WITH_FTS5
#include "bench/fts5_trigram_search.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void printFigure(const std::string& name, std::vector<double> times, std::size_t rows) {
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    std::printf("{\"figure\":\"%s\",\"rows\":%zu,\"median_ms\":%.3f,\"p99_ms\":%.3f}\n",
                name.c_str(), rows, median, p99);
}

}  // namespace

int main(int argc, char** argv) {
    std::string catalogue;
    int rounds = 50;
    std::vector<std::string> terms;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--catalogue")) catalogue = argv[i + 1];
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::stoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--term")) terms.emplace_back(argv[i + 1]);
    }
    if (catalogue.empty()) {
        std::fprintf(stderr, "usage: catalogue_index_bench --catalogue FILE [--rounds N] [--term T ...]\n");
        return 2;
    }
    if (terms.empty()) terms = {"geschichte", "Graz – Band 5", "", "zzzzzz"};

    data::CatalogueIndexOptions options;
    options.database = {catalogue, "", 0, "TAMRIX", "", 5};
    data::CatalogueIndex index(options);
    auto started = Clock::now();
    index.start();
    while (!index.snapshot()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto snapshot = index.snapshot();
    std::printf("{\"figure\":\"load\",\"titles\":%zu,\"ms\":%.0f,\"bytes\":%zu,\"bytes_per_title\":%.1f}\n",
                snapshot->size(), millisecondsSince(started), snapshot->memoryUsage(),
                static_cast<double>(snapshot->memoryUsage()) / static_cast<double>(snapshot->size()));

    for (const std::string& term : terms) {
        data::LikePattern pattern("%" + common::upperCase(term) + "%");
        std::vector<double> times;
        std::size_t rows = 0;
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            // Each round adds a "%", which changes nothing but keeps the
            // snapshot's list cache from answering.
            data::LikePattern fresh(pattern.text() + std::string(static_cast<size_t>(round), '%'));
            rows = snapshot->find(fresh, &term, data::SortColumn::Title, false)->size();
            times.push_back(millisecondsSince(start));
        }
        printFigure("search '" + term + "'", times, rows);
    }
#ifdef WITH_FTS5
    // The same substring searches in SQLite's trigram index: only the
    // matching ids, without the order the catalogue index also gives.
    {
        auto start = Clock::now();
        Fts5TrigramSearch fts5(snapshot->records());
        std::printf("{\"figure\":\"fts5 trigram load\",\"titles\":%zu,\"ms\":%.0f}\n",
                    snapshot->size(), millisecondsSince(start));
        for (const std::string& term : terms) {
            std::string upper = common::upperCase(term);
            std::vector<double> times;
            std::size_t rows = 0;
            for (int round = 0; round < rounds; ++round) {
                auto begin = Clock::now();
                rows = fts5.containing(upper).size();
                times.push_back(millisecondsSince(begin));
            }
            printFigure("fts5 trigram '" + term + "' (title only, unordered)", times, rows);
        }
    }
#endif

    for (data::SortColumn column : {data::SortColumn::Title, data::SortColumn::AuthorName,
                                    data::SortColumn::DateOut}) {
        std::vector<double> times;
        std::size_t rows = 0;
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            data::LikePattern fresh(std::string(static_cast<size_t>(2 + round), '%'));
            rows = snapshot->find(fresh, nullptr, column, true)->size();
            times.push_back(millisecondsSince(start));
        }
        printFigure("sort all by column " + std::to_string(static_cast<int>(column)) + " descending",
                    times, rows);
    }
    index.stop();
    return 0;
}
