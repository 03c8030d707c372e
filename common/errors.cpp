/*
 * Gives the name under which an exception is reported. Errors of this module report their own
 * className; any other type falls back to the demangled typeid name, or the raw mangled one when
 * demangling fails.
 */
#include "common/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace common {

std::string exceptionClassName(const std::exception& e) {
    if (auto* own = dynamic_cast<const Error*>(&e)) return own->className();
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // The buffer from __cxa_demangle is malloc'd, so it is freed through the unique_ptr.
    return status == 0 && demangled ? demangled.get() : mangled;
}

}  // namespace common
