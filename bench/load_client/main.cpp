// catalogue_load: plays visitors of the catalogue against a server on this
// machine and prints what it measured as JSON lines (one per figure).
//
//   catalogue_load clicks --port P --plans search-common,page-inside
//                  --visitors 1,16,64 --seconds 4 [--max-rounds N] [--think-ms N]
//                  [--server-pid PID]
//                  [--common-term T] [--rare-term T] [--reader-base N] [--titles N]
//                  [--terms-file FILE]   (one term a line, for search-varied)
//   catalogue_load static --port P --path /catalogue.html --visitors 1,16,64
//                  --seconds 4
//   catalogue_load sessions --port P --server-pid PID --counts 1,100,1000
//   catalogue_load list-memory --port P --server-pid PID [--rounds 3]
//   catalogue_load snapshot --port P --out FILE
//
// Every visitor has its own session cookie and connection and asks for
// gzip as a browser does. Only addresses of this machine are accepted.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/load_client/click_plans.h"
#include "bench/load_client/json_line.h"
#include "bench/load_client/load_phase.h"
#include "bench/load_client/memory_probes.h"
#include "bench/load_client/run_to_end.h"

namespace {

using namespace bench;
namespace net = boost::asio;

// Printed to stderr when main gets no mode, an unknown mode or an invalid_argument.
constexpr const char* kUsage =
    "usage: catalogue_load clicks|static|sessions|list-memory|snapshot --port P [options]\n"
    "  clicks      --plans NAME,... --visitors N,... --seconds S [--max-rounds N]\n"
    "              [--think-ms N] [--server-pid PID]\n"
    "              [--common-term T] [--rare-term T] [--reader-base N] [--titles N]\n"
    "              [--terms-file FILE]\n"
    "  static      --path PATH --visitors N,... --seconds S\n"
    "  sessions    --server-pid PID --counts N,...\n"
    "  list-memory --server-pid PID [--rounds N]\n"
    "  snapshot    --out FILE\n";

// Reads argv from index 2 on as "--key value" pairs, argv[1] being the mode; a repeated key keeps
// its last value, and a key without "--" or without a value throws invalid_argument.
class Options {
  public:
    Options(int argc, char** argv) {
        for (int i = 2; i < argc; i += 2) {
            std::string key = argv[i];
            if (key.rfind("--", 0) != 0 || i + 1 >= argc)
                throw std::invalid_argument("bad option " + key);
            values_[key.substr(2)] = argv[i + 1];
        }
    }
    // An empty fallback marks the option as required, which is why optional text options with no
    // default pass "-" and callers compare against it.
    std::string text(const std::string& key, const std::string& fallback = {}) const {
        auto value = values_.find(key);
        if (value != values_.end()) return value->second;
        if (fallback.empty()) throw std::invalid_argument("--" + key + " is missing");
        return fallback;
    }
    // A negative fallback, the default -1, marks the option as required; std::stoi throws for a
    // value with no leading digits and reads "16x" as 16.
    int number(const std::string& key, int fallback = -1) const {
        if (!values_.count(key)) {
            if (fallback < 0) throw std::invalid_argument("--" + key + " is missing");
            return fallback;
        }
        return std::stoi(values_.at(key));
    }
    // "1,16,64" gives 1, 16 and 64; "a,,b" keeps an empty middle item and a trailing comma gives
    // an empty last one.
    std::vector<std::string> list(const std::string& key) const {
        std::vector<std::string> items;
        std::string rest = text(key);
        for (std::size_t comma; (comma = rest.find(',')) != std::string::npos;
             rest = rest.substr(comma + 1))
            items.push_back(rest.substr(0, comma));
        items.push_back(rest);
        return items;
    }
    std::vector<int> numbers(const std::string& key) const {
        std::vector<int> items;
        for (const std::string& item : list(key)) items.push_back(std::stoi(item));
        return items;
    }

