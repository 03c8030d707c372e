#pragma once

namespace public_pages {

// What the grid shows in place of a borrower's name the visitor may not see.
inline constexpr const char* kLentToAnother = "ausgeliehen";
// What a title's page shows after "ausgeliehen an:" in its place.
inline constexpr const char* kLentToAReader = "einen Leser";

}  // namespace public_pages
