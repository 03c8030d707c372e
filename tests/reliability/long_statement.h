#pragma once

#include <filesystem>
#include <string>

#include "tests/reliability/http_visitor.h"
#include "tests/reliability/product_instance.h"

namespace reliability {

// The demo catalogue with a long review (256 kB) on every title, made once
// per test program: the free clause longClause() reads every review a dozen
// times and runs for many seconds, embedded and through a server alike,
// while the free-clause check lets it through.
const std::filesystem::path& catalogueWithLongReviews();
std::string longClause();

// The German message of a statement cancelled after that many seconds.
std::string cancelMessage(int seconds);

// Posts the long clause as the visitor's click on a connection of its own
// and hangs up without waiting for the answer.
void postLongClauseAndHangUp(HttpVisitor& visitor, int port);

// True when the Firebird server on localhost takes connections.
bool localServerAnswers();

// What every test ends with: the program still runs, a new visitor gets the
// page and a search within a second, and the program's peak memory (printed)
// stayed under 500 MB.
void expectAliveAndServing(const ProductInstance& product);

}  // namespace reliability
