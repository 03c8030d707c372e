#pragma once

#include <string>

#include "common/errors.h"

namespace server {

// The file error codes of the run-time library's I/O errors, taken from the
// operating system's errno where one fits.
int ioErrorCode(int errnoValue);

// The German message of an I/O error code: "Ungültiger Dateiname" for 3,
// "E/A-Fehler <code>" for codes without a text of their own.
std::string ioErrorMessage(int code);

// The I/O error for errnoValue, ready to throw.
common::InOutError ioErrorFromErrno(int errnoValue);

}  // namespace server
