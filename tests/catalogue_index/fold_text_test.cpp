// The folding of texts for the search by words: case, umlauts and their
// spellings, ß, accents, apostrophes and the characters that end words.
#include <gtest/gtest.h>

#include "data/fold_text.h"

namespace {

// Each pair maps an input to its expected fold: letters lowered, umlauts and their "e" spellings
// folded to the plain vowel, ß and ẞ to "ss", accents dropped, apostrophes inside a word removed,
// and every other character a single blank between words, with none at either end.
TEST(FoldText, FoldsCaseUmlautsAndTheirSpellingsAlike) {
    const std::pair<std::string, std::string> cases[] = {
        {"Müller", "muller"},
        {"MÜLLER mueller MUELLER muller", "muller muller muller muller"},
        {"Straße STRASSE strasse STRAẞE", "strasse strasse strasse strasse"},
        {"Ärger Äpfel Öl Über", "arger apfel ol uber"},
        {"Quelle quäle", "quelle quale"},  // "ue" after "q" stays
        {"Bauer Feuer", "baur feur"},
        {"Café Crème, Zoë, Ångström, Łódź", "cafe creme zo angstrom lodz"},
        {"Grimm's Märchen ’s ‘Allo’", "grimms marchen s allo"},
        {"Baden-Württemberg: 1984 (2. Aufl.)", "baden wurttemberg 1984 2 aufl"},
        {"  –  ", ""},
        {"", ""},
        {"Мир ΑΘΗΝΑ 😀 €5", "мир αθηνα 5"},
        {"a\xff"
         "b\xc3",
         "a b"},  // broken UTF-8 ends words
    };
    // The input is streamed after a failed comparison so the message names the case.
    for (const auto& [text, folded] : cases) EXPECT_EQ(data::foldText(text), folded) << text;
}

// Folding must keep prefixes: the fold of any leading part of a word begins the fold of the whole
// word, so a typed beginning still finds the word, e.g. "Bau" gives "bau", which begins "baur"
// from "Bauer".
TEST(FoldText, AWordThatBeginsAnotherFoldsToTheBeginningOfItsFold) {
    const char* words[] = {"Mueller", "Müller", "Straße", "Quelle", "Grimm's", "Bauer", "Œuvre"};
    for (std::string_view word : words) {
        std::string whole = data::foldText(word);
        for (std::size_t length = 1; length < word.size(); ++length) {
            std::string_view start = word.substr(0, length);
            // A byte of the form 10xxxxxx continues the previous character, so cutting before it
            // would leave a broken UTF-8 sequence, which ends words; those cuts are skipped.
            if ((static_cast<unsigned char>(word[length]) & 0xC0) == 0x80) continue;
            EXPECT_TRUE(whole.starts_with(data::foldText(start))) << start << " of " << word;
        }
    }
}

// Quotation marks and the dash separate words and are never reported, while the original keeps its
// apostrophe and umlaut.
TEST(FoldText, GivesEachWordAsWritten) {
    std::vector<std::pair<std::string, std::string>> words;
    data::forEachWord("„Die Kinder aus Bullerbü“ – Grimm's",
                      [&](auto folded, auto original) { words.emplace_back(folded, original); });
    std::vector<std::pair<std::string, std::string>> expected = {{"die", "Die"},
                                                                 {"kinder", "Kinder"},
                                                                 {"aus", "aus"},
                                                                 {"bullerbu", "Bullerbü"},
                                                                 {"grimms", "Grimm's"}};
    EXPECT_EQ(words, expected);
}

}  // namespace
