#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace common {

// Base of the system's own errors. The error report writes className() into
// the debug log, so every kind of failure names itself there.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    virtual const char* className() const noexcept { return "Exception"; }
};

// A file operation failed; code is the error code the message was chosen by.
class InOutError : public Error {
  public:
    InOutError(int code, const std::string& message) : Error(message), code_(code) {}
    const char* className() const noexcept override { return "EInOutError"; }
    int code() const noexcept { return code_; }

  private:
    int code_;
};

// A text could not be converted to a number or another value.
class ConvertError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EConvertError"; }
};

// A file could not be opened, copied or read.
class FileError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EFileError"; }
};

// The class name to report for any exception: ours name themselves, others
// are named by their demangled C++ type.
std::string exceptionClassName(const std::exception& e);

}  // namespace common
