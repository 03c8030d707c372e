/*
 * Turns an errno value into a run-time file error code, and a code into its German message;
 * ioErrorFromErrno chains the two into a common::InOutError. Example: ENOSPC gives 101 and "Zu
 * wenig Speicherplatz".
 */
#include "server/io_error.h"

#include <cerrno>

namespace server {

int ioErrorCode(int errnoValue) {
    switch (errnoValue) {
        // Creating a file in a missing folder, or a path through a plain file.
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return 5;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 101;
        case EBUSY:
        case ETXTBSY:
            return 32;  // sharing violation
        case EIO:
            return 1117;  // I/O device error
        default:
            // An unlisted errno passes through as its own code; ioErrorMessage then gives
            // "E/A-Fehler <code>" unless that number has a text of its own.
            return errnoValue;
    }
}

std::string ioErrorMessage(int code) {
    switch (code) {
        case 2:
            return "Datei nicht gefunden";
        case 3:
            return "Ung\u00fcltiger Dateiname";
        case 4:
            return "Zu viele ge\u00f6ffnete Dateien";
        case 5:
            return "Dateizugriff verweigert";
        case 100:
            return "Versuch hinter dem Dateiende zu lesen";
        case 101:
            return "Zu wenig Speicherplatz";
        case 106:
            return "Ung\u00fcltige numerische Eingabe";
        default:
            // The named cases of ioErrorCode never yield 2, 100 or 106.
            return "E/A-Fehler " + std::to_string(code);
    }
}

common::InOutError ioErrorFromErrno(int errnoValue) {
    int code = ioErrorCode(errnoValue);
    return common::InOutError(code, ioErrorMessage(code));
}

}  // namespace server
