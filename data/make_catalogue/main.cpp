// make-catalogue: writes a demo or test catalogue database.
//
//   make-catalogue --titles N --seed S --out FILE [--web-user NAME]
//   make-catalogue --schema [--web-user NAME]      (prints the isql script)
//
// The file is created through the embedded engine with our schema and a
// catalogue drawn from the seed; the same options give the same catalogue.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "data/make_catalogue/catalogue_writer.h"
#include "data/schema.h"

namespace {

// Prints both invocation forms to stderr and returns 2, which main returns directly as the exit
// status for any unknown, incomplete or out-of-range argument.
int usage() {
    std::fprintf(stderr,
                 "usage: make-catalogue --titles N --seed S --out FILE [--web-user NAME]\n"
                 "       make-catalogue --schema [--web-user NAME]\n");
    return 2;
}

// Accepts the text only if it is not empty, strtoll consumed all of it and the value lies in [low,
// high]: "12x" stops at 'x' and fails, while an overflowing number is clamped by strtoll to
// LLONG_MAX, which is above every high used here.
bool parseNumber(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    catalogue::CatalogueOptions options;
    bool printSchema = false;
    bool haveOut = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool hasValue = i + 1 < argc;
        long long number = 0;
        if (arg == "--schema") {
            printSchema = true;
        } else if (arg == "--titles" && hasValue && parseNumber(argv[++i], 1, 10'000'000, number)) {
            options.titles = static_cast<int>(number);
        } else if (arg == "--seed" && hasValue && parseNumber(argv[++i], 0, 1LL << 62, number)) {
            options.seed = static_cast<std::uint64_t>(number);
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
            haveOut = true;
        } else if (arg == "--web-user" && hasValue) {
            options.webUser = argv[++i];
        } else {
            return usage();
        }
    }
    try {
        if (printSchema) {
            std::fputs(data::schemaScript(options.webUser).c_str(), stdout);
            return 0;
        }
        // --schema is handled first, so only the database form needs --out.
        if (!haveOut) return usage();
        // Progress output is switched on only from 10000 titles up.
        options.progress = options.titles >= 10000;
        auto started = std::chrono::steady_clock::now();
        catalogue::CatalogueSummary summary = catalogue::writeCatalogue(options);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf(
            "%s: %d Titel, %d Autoren, %d Verlage, %d Medientypen, %d Leser, %d Bilder, "
            "%d ausgeliehen, %d reserviert (%.1f s)\n",
            options.out.c_str(), summary.titles, summary.authors, summary.publishers,
            summary.mediaTypes, summary.readers, summary.images, summary.lent, summary.reserved,
            seconds);
        for (const catalogue::DemoReader& reader : catalogue::demoReaders()) {
            std::printf("Leser \"%.*s\" Passwort \"%.*s\"\n",
                        static_cast<int>(reader.userName.size()), reader.userName.data(),
                        static_cast<int>(reader.password.size()), reader.password.data());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-catalogue: %s\n", e.what());
        return 1;
    }
}
