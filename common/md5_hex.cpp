/*
 * Computes an MD5 digest as 32 lower-case hexadecimal digits, after narrowing the text to one byte
 * per UTF-16 unit.
 */
#include "common/md5_hex.h"

#include <openssl/evp.h>

#include "common/errors.h"
#include "common/text_encoding.h"

namespace common {
namespace {

// One byte per UTF-16 code unit, as a 7-bit text encoder gives it.
std::string sevenBitBytes(std::string_view utf8) {
    std::u16string units = utf8ToUtf16(utf8);
    std::string bytes;
    bytes.reserve(units.size());
    for (char16_t unit : units) bytes += unit < 128 ? static_cast<char>(unit) : '?';
    return bytes;
}

}  // namespace

std::string MD5Hex(std::string_view utf8) {
    std::string bytes = sevenBitBytes(utf8);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success and sets length to 16 for MD5.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        throw Error("MD5 digest could not be computed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high nibble comes first: byte 0xA5 gives "a5".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace common
