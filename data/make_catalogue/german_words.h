#pragma once

#include <span>
#include <string_view>

// Word lists of the demo catalogue: German names, places and title parts,
// with umlauts and ß where German has them.
namespace catalogue::words {

struct Name {
    std::string_view text;
    std::string_view city;
};

std::span<const std::string_view> firstNames();
std::span<const std::string_view> lastNames();
std::span<const Name> publishers();
std::span<const std::string_view> cities();

// Title parts: a subject with its article ("Der Fuchs"), genitive phrases
// ("der alten Mühle"), places ("am Fluss"), fields of knowledge and cooking
// ingredients.
std::span<const std::string_view> subjects();
std::span<const std::string_view> genitives();
std::span<const std::string_view> places();
std::span<const std::string_view> fields();
std::span<const std::string_view> ingredients();

std::span<const std::string_view> subtitles();
std::span<const std::string_view> keywords();
std::span<const std::string_view> reviewSentences();
std::span<const std::string_view> remarks();

}  // namespace catalogue::words