  private:
    std::map<std::string, std::string> values_;
};

PhaseSettings phaseSettings(const Options& options) {
    PhaseSettings settings;
    // A name such as "localhost" is not an IP literal, so make_address throws and the run ends
    // with exit code 1.
    settings.host = options.text("host", "127.0.0.1");
    // Load goes to this machine only.
    if (!net::ip::make_address(settings.host).is_loopback())
        throw std::invalid_argument("--host must be a loopback address");
    settings.port = static_cast<unsigned short>(options.number("port"));
    return settings;
}

void print(const JsonLine& line) {
    std::cout << line.text() << std::endl;
}

// Prints one JSON line for each kind the recorder holds, each repeating mode, plan and visitor
// count; an unavailable phase prints one line with the reason instead.
void printPhase(const std::string& mode, const std::string& plan, int visitors, int thinkMs,
                const PhaseResult& result) {
    auto line = [&] {
        return JsonLine().add("mode", mode).add("plan", plan).add("visitors", visitors);
    };
    if (result.unavailable) {
        print(line().add("unavailable", true).add("why", result.unavailableWhy));
        return;
    }
    // A phase that never started has 0 seconds; 1 stands in so per_second never divides by zero.
    double seconds = result.seconds > 0 ? result.seconds : 1;
    std::size_t allClicks = 0;
    // allClicks sums the timed clicks of every kind, so each line shows the same CPU figure: 2 s
    // of server CPU over 4000 clicks gives 0.5 ms per click. A kind with only failures, such as
    // prepare, still gets a line, with zero clicks and zero percentiles.
    for (const auto& [kind, entry] : result.recorder.kinds()) allClicks += entry.milliseconds.size();
    for (const auto& [kind, entry] : result.recorder.kinds()) {
        const auto& samples = entry.milliseconds;
        JsonLine figure = line();
        // The server's CPU over the timed clicks of every kind of the plan.
        if (result.serverCpuSeconds >= 0 && allClicks > 0)
            figure.add("server_cpu_ms_per_click",
                       result.serverCpuSeconds * 1000 / static_cast<double>(allClicks));
        print(figure
                  .add("kind", kind)
                  .add("think_ms", static_cast<long>(thinkMs))
                  .add("prepared", result.visitorsPrepared)
                  .add("visitors_ran", result.visitorsRan)
                  .add("clicks", static_cast<long>(samples.size()))
                  .add("failures", entry.failures)
                  .add("median_ms", percentile(samples, 0.5))
                  .add("p99_ms", percentile(samples, 0.99))
                  .add("max_ms", percentile(samples, 1.0))
                  // The first timed click (the first search after a start).
                  .add("first_ms", samples.empty() ? 0.0 : samples.front())
                  .add("per_second", static_cast<double>(samples.size()) / seconds)
                  .add("seconds", result.seconds)
                  .add("first_failure", entry.firstFailure));
    }
}

// Serves both the clicks and the static mode: static plays only the plan named static with --path
// as its page, and clicks plays each listed plan. Each plan runs once per visitor count, in order,
// so two plans with visitors 1,16 give four phases.
int runClicks(const Options& options, bool staticPage) {
    PhaseSettings settings = phaseSettings(options);
    settings.duration =
        std::chrono::milliseconds(static_cast<long>(std::stod(options.text("seconds")) * 1000));
    settings.maxRounds = options.number("max-rounds", 0);
    settings.thinkTime = std::chrono::milliseconds(options.number("think-ms", 0));
    settings.serverPid = options.number("server-pid", 0);
    ClickScript script;
    script.commonTerm = options.text("common-term", script.commonTerm);
    script.rareTerm = options.text("rare-term", script.rareTerm);
    script.readerBase = options.number("reader-base", script.readerBase);
    script.titles = options.number("titles", script.titles);
    // "-" means no file, since an empty fallback would make the option required; blank lines of
    // the file are skipped.
    if (std::string file = options.text("terms-file", "-"); file != "-") {
        std::ifstream in(file);
        if (!in) throw std::invalid_argument("cannot read --terms-file " + file);
        for (std::string term; std::getline(in, term);)
            if (!term.empty()) script.variedTerms.push_back(term);
    }
    // Starts with the plan named static so the static mode needs no --plans.
    std::vector<std::string> plans{"static"};
    if (staticPage)
        script.staticPath = options.text("path");
    else
        plans = options.list("plans");
    for (const std::string& name : plans) {
        // An unknown name throws here, after the phases of the plans before it have been printed.
        const ClickPlan& plan = clickPlan(name);
        for (int visitors : options.numbers("visitors")) {
            settings.visitors = visitors;
            // Progress goes to stderr so stdout holds only JSON lines.
            std::cerr << "catalogue_load: " << name << " with " << visitors << " visitors"
                      << std::endl;
            printPhase(staticPage ? "static" : "clicks", name, visitors,
                       static_cast<int>(settings.thinkTime.count()),
                       runPhase(plan, script, settings));
        }
    }
    return 0;
}

// Prints one line per session count with resident and baseline memory, then one summary line;
// --search is optional, its "-" default passed on as an empty string.
int runSessions(const Options& options) {
    std::string search = options.text("search", "-");
    SessionsResult result = measureSessions(phaseSettings(options), options.number("server-pid"),
                                            options.numbers("counts"), search == "-" ? "" : search);
    for (const SessionMemory& step : result.steps)
        print(JsonLine()
                  .add("mode", "sessions")
                  .add("sessions", step.sessions)
                  .add("rss_kb", step.residentKilobytes)
                  .add("baseline_kb", result.baselineKilobytes));
    // The last step's count stands for the sessions opened; 0 when no steps came back.
    long opened = result.steps.empty() ? 0 : result.steps.back().sessions;
    print(JsonLine()
              .add("mode", "sessions-check")
              .add("opened", opened)
              .add("failed_opens", result.failedOpens)
              .add("working", result.working)
              .add("open_seconds", result.openSeconds)
              .add("searched_kb", result.searchedKilobytes)
              .add("failed_searches", result.failedSearches)
              .add("first_failure", result.firstFailure));
    return 0;
}

// Returns 1 when the measurement reports a failure, after the lines of the rounds it did finish.
int runListMemory(const Options& options) {
    ListMemoryResult result = measureListMemory(
        phaseSettings(options), options.number("server-pid"), options.number("rounds", 3));
    for (std::size_t i = 0; i < result.rounds.size(); ++i)
        print(JsonLine()
                  .add("mode", "list-memory")
                  .add("round", static_cast<long>(i))
                  .add("end_ms", result.rounds[i].endMilliseconds)
                  .add("list_kb", result.rounds[i].listKilobytes));
    if (!result.failure.empty())
        print(JsonLine().add("mode", "list-memory").add("failure", result.failure));
    return result.failure.empty() ? 0 : 1;
}

// Saves the catalogue page as a visitor sees it after listing all titles.
int runSnapshot(const Options& options) {
    // Plays one visitor to the end on its own io_context; a non-empty text from runToEnd becomes
    // an exception, so no file is written then.
    PhaseSettings settings = phaseSettings(options);
    net::io_context io(1);
    std::string page;
    auto take = [&]() -> net::awaitable<void> {
        Visitor visitor(io, settings.host, settings.port);
        co_await visitor.open();
        FormFields all = fieldsOf("edFilter", "");
        co_await visitor.click("btnFilter", {}, all);
        visitor.expect("id=\"IWDBGrid1\"", "search");
        page = visitor.page();
    };
    std::string failure = runToEnd(io, take());
    if (!failure.empty()) throw std::runtime_error(failure);
    // Binary mode writes the page's bytes unchanged; a file that cannot be opened gets nothing and
    // raises no error.
    std::ofstream(options.text("out"), std::ios::binary) << page;
    print(JsonLine().add("mode", "snapshot").add("bytes", static_cast<long>(page.size())));
    return 0;
}

}  // namespace

// Exit codes: 2 for a missing or unknown mode or an invalid_argument, 1 for any other exception,
// otherwise the mode's own result. Options are parsed before the mode is checked, so a bad option
// is reported even for an unknown mode.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string mode = argv[1];
    try {
        Options options(argc, argv);
        if (mode == "clicks") return runClicks(options, false);
        if (mode == "static") return runClicks(options, true);
        if (mode == "sessions") return runSessions(options);
        if (mode == "list-memory") return runListMemory(options);
        if (mode == "snapshot") return runSnapshot(options);
    } catch (const std::invalid_argument& error) {
        // std::stoi also throws invalid_argument for a value with no digits, so a non-numeric
        // option is reported with the usage too.
        std::fprintf(stderr, "catalogue_load: %s\n%s", error.what(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "catalogue_load: %s\n", error.what());
        return 1;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
