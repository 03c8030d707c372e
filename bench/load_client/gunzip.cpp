/*
 * Inflates a gzip stream through zlib in 64 KiB chunks, appending each chunk's output until zlib
 * reports the stream's end, and turns damaged or cut-off input into std::runtime_error after
 * freeing the zlib state.
 */
#include "bench/load_client/gunzip.h"

#include <zlib.h>

#include <stdexcept>

namespace bench {

std::string gunzip(std::string_view compressed) {
    z_stream stream{};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a bare zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("zlib: inflateInit2 failed");
    std::string out;
    char chunk[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&stream);
            throw std::runtime_error("damaged gzip body");
        }
        out.append(chunk, sizeof chunk - stream.avail_out);
        // All input used, output room left and still no end marker means no more data can arrive,
        // so another pass would loop without progress.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            throw std::runtime_error("truncated gzip body");
        }
    }
    inflateEnd(&stream);
    return out;
}

}  // namespace bench
