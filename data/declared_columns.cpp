/*
 * Builds at compile time the fixed column lists that the catalogue's result list and its details
 * page declare, each made of the shared book columns followed by five columns of the page's own,
 * and hands them out as spans. The arrays live at namespace scope, so a returned span stays valid
 * for the whole run of the program and must not be taken as an owned copy. columnNames turns any
 * such span into owned strings for callers that need them.
 */
#include "data/declared_columns.h"

#include <array>

namespace data {

namespace {

// The columns of books that both pages declare, in the catalogue page's order.
constexpr std::array<std::string_view, 61> kBookColumns = {"ID",
                                                           "MANDANT",
                                                           "AUTHORID",
                                                           "PUBLISHERID",
                                                           "READERID",
                                                           "TITLE",
                                                           "SUBTITLE",
                                                           "SUBTITLE2",
                                                           "INVENTORYNO",
                                                           "BARCODE",
                                                           "ISBN",
                                                           "ISBN_SHORT",
                                                           "PUBLISHINGDATE",
                                                           "CHECKED",
                                                           "KEYWORDS",
                                                           "FLAGS",
                                                           "ISSCHOOLBOOK",
                                                           "READERSAGE",
                                                           "RLABEL",
                                                           "MEDIATYPE",
                                                           "IMAGE",
                                                           "REVIEW",
                                                           "FREETEXT1",
                                                           "FREETEXT2",
                                                           "FREETEXT3",
                                                           "FREETEXT4",
                                                           "FREETEXT5",
                                                           "FREEBOOLEAN1",
                                                           "FREEBOOLEAN2",
                                                           "FREEBOOLEAN3",
                                                           "FREEBOOLEAN4",
                                                           "FREEBOOLEAN5",
                                                           "FREEBOOLEAN6",
                                                           "FREEBOOLEAN7",
                                                           "FREEBOOLEAN8",
                                                           "DATE_OUT",
                                                           "DATE_BACK",
                                                           "PMARK",
                                                           "ANTOLIN",
                                                           "ANTOLIN_SINCE",
                                                           "ANTOLIN_NUMREAD",
                                                           "ANTOLIN_ID",
                                                           "SUBJECT",
                                                           "RESERVED_FROM",
                                                           "RESERVED_UNTIL",
                                                           "RESERVED_READERID",
                                                           "RESERVED_MAILSENT",
                                                           "INVENTORYDATE",
                                                           "INVRETURN",
                                                           "DELISTED",
                                                           "CREATEDATE",
                                                           "UPDATEDATE",
                                                           "PRICE",
                                                           "EDITION",
                                                           "CREATEUSER",
                                                           "UPDATEUSER",
                                                           "PRINT_LABEL",
                                                           "SB_CLASS_FROM",
                                                           "SB_CLASS_TO",
                                                           "SB_USECLASS",
                                                           "IMAGEID"};

// Joins the shared book columns and the page's extra ones into one array whose length,
// kBookColumns.size() + N, is part of its type, so the size is known at compile time; with N = 5
// the result has 61 + 5 = 66 entries.
template <size_t N>
constexpr std::array<std::string_view, kBookColumns.size() + N> withBookColumns(
    const std::array<std::string_view, N>& more) {
    // Every entry starts as an empty view, which keeps the function usable in a constant
    // expression; the two loops below then overwrite each of the slots.
    std::array<std::string_view, kBookColumns.size() + N> all{};
    // The shared columns fill the first 61 slots in their declared order, so index 0 is always ID
    // and index 60 is IMAGEID.
    for (size_t i = 0; i < kBookColumns.size(); ++i) all[i] = kBookColumns[i];
    // The page's own columns follow at offset kBookColumns.size(): with N = 5, more[0] lands at
    // index 61 and more[4] at index 65.
    for (size_t i = 0; i < N; ++i) all[kBookColumns.size() + i] = more[i];
    return all;
}

// Result list: IMG_URL at index 61, BOOKAPI at 62, then AUTHORNAME, READERNAME and MEDIATYPENAME
// at 63 to 65.
constexpr auto kResultList = withBookColumns(std::array<std::string_view, 5>{
    "IMG_URL", "BOOKAPI", "AUTHORNAME", "READERNAME", "MEDIATYPENAME"});

// Details: HYPERLINK at index 61 in place of IMG_URL and BOOKAPI, then AUTHORNAME, READERNAME,
// PUBLISHERNAME and MEDIATYPENAME at 62 to 65, again 66 in all.
constexpr auto kDetails = withBookColumns(std::array<std::string_view, 5>{
    "HYPERLINK", "AUTHORNAME", "READERNAME", "PUBLISHERNAME", "MEDIATYPENAME"});

// Stops the build when the book list or the result list's additions change length, since the
// result list must hold exactly 61 + 5 columns.
static_assert(kResultList.size() == 66);

}  // namespace

// Views into the static array: no copy is made, and the order is the one declared above.
std::span<const std::string_view> bookColumns() {
    return kBookColumns;
}
std::span<const std::string_view> resultListColumns() {
    return kResultList;
}
std::span<const std::string_view> detailsColumns() {
    return kDetails;
}

// Copies each view into its own std::string, keeping the order of the span; an empty span gives an
// empty vector.
std::vector<std::string> columnNames(std::span<const std::string_view> columns) {
    return {columns.begin(), columns.end()};
}

}  // namespace data
