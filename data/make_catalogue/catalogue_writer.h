#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace catalogue {

struct CatalogueOptions {
    int titles = 300;
    std::uint64_t seed = 1;
    std::filesystem::path out;
    std::string webUser = "TAMRIX";  // gets the program's rights
    bool progress = false;           // a progress line on stderr
};

struct CatalogueSummary {
    int titles = 0;
    int authors = 0;
    int publishers = 0;
    int mediaTypes = 0;
    int readers = 0;
    int images = 0;
    int lent = 0;
    int reserved = 0;
};

// Readers whose passwords the demo tells.
struct DemoReader {
    std::string_view userName;
    std::string_view password;
    std::string_view firstName;
    std::string_view lastName;
};
std::span<const DemoReader> demoReaders();

// Creates the database file (through the embedded engine, as SYSDBA) with
// our schema and fills it with a catalogue drawn from the seed: the same
// options give the same catalogue. Throws when the file exists.
CatalogueSummary writeCatalogue(const CatalogueOptions& options);

}  // namespace catalogue
