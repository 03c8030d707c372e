#include "web/http/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <thread>

namespace {

// What a deflate state made for this one input writes: the bytes pages
// were always sent with.
std::string freshGzip(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, web::kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string gunzip(const std::string& data) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The state a thread keeps between pages must leave nothing of one page in
// the next: each input, in any order and on any thread, gives the bytes of
// a fresh state.
TEST(Gzip, EachPageIsCompressedAsByAFreshStateAndUnpacksToItself) {
    std::mt19937 random(7);
    std::string noise(70000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::string page;
    for (int row = 0; row < 500; ++row)
        page += "<tr><td class=\"tx-c\">Geschichte der Stadt Graz \u2013 Band " +
                std::to_string(row) + "</td></tr>\n";
    const std::string inputs[] = {"", "hello", page, noise, page.substr(0, 600), page};

    auto check = [&] {
        for (const std::string& input : inputs) {
            std::string packed = web::gzipCompress(input);
            EXPECT_EQ(packed, freshGzip(input)) << input.size() << " bytes";
            EXPECT_EQ(gunzip(packed), input);
        }
    };
    check();
    std::thread(check).join();
    check();
}

}  // namespace
