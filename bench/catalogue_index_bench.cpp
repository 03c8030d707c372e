// The catalogue index on a catalogue file (embedded engine): how long it
// takes to load, what it holds, and how long a search or a sort over all
// titles takes when answered from it, median and 99th percentile of
// repeated runs; then searches of many different terms taken from the
// titles (1 to 3 words, each searched once, so the list cache never
// answers), the same with a character left open ("_"), and a sort of each
// of their lists by another column; last, what a refresh costs after
// another connection changed 1, 100 and 1,000 titles (wall time from the
// commit to the new picture, and the process's CPU time meanwhile). Prints
// one JSON line per figure.
//
//   catalogue_index_bench --catalogue FILE [--rounds N] [--term T ...]
//                         [--varied N] [--terms-out FILE] [--refreshes N]
//                         [--no-fts5] [--picture FILE]
//
// The refreshes write to the catalogue: run it on a copy. --refreshes 0
// leaves them out.
//
// --terms-out writes the varied terms, one a line, for the load client.
// --picture keeps the index's picture in FILE: a second run starts from it.
//
// Then the search over every field (terms of 1 and of 2 words of one
// title's fields, each searched once), the suggestions for the starts of
// titles, author names and their words, and the corrections of words of
// the titles with a letter left out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "common/upper_case.h"
#include "data/catalogue_index.h"
#include "data/fold_text.h"
#include "data/like_pattern.h"
#include "db/attachment.h"
#include "db/transaction.h"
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
    // The mean is what a busy server's searches a second follow.
    double mean = 0;
    for (double time : times) mean += time / static_cast<double>(times.size());
    std::printf(
        "{\"figure\":\"%s\",\"rows\":%zu,\"median_ms\":%.3f,\"mean_ms\":%.3f,"
        "\"p99_ms\":%.3f}\n",
        name.c_str(), rows, median, mean, p99);
}

// Different terms of 1 to 3 words from titles picked at random (the
// titles as the index keeps them, upper-cased; the search upper-cases the
// term anyway).
std::vector<std::string> termsFromTitles(const data::CatalogueSnapshot& snapshot,
                                         std::size_t count) {
    std::vector<data::CatalogueRecord> records = snapshot.records();
    std::mt19937 random(5);
    std::set<std::string> seen;
    std::vector<std::string> terms;
    for (std::size_t tries = 0; terms.size() < count && tries < 50 * count; ++tries) {
        const auto& title = records[random() % records.size()].upperTitle;
        if (!title) continue;
        std::vector<std::string> words;
        std::size_t from = 0;
        while (from < title->size()) {
            std::size_t blank = title->find(' ', from);
            if (blank == std::string::npos) blank = title->size();
            if (blank > from) words.push_back(title->substr(from, blank - from));
            from = blank + 1;
        }
        if (words.empty()) continue;
        std::size_t length = 1 + random() % 3;
        std::size_t first = random() % words.size();
        std::string term;
        for (std::size_t w = first; w < std::min(words.size(), first + length); ++w)
            term += (term.empty() ? "" : " ") + words[w];
        if (term.size() >= 3 && seen.insert(term).second) terms.push_back(term);
    }
    return terms;
}

// The term with one ASCII letter in its middle left open.
std::string withOpenCharacter(std::string term) {
    for (std::size_t i = term.size() / 2; i < term.size(); ++i) {
        if (static_cast<unsigned char>(term[i]) < 0x80 && term[i] != ' ') {
            term[i] = '_';
            break;
        }
    }
    return term;
}

