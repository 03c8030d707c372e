/*
 * Gives the files of db/ the process-wide Firebird master and util interfaces and turns a Firebird
 * status into a FirebirdError. The error gets the formatted message, the primary GDS codes, the
 * SQLCODE and the SQLSTATE, all taken from the status vector.
 */
#include "db/firebird_client.h"

#include <ibase.h>

#include <string>
#include <vector>

namespace db::fb {

Firebird::IMaster* master() {
    // A function-local static is set up once, on first use, and every later call returns that same
    // master.
    static Firebird::IMaster* const instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IUtil* util() {
    static Firebird::IUtil* const instance = master()->getUtilInterface();
    return instance;
}

namespace {

// The isc_arg_gds codes of a status vector, in order.
std::vector<std::intptr_t> gdsCodes(const ISC_STATUS* vector) {
    std::vector<std::intptr_t> codes;
    // The status vector is a list of a kind word followed by its arguments, and it ends with
    // isc_arg_end.
    for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
        ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds) codes.push_back(*p);
        // A counted string takes two words after its kind (a length and a pointer), every other
        // kind takes one. For example, gds, 335544321, cstring, 5, ptr, end gives the codes
        // {335544321}.
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    return codes;
}

}  // namespace

FirebirdError toError(const Firebird::IStatus* status) {
    const ISC_STATUS* vector = status->getErrors();
    // formatStatus writes at most this many bytes, so a longer message is cut short.
    char text[4096];
    unsigned length =
        util()->formatStatus(text, sizeof text, const_cast<Firebird::IStatus*>(status));
    std::string message(text, length);
    // Trailing newlines and spaces from the formatted text are dropped, so the message can be
    // joined into other text.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    char sqlState[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(sqlState, vector);
    return FirebirdError(message, gdsCodes(vector), static_cast<int>(isc_sqlcode(vector)),
                         sqlState);
}

}  // namespace db::fb
