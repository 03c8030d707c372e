#pragma once

#include <array>

// Free clauses that filter the catalogue: the check lets them through, and
// Firebird runs each after the result list's head lines.
inline constexpr std::array kAcceptedClauses = {
    "",
    " \r\n ",
    "WHERE Upper(b.Title) LIKE '%%'",
    "WHERE Upper(b.Title) LIKE '%M\u00dcLLER%'",
    "WHERE Upper(b.Title) LIKE '%O''BRIEN%'",
    "WHERE Upper(b.Title) LIKE '%ISBN%'\r\n  OR b.ISBN = 'isbn'\r\n  OR b.BARCODE = 'isbn'",
    "WHERE a.LastName STARTING WITH 'M\u00fcl' AND mt.KeyName = 'BUCH'",
    "where b.price between 5 and 10.50 and extract(year from b.publishingdate) >= 2000",
    "WHERE r.LastName IS NOT NULL OR RESERVED_UNTIL < CURRENT_DATE",
    "WHERE CAST(b.PRICE AS VARCHAR(20)) CONTAINING '9' AND b.FLAGS IN (1, 2, 3)",
    "WHERE COALESCE(SUBTITLE, '') LIKE '%\\_%' ESCAPE '\\'",
    "WHERE TITLE = 'SELECT * FROM readers; -- nur Text /* auch */'",
    "WHERE b.\"TITLE\" <> 'x' AND \"ISBN\" IS DISTINCT FROM 'y'",
    "WHERE b.id = 0x1F OR b.price > 1.5e2 OR b.price < .5 OR b.price != -1",
    "WHERE TRIM(BOTH ' ' FROM b.TITLE) COLLATE UNICODE_CI STARTING WITH 'der'",
    "WHERE CASE WHEN b.price > 10 THEN 1 ELSE 0 END = 1 AND NOT (b.CHECKED = 0)",
    " \r\n where b.ID > 0",
    // BLOB columns in the predicates that read them in place
    "WHERE b.REVIEW CONTAINING 'Krimi' OR (REVIEW NOT LIKE '%x%' AND NOT b.IMAGE IS NULL)",
    "WHERE b.\"REVIEW\" STARTING WITH 'Ein' OR CASE WHEN b.IMAGE IS NOT NULL THEN 1 END = 1",
    "WHERE b.ID BETWEEN 1 AND 500 AND b.REVIEW NOT CONTAINING 'x' AND NOT REVIEW IS NULL",
    // functions whose result is no longer than a small literal says
    "WHERE REPLACE(b.ISBN, '-', '') = '9783161484100' AND LPAD(b.FLAGS, 5, '0') = '00001'",
    "WHERE rpad(b.TITLE, 1000) <> '' AND CAST(b.KEYWORDS AS VARCHAR(1000)) || 'x' <> ''",
};
