#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "bench/load_client/click_recorder.h"
#include "bench/load_client/visitor.h"

namespace bench {

// What the scripted visitors type and whom they log in as.
struct ClickScript {
    std::string commonTerm = "geschichte";
    std::string rareTerm = "graz - band 5";
    // Visitor i logs in as reader "leser<readerBase + i>" (password alike)
    // and reserves the title in row 201 + i of the all-titles list.
    int readerBase = 100;
    // The page nginx serves: its path on the static server.
    std::string staticPath = "/catalogue.html";
    // Titles of the catalogue: the title-page plan asks for ids 1 to this.
    int titles = 100000;
    // Different terms taken from the catalogue for search-varied: round r
    // of visitor i of n searches term r * n + i, so no visitor repeats one
    // and no two search the same one until the list is used up.
    std::vector<std::string> variedTerms;
};

// The click plan's kind does not exist on the catalogue page yet (the
// page's answer lacks what the click should bring).
class ClickUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct VisitorContext {
    Visitor& visitor;
    int index;  // 0-based number of the visitor in its phase
    int visitors;  // in the phase
    const ClickScript& script;
    ClickRecorder& recorder;
};

// A scripted click sequence: untimed steps that bring the visitor to where
// the click happens, then rounds of timed clicks, each round leaving the
// visitor ready for the next.
struct ClickPlan {
    std::string name;
    boost::asio::awaitable<void> (*prepare)(VisitorContext&);
    boost::asio::awaitable<void> (*round)(VisitorContext&, int round);
};

// The plans by name: open, search-common, search-rare, search-all, search-varied,
// page-forward, page-inside, page-size, end, details, login, reserve,
// static, title-page. Throws std::invalid_argument for an unknown name.
const ClickPlan& clickPlan(const std::string& name);
std::vector<std::string> clickPlanNames();

}  // namespace bench
