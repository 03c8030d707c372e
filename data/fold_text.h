#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace data {

// Texts folded for searching by words, so that a reader finds a word however
// it is written: letters lower-cased, "ä", "ö", "ü" (and their capitals) and
// the spellings "ae", "oe", "ue" all become "a", "o", "u" ("Müller",
// "Mueller" and "muller" give "muller"; "ue" after "q" stays, as in
// "Quelle"), "ß" becomes "ss", and the accents of other Latin letters are
// dropped ("é" gives "e"). A word is a run of letters and digits; an
// apostrophe inside it is left out ("Grimm's" gives "grimms"), and every
// other character (blanks, hyphens, punctuation) ends it.
//
// The fold reads each character with only those before it, so a word that
// begins another word folds to the beginning of the other's fold: "Bau"
// begins "Bauer" and "bau" begins "baur". That is why the search compares
// the starts of words.

// Hands every word of the text to the visitor: folded, and as the text
// writes it.
void forEachWord(
    std::string_view utf8,
    const std::function<void(std::string_view folded, std::string_view original)>& visit);

// The folded words of the text, separated by one blank.
std::string foldText(std::string_view utf8);

}  // namespace data