// Each term searched once (first page of a search: the ordered list), and
// then its list sorted by another column, as a click on a column title does.
void variedSearches(const data::CatalogueSnapshot& snapshot, const std::vector<std::string>& terms,
                    const std::string& name) {
    std::vector<double> searches;
    std::vector<double> sorts;
    std::size_t rows = 0;
    for (const std::string& term : terms) {
        data::LikePattern pattern("%" + common::upperCase(term) + "%");
        auto start = Clock::now();
        rows += snapshot.find(pattern, &term, data::SortColumn::Title, false)->size();
        searches.push_back(millisecondsSince(start));
        start = Clock::now();
        snapshot.find(pattern, nullptr, data::SortColumn::AuthorName, true);
        sorts.push_back(millisecondsSince(start));
    }
    printFigure(name + " (" + std::to_string(terms.size()) + " different, uncached)", searches,
                rows / std::max<std::size_t>(1, terms.size()));
    printFigure("sort by author after " + name, sorts,
                rows / std::max<std::size_t>(1, terms.size()));
}

double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Another connection renames count titles (ids from first on, which moves
// them in the title order) and commits; the index is woken and the time
// until its next picture is taken, rounds times. Each round renames other
// titles.
void refreshCosts(data::CatalogueIndex& index, const db::AttachParams& database,
                  std::int32_t firstId, std::size_t count, int rounds) {
    db::AttachParams owner = database;
    owner.user = "SYSDBA";  // the embedded engine asks for no password
    db::Attachment writer = db::Attachment::attach(owner);
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int round = 0; round < rounds; ++round) {
        std::int32_t from =
            firstId + static_cast<std::int32_t>(static_cast<std::size_t>(round) * count);
        db::Transaction transaction = writer.startTransaction(db::TransactionMode::ReadWrite);
        writer.executeImmediate(
            transaction, "UPDATE books SET TITLE = 'Umbenannt " + std::to_string(round) +
                             " ' || TITLE WHERE ID BETWEEN " + std::to_string(from) + " AND " +
                             std::to_string(from + static_cast<std::int32_t>(count) - 1));
        transaction.commit();
        std::uint64_t before = index.refreshes();
        auto start = Clock::now();
        double cpu = processCpuMilliseconds();
        index.refreshSoon();
        while (index.refreshes() == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        walls.push_back(millisecondsSince(start));
        cpus.push_back(processCpuMilliseconds() - cpu);
        // The index spaces refreshes by their cost: the next round starts
        // when it would refresh at once.
        if (round + 1 < rounds)
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(3 * walls.back()));
    }
    writer.detach();
    printFigure("refresh after " + std::to_string(count) + " titles changed (wall)", walls, count);
    printFigure("refresh after " + std::to_string(count) + " titles changed (cpu)", cpus, count);
}

// The words of a title's searched fields, as written.
std::vector<std::string> fieldWords(const data::CatalogueRecord& record) {
    std::vector<std::string> words;
    for (const auto* field : {&record.title, &record.subtitle, &record.subtitle2, &record.keywords,
                              &record.subject, &record.authorName}) {
        if (!*field) continue;
        data::forEachWord(**field, [&](auto, auto original) { words.emplace_back(original); });
    }
    return words;
}

// The first characters of the text, whole ones.
std::string firstCharacters(std::string_view text, std::size_t bytes) {
    while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) ++bytes;
    return std::string(text.substr(0, std::min(bytes, text.size())));
}

struct WordTerms {
    std::vector<std::string> oneWord, twoWords, typed, misspelt;
};

// Different terms from titles picked at random: one word of a field, two
// words of its fields in either order, the start of a title, an author
// name or a word (3 to 8 bytes), and a word of 6 or more letters with one
// of its inner letters left out.
WordTerms wordTermsFromTitles(const std::vector<data::CatalogueRecord>& records,
                              std::size_t count) {
    std::mt19937 random(7);
    std::set<std::string> seen;
    WordTerms terms;
    for (std::size_t tries = 0; tries < 50 * count; ++tries) {
        const data::CatalogueRecord& record = records[random() % records.size()];
        std::vector<std::string> words = fieldWords(record);
        if (words.empty()) continue;
        const std::string& one = words[random() % words.size()];
        const std::string& two = words[random() % words.size()];
        if (terms.oneWord.size() < count && seen.insert("1" + one).second)
            terms.oneWord.push_back(one);
        if (terms.twoWords.size() < count && one != two &&
            seen.insert("2" + two + " " + one).second)
            terms.twoWords.push_back(two + " " + one);
        const std::optional<std::string>& shown =
            random() % 2 && record.authorName ? record.authorName : record.title;
        std::string typed =
            firstCharacters(random() % 3 ? shown.value_or(one) : one, 3 + random() % 6);
        if (terms.typed.size() < count && seen.insert("t" + typed).second)
            terms.typed.push_back(typed);
        if (one.size() >= 6 && one.find_first_of("0123456789") == std::string::npos) {
            std::string misspelt = one;
            std::size_t at = 1 + random() % (one.size() - 2);
            if ((static_cast<unsigned char>(misspelt[at]) & 0xC0) != 0x80) {
                misspelt.erase(at, 1);
                if (terms.misspelt.size() < count && seen.insert("m" + misspelt).second)
                    terms.misspelt.push_back(misspelt);
            }
        }
    }
    return terms;
}

