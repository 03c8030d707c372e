/*
 * Compresses response bodies as gzip with one reusable zlib stream per thread, and reads an
 * Accept-Encoding header to tell whether the client takes gzip.
 */
#include "web/http/gzip.h"

#include <zlib.h>

#include <cctype>
#include <stdexcept>

namespace web {

namespace {

// One deflate state a thread, reset for each page instead of made anew: a
// new state allocates and clears about 270 kB, which cost more than
// compressing a page. A reset state compresses exactly as a new one.
class Deflater {
  public:
    Deflater() {
        // A windowBits of 15 + 16 makes zlib write a gzip header and trailer instead of the zlib
        // wrapper.
        if (deflateInit2(&stream_, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib: deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string compress(std::string_view data) {
        if (deflateReset(&stream_) != Z_OK) throw std::runtime_error("zlib: deflateReset failed");
        // The output is sized to deflateBound, so one deflate call with Z_FINISH has room for the
        // whole stream and should end with Z_STREAM_END. Any other result throws.
        std::string out(deflateBound(&stream_, static_cast<uLong>(data.size())), '\0');
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream_.avail_in = static_cast<uInt>(data.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        int result = deflate(&stream_, Z_FINISH);
        // total_out counts from the last reset, so it is this page's compressed length.
        out.resize(stream_.total_out);
        if (result != Z_STREAM_END) throw std::runtime_error("zlib: deflate failed");
        return out;
    }

  private:
    z_stream stream_{};
};

}  // namespace

std::string gzipCompress(std::string_view data) {
    // thread_local gives each thread its own stream, so no lock is needed; the stream is created
    // on the thread's first call.
    thread_local Deflater deflater;
    return deflater.compress(data);
}

// The first item naming "gzip" or "*" decides: it accepts without a q parameter and refuses with a
// zero weight. Example: "br;q=1, gzip;q=0" skips br, finds q=0 and returns false without looking
// further.
bool acceptsGzip(std::string_view header) {
    while (!header.empty()) {
        std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        std::size_t semicolon = item.find(';');
        std::string_view coding = item.substr(0, semicolon);
        while (!coding.empty() && std::isspace(static_cast<unsigned char>(coding.front())))
            coding.remove_prefix(1);
        while (!coding.empty() && std::isspace(static_cast<unsigned char>(coding.back())))
            coding.remove_suffix(1);
        if (coding != "gzip" && coding != "*") continue;
        if (semicolon == std::string_view::npos) return true;
        std::string_view params = item.substr(semicolon + 1);
        std::size_t q = params.find("q=");
        if (q == std::string_view::npos) return true;
        std::string_view value = params.substr(q + 2);
        // q=0, q=0.0, q=0.00 … refuse; any other weight accepts.
        bool zero = !value.empty() && value.front() == '0';
        for (std::size_t i = 1;
             zero && i < value.size() && !std::isspace(static_cast<unsigned char>(value[i])); ++i)
            zero = value[i] == '.' || value[i] == '0';
        return !zero;
    }
    return false;
}

}  // namespace web
