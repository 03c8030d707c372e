#pragma once

// Whether this is the AddressSanitizer build. Its program keeps freed memory
// in quarantine (256 MB) and pads every block, so memory bounds meant for
// the plain build do not hold there.
#if defined(__SANITIZE_ADDRESS__)
#define TAMRIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMRIX_ADDRESS_SANITIZER 1
#endif
#endif

namespace reliability {
#ifdef TAMRIX_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizerBuild = true;
#else
inline constexpr bool kAddressSanitizerBuild = false;
#endif
}  // namespace reliability