void wordSearches(const data::CatalogueSnapshot& snapshot, std::size_t count) {
    WordTerms terms = wordTermsFromTitles(snapshot.records(), count);
    auto timed = [&](const std::string& name, const std::vector<std::string>& list, auto run) {
        if (list.empty()) return;
        std::vector<double> times;
        std::size_t rows = 0;
        for (const std::string& term : list) {
            auto start = Clock::now();
            rows += run(term);
            times.push_back(millisecondsSince(start));
        }
        printFigure(name + " (" + std::to_string(list.size()) + " different)", times,
                    rows / list.size());
    };
    auto everyField = [&](const std::string& term) {
        return snapshot.findEveryField(term, data::SortColumn::Title, false)->size();
    };
    timed("every-field search, 1 word", terms.oneWord, everyField);
    timed("every-field search, 2 words", terms.twoWords, everyField);
    timed("suggestions", terms.typed,
          [&](const std::string& typed) { return snapshot.suggestions(typed, 8).size(); });
    timed("corrections of a misspelt word", terms.misspelt,
          [&](const std::string& term) { return snapshot.corrections(term, 3).size(); });
}

}  // namespace

int main(int argc, char** argv) {
    std::string catalogue;
    int rounds = 50;
    std::vector<std::string> terms;
    std::size_t varied = 1000;
    std::string termsOut;
    int refreshRounds = 3;
    std::string picture;
    bool fts5 = true;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--no-fts5")) fts5 = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--catalogue")) catalogue = argv[i + 1];
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::stoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--term")) terms.emplace_back(argv[i + 1]);
        if (!std::strcmp(argv[i], "--varied")) varied = std::stoul(argv[i + 1]);
        if (!std::strcmp(argv[i], "--terms-out")) termsOut = argv[i + 1];
        if (!std::strcmp(argv[i], "--refreshes")) refreshRounds = std::stoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--picture")) picture = argv[i + 1];
    }
    if (catalogue.empty()) {
        std::fprintf(stderr,
                     "usage: catalogue_index_bench --catalogue FILE [--rounds N] [--term T ...]\n");
        return 2;
    }
    if (terms.empty()) terms = {"geschichte", "Graz – Band 5", "", "zzzzzz"};

    data::CatalogueIndexOptions options;
    options.database = {catalogue, "", 0, "TAMRIX", "", 5};
    options.log = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    options.pictureFile = picture;
    data::CatalogueIndex index(options);
    auto started = Clock::now();
    index.start();
    while (!index.snapshot()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto snapshot = index.snapshot();
    std::printf(
        "{\"figure\":\"load\",\"titles\":%zu,\"ms\":%.0f,\"bytes\":%zu,\"bytes_per_title\":%.1f}\n",
        snapshot->size(), millisecondsSince(started), snapshot->memoryUsage(),
        static_cast<double>(snapshot->memoryUsage()) / static_cast<double>(snapshot->size()));

    // Published before its postings and word index: searches pass over the
    // titles until they are built.
    if (!snapshot->hasWordIndex()) {
        auto start = Clock::now();
        std::size_t rows =
            snapshot->findEveryField("geschichte band", data::SortColumn::Title, false)->size();
        std::printf(
            "{\"figure\":\"every-field search while the word index is built\","
            "\"titles\":%zu,\"ms\":%.0f,\"rows\":%zu}\n",
            snapshot->size(), millisecondsSince(start), rows);
    }
    while (!snapshot->hasPostings() || !snapshot->hasWordIndex())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf(
        "{\"figure\":\"load, postings and word index built\",\"titles\":%zu,\"ms\":%.0f,"
        "\"bytes\":%zu}\n",
        snapshot->size(), millisecondsSince(started), snapshot->memoryUsage());
    std::printf(
        "{\"figure\":\"word index\",\"titles\":%zu,\"bytes\":%zu,\"bytes_per_title\":%.1f}\n",
        snapshot->size(), snapshot->wordIndexMemoryUsage(),
        static_cast<double>(snapshot->wordIndexMemoryUsage()) /
            static_cast<double>(snapshot->size()));

    {
        // The part of a refresh after its reads: a new picture with an
        // overlay of count rewritten titles (their words included), whose
        // sort values stayed.
        std::vector<data::CatalogueRecord> records = snapshot->records();
        for (std::size_t count : {1, 100, 1000}) {
            std::vector<double> times;
            for (std::size_t round = 0; round < 5; ++round) {
                data::CatalogueChange change;
                for (std::size_t i = 0; i < count; ++i) {
                    data::CatalogueRecord record =
                        records[(round * 7919 + i * 997) % records.size()];
                    record.subtitle = "Neu bearbeitet " + std::to_string(round);
                    change.written.push_back(std::move(record));
                }
                std::sort(change.written.begin(), change.written.end(),
                          [](const auto& a, const auto& b) { return a.id < b.id; });
                change.written.erase(
                    std::unique(change.written.begin(), change.written.end(),
                                [](const auto& a, const auto& b) { return a.id == b.id; }),
                    change.written.end());
                auto start = Clock::now();
                auto changed = snapshot->changed(change);
                times.push_back(millisecondsSince(start));
            }
            printFigure(
                "new picture with " + std::to_string(count) + " titles rewritten (in memory)",
                times, count);
        }
    }

    std::vector<std::string> variedTerms = termsFromTitles(*snapshot, varied);
    if (!termsOut.empty()) {
        std::ofstream out(termsOut);
        for (const std::string& term : variedTerms) out << term << '\n';
    }
    if (!variedTerms.empty()) {
        variedSearches(*snapshot, variedTerms, "search of varied terms");
        std::vector<std::string> open;
        for (const std::string& term : variedTerms) open.push_back(withOpenCharacter(term));
        variedSearches(*snapshot, open, "search of varied terms with '_'");
    }

    wordSearches(*snapshot, varied);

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
    if (fts5) {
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

    for (data::SortColumn column :
         {data::SortColumn::Title, data::SortColumn::AuthorName, data::SortColumn::DateOut}) {
        std::vector<double> times;
        std::size_t rows = 0;
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            data::LikePattern fresh(std::string(static_cast<size_t>(2 + round), '%'));
            rows = snapshot->find(fresh, nullptr, column, true)->size();
            times.push_back(millisecondsSince(start));
        }
        printFigure(
            "sort all by column " + std::to_string(static_cast<int>(column)) + " descending", times,
            rows);
    }
    if (refreshRounds > 0) {
        // Polls as seldom as the index does; each refresh is asked for.
        std::int32_t firstId = snapshot->ids().front();
        // 1,000 titles read an order anew (tens of seconds on a million
        // loaded): fewer rounds of those.
        for (std::size_t count : {1, 100, 1000}) {
            int rounds = count >= 1000 ? std::max(1, refreshRounds / 3) : refreshRounds;
            refreshCosts(index, options.database, firstId, count, rounds);
            firstId += static_cast<std::int32_t>(count) * rounds;
        }
    }
    index.stop();
    return 0;
}
