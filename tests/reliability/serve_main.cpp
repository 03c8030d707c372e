// reliability_serve: runs the real program on a fresh demo catalogue for an
// attack tool, prints "ready <port>" and serves until its standard input
// closes; then prints how many searches and logins reached their handlers.
//
//   reliability_serve ["<[Network] lines>"]
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/reliability/product_instance.h"
#include "tests/support/temp_folder.h"

int main(int argc, char** argv) {
    reliability::ProductInstance product({argc > 1 ? argv[1] : ""});
    if (!product.serving()) {
        std::fprintf(stderr, "the program did not start:\n%s\n", product.output().c_str());
        return 1;
    }
    std::printf("ready %d\n", product.port());
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    bool alive = product.running();
    product.stop();
    // What reached the handlers: the searches and logins run.
    std::string log = testsupport::readFile(product.debugLog());
    for (const char* handler : {"btnFilterClick ende", "btnLoginClick", "Login OK"}) {
        int count = 0;
        for (auto at = log.find(handler); at != std::string::npos; at = log.find(handler, at + 1))
            ++count;
        std::printf("%s: %d\n", handler, count);
    }
    if (!alive)
        std::fprintf(stderr, "the program ended on its own:\n%s\n", product.output().c_str());
    return alive ? 0 : 1;
}
