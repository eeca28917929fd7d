// Names for the console's hard disk: what FATX refuses, and the one rule that
// shortens a title while keeping what tells two discs apart.
#include "image/fatx_names.hpp"

#include <gtest/gtest.h>

namespace diskorra::fatx {
namespace {

void expectFatxSafe(const std::string& name, std::size_t suffix) {
    EXPECT_LE(name.size() + suffix, kMaxNameLength) << name;
    EXPECT_EQ(nameProblem(name), "") << name;
    if (!name.empty()) {
        EXPECT_NE(name.front(), ' ') << name;
        EXPECT_NE(name.back(), ' ') << name;
        EXPECT_NE(name.back(), '.') << name;
    }
}

TEST(FatxNames, TitlesBecomeNamesFatxHolds) {
    const struct {
        const char* title;
        std::size_t suffix;
        const char* expected;
    } cases[] = {
        {"Halo", 6, "Halo"},
        // Language lists go first, and that is enough here.
        {"Halo - Combat Evolved (USA) (En,Fr,De,Es,It,Ja) (Rev 1)", 6, "Halo - Combat Evolved (USA) (Rev 1)"},
        // Then other tags, from the last.
        {"Halo - Combat Evolved (USA) (En,Fr,De,Es,It,Ja) (Rev 1) (Beta)", 8, "Halo - Combat Evolved (USA)"},
        // Then the title is cut at a word; region and disc stay.
        {"Star Wars Knights of the Old Republic (USA) (Disc 1)", 6, "Star Wars Knights of (USA) (Disc 1)"},
        {"Star Wars Knights of the Old Republic (USA) (Disc 2)", 6, "Star Wars Knights of (USA) (Disc 2)"},
        // Without tags, the title alone is cut at a word.
        {"The Lord of the Rings The Return of the King Collectors Edition", 6, "The Lord of the Rings The Return of"},
        {"The Lord of the Rings The Return of the King", 4, "The Lord of the Rings The Return of"},
        // Accents and ligatures as plain letters.
        {"Pok\xC3\xA9mon \xC3\x86on Stra\xC3\x9F" "e", 4, "Pokemon AEon Strasse"},
        {"\xC3\x89" "cole \xC5\x93uvre", 4, "Ecole oeuvre"},
        // ':' reads as a dash; the ends lose spaces and dots.
        {"Halo: Combat Evolved", 6, "Halo - Combat Evolved"},
        {"  Tony Hawk's Pro Skater 4...", 4, "Tony Hawk's Pro Skater 4"},
        // Nothing FATX takes: the caller falls back to another name.
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string name = safeName(c.title, c.suffix);
        EXPECT_EQ(name, c.expected);
        expectFatxSafe(name, c.suffix);
    }
}

TEST(FatxNames, EachCharacterFatxRefusesIsReplaced) {
    for (char c : std::string("\"*+,/;<=>?\\|\x01\x7F")) {
        SCOPED_TRACE(int(c));
        EXPECT_FALSE(takesCharacter(c));
        const std::string name = safeName(std::string("Game") + c + "Two", 4);
        EXPECT_EQ(name, "Game Two");
        EXPECT_NE(nameProblem(std::string("Game") + c + "Two.iso"), "");
    }
    for (char c : std::string(" !#$%&'()-.@[]^_`{}~azAZ09")) {
        SCOPED_TRACE(int(c));
        EXPECT_TRUE(takesCharacter(c));
        EXPECT_EQ(safeName(std::string("Game") + c + "Two", 4), std::string("Game") + c + "Two");
    }
}

TEST(FatxNames, ProblemsSayWhy) {
    const struct {
        std::string name;
        const char* problem; // a part of the reason, "" for a name FATX holds
    } cases[] = {
        {"Halo.1.cci", ""},
        {std::string(42, 'a'), ""},
        {std::string(43, 'a'), "43 characters long, more than the 42 FATX holds"},
        {"Halo: Combat.iso", "':'"},
        {"Pok\xC3\xA9mon.iso", "non-ASCII"},
    };
    for (const auto& c : cases) {
        const std::string problem = nameProblem(c.name);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
    }
}

} // namespace
} // namespace diskorra::fatx
