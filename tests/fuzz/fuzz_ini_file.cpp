// The settings file in any encoding and shape: reading it never fails, and
// every value stays within the length the reader promises.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/errors.h"
#include "common/ini_file.h"
#include "common/integer_text.h"

namespace {

// The path is built once per process from the process id, so fuzzing processes that share a temp
// folder each get their own file, and every input after the first rewrites that same file.
std::filesystem::path inputFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tamrix-fuzz-ini-" + std::to_string(::getpid()));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // The inner scope closes the stream before IniFile opens the path, so the whole input is
        // on disk first; trunc drops the bytes of the previous, longer input.
        std::ofstream file(inputFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    common::IniFile ini(inputFile());
    for (const char* key : {"Port", "SSLPort", "TrustedProxies", "MaxSessions"}) {
        std::string value = ini.readString("Network", key, "52444");
        // abort marks the input as a crash for the fuzzer.
        if (value.size() > 4 * common::IniFile::kMaxValueLength) std::abort();
        try {
            // Only ConvertError is tolerated for text that is no integer; any other exception
            // escapes and counts as a finding.
            common::parseInteger(value);
        } catch (const common::ConvertError&) {
        }
    }
    for (const char* key : {"DBName", "HostName", "DEBUG", "Password"})
        ini.readString("Database", key, "");
    ini.readString("Pictures", "Logo", "");
    return 0;
}
