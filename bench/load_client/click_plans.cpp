#include "bench/load_client/click_plans.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace net = boost::asio;

namespace {

constexpr const char* kCataloguePage = "id=\"IWDBGrid1\"";
constexpr const char* kDetailsPage = "data-ev=\"IWButton1\"";

// One timed click; its latency is recorded under kind. The page it brings
// must show expected.
//
// Every co_await below takes named values only: g++ 12 destroys temporaries
// of a co_await expression twice.
net::awaitable<void> timed(VisitorContext& c, std::string_view kind, std::string_view control,
                           std::string_view argument, const FormFields& changes,
                           std::string_view expected = kCataloguePage) {
    auto start = Clock::now();
    co_await c.visitor.click(control, argument, changes);
    auto end = Clock::now();
    c.visitor.expect(expected, kind);
    c.recorder.add(std::string(kind), millisecondsBetween(start, end));
}

net::awaitable<void> search(VisitorContext& c, const std::string& term) {
    FormFields changes = fieldsOf("edFilter", term);
    co_await c.visitor.click("btnFilter", {}, changes);
    c.visitor.expect(kCataloguePage, "search");
}

net::awaitable<void> openCatalogue(VisitorContext& c) {
    co_await c.visitor.open();
    c.visitor.expect(kCataloguePage, "open");
}

net::awaitable<void> openAndListAll(VisitorContext& c) {
    co_await openCatalogue(c);
    std::string all;
    co_await search(c, all);
}

net::awaitable<void> nothing(VisitorContext&) {
    co_return;
}

constexpr const char* kLoggedIn = "Sie wurden erfolgreich angemeldet";

// The visitor's reader name and password (alike) in the login box.
FormFields loginFields(const VisitorContext& c) {
    std::string name = "leser" + std::to_string(c.script.readerBase + c.index);
    return fieldsOf("edName", name, "edPasswort", name);
}

// Round r of visitor i of n takes varied term r·n + i: no visitor repeats
// one, and no two take the same one before the list is used up.
const std::string& variedTerm(const VisitorContext& c, int round, const char* plan) {
    const auto& terms = c.script.variedTerms;
    if (terms.empty()) throw ClickUnavailable(std::string(plan) + ": no terms (--terms-file)");
    std::size_t next = static_cast<std::size_t>(round) * static_cast<std::size_t>(c.visitors) +
                       static_cast<std::size_t>(c.index);
    return terms[next % terms.size()];
}

// Makes row 201 + index of the all-titles list current with the moves of
// 100, 20 and 1 rows (page size 20): every visitor has a title of its own.
net::awaitable<void> selectOwnTitle(VisitorContext& c) {
    std::string all;
    co_await search(c, all);
    int rest = 200 + c.index;
    for (; rest >= 100; rest -= 100) co_await c.visitor.click("btnNext50");
    for (; rest >= 20; rest -= 20) co_await c.visitor.click("btnNext10");
    for (; rest > 0; --rest) co_await c.visitor.click("btnNext");
}

const ClickPlan kPlans[] = {
    {"open", nothing,
     [](VisitorContext& c, int) -> net::awaitable<void> {
         // A new visitor: no cookie, so the server starts a session.
         c.visitor.forgetSession();
         auto start = Clock::now();
         co_await c.visitor.open();
         auto end = Clock::now();
         c.visitor.expect(kCataloguePage, "open");
         c.recorder.add("open", millisecondsBetween(start, end));
     }},
    {"search-common", openCatalogue,
     [](VisitorContext& c, int) -> net::awaitable<void> {
         FormFields changes = fieldsOf("edFilter", c.script.commonTerm);
         co_await timed(c, "search-common", "btnFilter", {}, changes);
     }},
    {"search-rare", openCatalogue,
     [](VisitorContext& c, int) -> net::awaitable<void> {
         FormFields changes = fieldsOf("edFilter", c.script.rareTerm);
         co_await timed(c, "search-rare", "btnFilter", {}, changes);
     }},
    {"search-varied", openCatalogue,
     [](VisitorContext& c, int round) -> net::awaitable<void> {
         FormFields changes = fieldsOf("edFilter", variedTerm(c, round, "search-varied"));
         co_await timed(c, "search-varied", "btnFilter", {}, changes);
     }},
    {"search-all", openCatalogue,
     [](VisitorContext& c, int) -> net::awaitable<void> {
         FormFields changes = fieldsOf("edFilter", "");
         co_await timed(c, "search-all", "btnFilter", {}, changes);
     }},
    {"page-forward", openAndListAll,
     [](VisitorContext& c, int round) -> net::awaitable<void> {
         // Every move fetches the next rows; a new search now and then
         // keeps the list from growing without end.
         std::string all;
         if (round > 0 && round % 100 == 0) co_await search(c, all);
         co_await timed(c, "page-forward", "btnNext10", {}, kNoChanges);
     }},
    {"page-inside",
     [](VisitorContext& c) -> net::awaitable<void> {
         co_await openAndListAll(c);
         for (int i = 0; i < 4; ++i) co_await c.visitor.click("btnNext10");
     },
     [](VisitorContext& c, int round) -> net::awaitable<void> {
         // Back and forth between rows the list has fetched already.
         co_await timed(c, "page-inside", round % 2 ? "btnNext10" : "btnBack10", {}, kNoChanges);
     }},
    {"page-size", openAndListAll,
     [](VisitorContext& c, int round) -> net::awaitable<void> {
         // 10 and 20 rows in turn (items 0 and 1 of the list).
         FormFields changes = fieldsOf("iwComboLines", round % 2 ? "1" : "0");
         co_await timed(c, "page-size", "iwComboLines", {}, changes);
     }},
    {"end", openCatalogue,
     [](VisitorContext& c, int) -> net::awaitable<void> {
         std::string all;
         co_await search(c, all);
         co_await timed(c, "end", "btnEnd", {}, kNoChanges);
     }},
    {"details", openAndListAll,
     [](VisitorContext& c, int round) -> net::awaitable<void> {
         std::vector<std::string> titles;
         for (std::string& argument : clickArguments(c.visitor.page(), "IWDBGrid1"))
             if (argument.rfind("c0:", 0) == 0) titles.push_back(std::move(argument));
         if (titles.empty()) throw ClickFailed("details: the grid shows no title link");
         const std::string& title = titles[static_cast<std::size_t>(round) % titles.size()];
         co_await timed(c, "details", "IWDBGrid1", title, kNoChanges, kDetailsPage);
         co_await timed(c, "back", "IWButton1", {}, kNoChanges);
     }},
    {"login", openCatalogue,
     [](VisitorContext& c, int) -> net::awaitable<void> {
         FormFields changes = loginFields(c);
         co_await timed(c, "login", "btnLogin", {}, changes, kLoggedIn);
     }},
    {"reserve",
     [](VisitorContext& c) -> net::awaitable<void> {
         co_await openCatalogue(c);
         FormFields changes = loginFields(c);
         co_await c.visitor.click("btnLogin", {}, changes);
         c.visitor.expect(kLoggedIn, "login");
     },
     [](VisitorContext& c, int) -> net::awaitable<void> {
         // Reserving and releasing leave the visitor's own (empty) list.
         co_await selectOwnTitle(c);
         auto start = Clock::now();
         co_await c.visitor.click("btnReserve");
         auto end = Clock::now();
         if (queuedMessages(c.visitor.page()).empty())
             throw ClickUnavailable("reserve: the answer shows no message");
         c.visitor.expect("Reservierung durchgef", "reserve");
         c.recorder.add("reserve", millisecondsBetween(start, end));
         co_await timed(c, "release", "btnDelReserve", {}, kNoChanges, "Reservierung gel");
     }},
    {"static", nothing,
     [](VisitorContext& c, int) -> net::awaitable<void> {
         auto start = Clock::now();
         HttpCall call;
         call.target = c.script.staticPath;
         HttpReply reply = co_await c.visitor.connection().send(call);
         auto end = Clock::now();
         if (reply.status != 200)
             throw ClickFailed("static page answered " + std::to_string(reply.status));
         c.recorder.add("static", millisecondsBetween(start, end));
     }},
    {"suggest", nothing,
     [](VisitorContext& c, int round) -> net::awaitable<void> {
         // What the search field asks while a visitor types: the first
         // letters of a different term each time, without a session.
         const std::string& term = variedTerm(c, round, "suggest");
         std::size_t letters = std::min(term.size(), std::size_t{3} + round % 4);
         while (letters < term.size() && (term[letters] & 0xC0) == 0x80) ++letters;  // whole letters
         HttpCall call;
         call.target = "/vorschlaege?" + urlEncoded(fieldsOf("begriff", term.substr(0, letters)));
         auto start = Clock::now();
         HttpReply reply = co_await c.visitor.connection().send(call);
         auto end = Clock::now();
         if (reply.status != 200 || reply.body.empty() || reply.body.front() != '[')
             throw ClickFailed("suggestions " + call.target + " answered " +
                               std::to_string(reply.status));
         c.recorder.add("suggest", millisecondsBetween(start, end));
     }},
    {"title-page", nothing,
     [](VisitorContext& c, int round) -> net::awaitable<void> {
         // A crawler or a link from elsewhere: a title page of a random id,
         // without a cookie, so no session.
         std::uint64_t mixed =
             (static_cast<std::uint64_t>(c.index) << 32 | static_cast<std::uint32_t>(round)) *
             0x9E3779B97F4A7C15ull;
         mixed ^= mixed >> 29;
         HttpCall call;
         call.target =
             "/titel/" + std::to_string(1 + mixed % static_cast<std::uint64_t>(c.script.titles));
         auto start = Clock::now();
         HttpReply reply = co_await c.visitor.connection().send(call);
         auto end = Clock::now();
         if (reply.status != 200)
             throw ClickFailed("title page " + call.target + " answered " +
                               std::to_string(reply.status));
         if (!reply.setCookie.empty())
             throw ClickFailed("title page " + call.target + " set a cookie");
         c.recorder.add("title-page", millisecondsBetween(start, end));
     }},
};

}  // namespace

const ClickPlan& clickPlan(const std::string& name) {
    for (const ClickPlan& plan : kPlans)
        if (plan.name == name) return plan;
    throw std::invalid_argument("unknown click plan " + name);
}

std::vector<std::string> clickPlanNames() {
    std::vector<std::string> names;
    for (const ClickPlan& plan : kPlans) names.push_back(plan.name);
    return names;
}

}  // namespace bench
