/*
 * Fixed German word lists from which the catalogue writer draws names, cities and the parts of
 * titles, reviews and remarks. Many entries carry umlauts or ß, so the generated data holds
 * non-ASCII text in names, titles, labels and addresses. Each list is a constexpr array in an
 * unnamed namespace, handed out through an accessor that returns a read-only span over it.
 */
#include "data/make_catalogue/german_words.h"

#include <array>

namespace catalogue::words {

namespace {

// First names of authors and of generated readers.
constexpr std::array<std::string_view, 40> kFirstNames = {
    "Jürgen",  "Jörg",   "Käthe",    "Björn",    "Günter", "Sören",  "Anna",   "Lena",
    "Max",     "Sophie", "Lukas",    "Mia",      "Jonas",  "Hannah", "Elias",  "Emilia",
    "Özlem",   "Renée",  "Uwe",      "Gisela",   "Hans",   "Grete",  "Klaus",  "Ingeborg",
    "Heinz",   "Ursula", "Matthias", "Brigitte", "Stefan", "Andrea", "Thomas", "Sabine",
    "Michael", "Petra",  "Wolfgang", "Monika",   "Frieda", "Änne",   "Dörte",  "Jens"};

// Last names of authors and generated readers, and the source of the shelf label's three-character
// name part, which prefix cuts by characters, so Öztürk gives Özt.
constexpr std::array<std::string_view, 48> kLastNames = {
    "Müller",  "Schäfer",  "Weiß",       "Groß",    "Köhler",  "Böhm",      "Krämer",   "Jäger",
    "Völker",  "Hoffmann", "Schröder",   "Köster",  "Meißner", "Strauß",    "Fuß",      "Brückner",
    "Süß",     "Löwe",     "Hübner",     "Günther", "Schmidt", "Schneider", "Fischer",  "Weber",
    "Meyer",   "Wagner",   "Becker",     "Schulz",  "Koch",    "Richter",   "Klein",    "Wolf",
    "Neumann", "Schwarz",  "Zimmermann", "Braun",   "Krüger",  "Hofmann",   "Hartmann", "Lange",
    "Schmitt", "Werner",   "Krause",     "Lehmann", "Schmid",  "Schulze",   "Maier",    "Öztürk"};

// Publisher ids are assigned from 1 in this order, and the array's size becomes
// summary_.publishers. The two entries with an empty city are written without a city.
constexpr std::array<Name, 24> kPublishers = {{
    {"Verlag Sonnenhügel", "München"},
    {"Edition Möwe", "Lübeck"},
    {"Buchhaus am Fluss", "Köln"},
    {"Grünwald & Söhne", "Düsseldorf"},
    {"Ährenfeld Verlag", "Göttingen"},
    {"Straßmann Verlag", "Würzburg"},
    {"Lesezeichen Verlag", "Gießen"},
    {"Fuchsbau Kinderbuch", "Nürnberg"},
    {"Verlag Kleine Schritte", "Tübingen"},
    {"Hörwerk Audio", "Hamburg"},
    {"Bühne & Bild", "Saarbrücken"},
    {"Weißdorn Verlag", "Osnabrück"},
    {"Morgenrot Edition", "Fürth"},
    {"Bärenklau Verlag", "Bielefeld"},
    {"Lichtung Sachbuch", "Münster"},
    {"Rabenfeder Verlag", "Erfurt"},
    {"Spielwiese Verlag", "Bremen"},
    {"Kartenhaus Geographie", "Kassel"},
    {"Schlüsselblume Verlag", "Dresden"},
    {"Verlag Übersee", "Bremerhaven"},
    {"Quellwasser Verlag", ""},
    {"Edition Gänseblümchen", "Lüneburg"},
    {"Mühlbach Verlag", ""},
    {"Südwind Bücher", "Freiburg im Breisgau"},
}};

// Used for readers' CITY and for titles of the form "Reise nach …".
constexpr std::array<std::string_view, 20> kCities = {
    "München",  "Köln",        "Düsseldorf", "Göttingen",  "Würzburg", "Lübeck", "Gießen",
    "Nürnberg", "Saarbrücken", "Osnabrück",  "Tübingen",   "Fürth",    "Zürich", "Wien",
    "Graz",     "Bozen",       "Straßburg",  "Regensburg", "Lüneburg", "Passau"};

// Either the start of a title or both halves joined by "und". Every entry starts with an ASCII
// capital D, so lowerFirst turns the second half into "die …", "der …" or "das …".
constexpr std::array<std::string_view, 30> kSubjects = {
    "Der Fuchs",        "Die Möwe",       "Das Mädchen",   "Der Schlüssel",  "Die Brücke",
    "Der Bär",          "Das Märchen",    "Die Bäckerin",  "Der Förster",    "Die Straße",
    "Das Schloss",      "Der Wächter",    "Die Königin",   "Der Flößer",     "Das Geschenk",
    "Die Tür",          "Der Löwe",       "Die Schülerin", "Das Fräulein",   "Der Großvater",
    "Die Grünen Hügel", "Der Zauberer",   "Das Rätsel",    "Die Füchsin",    "Der Kapitän",
    "Die Uhr",          "Der Bücherwurm", "Das Mühlrad",   "Die Nachtigall", "Der Schneemann"};

// Genitive phrases that follow "Das Geheimnis", "Kleine Geschichte" or "Die Rückkehr", as in "Das
// Geheimnis der alten Mühle".
constexpr std::array<std::string_view, 24> kGenitives = {
    "der alten Mühle", "des Schäfers",     "der Großstadt", "des Nordens",        "der Weißen Rose",
    "der Bücherei",    "des Flößers",      "der Südsee",    "des Försters",       "der Möwen",
    "der Straßenbahn", "des Glücks",       "der Bäume",     "des Königs",         "der Füchse",
    "der Zeit",        "des Schwarzwalds", "der Gärtnerin", "der Großeltern",     "des Leuchtturms",
    "der Sterne",      "des Mondes",       "der Brüder",    "der Übermorgenstadt"};

// Place phrases appended to a subject, as in "Der Fuchs im Moor".
constexpr std::array<std::string_view, 20> kPlaces = {"im Moor",
                                                      "am Fluss",
                                                      "über den Dächern",
                                                      "hinter der Düne",
                                                      "unter der Brücke",
                                                      "am Bodensee",
                                                      "in der Südstadt",
                                                      "im Schnee",
                                                      "auf dem Dachboden",
                                                      "im Märchenwald",
                                                      "an der Küste",
                                                      "zwischen den Welten",
                                                      "im Großstadtdschungel",
                                                      "auf der Alm",
                                                      "im Bücherturm",
                                                      "vor der Tür",
                                                      "am Ende der Straße",
                                                      "in Übersee",
                                                      "im Nebel",
                                                      "über den Wolken"};

// Feminine field names after "Grundlagen der".
constexpr std::array<std::string_view, 18> kFields = {
    "Mathematik",     "Physik",           "Chemie",     "Biologie",      "Erdkunde",
    "Musiktheorie",   "Gartengestaltung", "Astronomie", "Ernährung",     "Philosophie",
    "Programmierung", "Fotografie",       "Geologie",   "Pflanzenkunde", "Wirtschaftslehre",
    "Rhetorik",       "Kunstgeschichte",  "Psychologie"};

// Dative forms that follow "Kochen mit".
constexpr std::array<std::string_view, 12> kIngredients = {
    "Kräutern",      "Äpfeln",         "Kürbis",   "Käse",
    "Süßkartoffeln", "Pilzen",         "Nüssen",   "Gemüse aus dem Garten",
    "Beeren",        "Hülsenfrüchten", "Grünkohl", "Quark"};

// About half the titles get one of these as a subtitle.
constexpr std::array<std::string_view, 14> kSubtitles = {"Roman",
                                                         "Ein Krimi aus dem Allgäu",
                                                         "Erzählungen",
                                                         "Ein Bilderbuch",
                                                         "Sachbuch für Kinder",
                                                         "Gedichte",
                                                         "Ein Märchen",
                                                         "Jugendroman",
                                                         "Ein Reiseführer",
                                                         "Geschichten zum Vorlesen",
                                                         "Handbuch",
                                                         "Ein Kochbuch",
                                                         "Hörspiel",
                                                         "Übungsbuch mit Lösungen"};

// Each title gets one to three of these, joined by commas.
constexpr std::array<std::string_view, 20> kKeywords = {
    "Freundschaft", "Natur",   "Abenteuer", "Märchen", "Großstadt",   "Tiere",        "Geschichte",
    "Küche",        "Familie", "Schule",    "Reisen",  "Spannung",    "Wissenschaft", "Humor",
    "Fantasie",     "Umwelt",  "Musik",     "Sport",   "Übersetzung", "Heimat"};

// Two to five of these, joined by spaces, make the review that about 40 percent of titles carry.
constexpr std::array<std::string_view, 12> kReviewSentences = {
    "Eine warmherzige Geschichte über Mut und Freundschaft.",
    "Spannend erzählt und liebevoll illustriert.",
    "Für Leserinnen und Leser ab acht Jahren bestens geeignet.",
    "Der Autor führt mit leichter Hand durch schwierige Themen.",
    "Ein Klassiker, der in keiner Schulbibliothek fehlen darf.",
    "Überraschende Wendungen halten die Spannung bis zur letzten Seite.",
    "Mit zahlreichen Übungen und ausführlichen Lösungen.",
    "Die Übersetzung bewahrt den Witz des Originals.",
    "Ein Buch zum Schmökern an langen Winterabenden.",
    "Großartig recherchiert und verständlich geschrieben.",
    "Die Schauplätze reichen von der Nordsee bis zu den Alpen.",
    "Ausgezeichnet mit dem Preis der Jugendjury."};

// About one title in ten gets one of these remarks.
constexpr std::array<std::string_view, 6> kRemarks = {
    "Geschenk des Fördervereins", "leicht beschädigt", "neu eingebunden", "Signatur prüfen",
    "nur Präsenzbestand",         "Doppelexemplar"};

}  // namespace

// Each accessor returns a span over its static array, valid for the whole run.
std::span<const std::string_view> firstNames() {
    return kFirstNames;
}
std::span<const std::string_view> lastNames() {
    return kLastNames;
}
std::span<const Name> publishers() {
    return kPublishers;
}
std::span<const std::string_view> cities() {
    return kCities;
}
std::span<const std::string_view> subjects() {
    return kSubjects;
}
std::span<const std::string_view> genitives() {
    return kGenitives;
}
std::span<const std::string_view> places() {
    return kPlaces;
}
std::span<const std::string_view> fields() {
    return kFields;
}
std::span<const std::string_view> ingredients() {
    return kIngredients;
}
std::span<const std::string_view> subtitles() {
    return kSubtitles;
}
std::span<const std::string_view> keywords() {
    return kKeywords;
}
std::span<const std::string_view> reviewSentences() {
    return kReviewSentences;
}
std::span<const std::string_view> remarks() {
    return kRemarks;
}

}  // namespace catalogue::words
