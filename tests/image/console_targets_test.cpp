// What each --for target takes and refuses, and the names of several games
// going into one folder.
#include "image/console_targets.hpp"
#include "image/image_error.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

// Follows an output from its target to its name. rulesOf and formatFor turn a target and the
// explicit choices into an OutputFormat or an ImageError, gameName settles the name of one game,
// and distinctNames keeps the names of a batch apart. Naming takes the format too, since splitting
// affects how long a name may be.
TEST(ConsoleTargets, FormatsFollowTheTargetAndExplicitChoicesItTakes) {
    using K = ContainerKind;
    const struct {
        Target target;
        // No value means that no kind was asked for, and the target's own choice applies.
        std::optional<K> kind;
        // False means splitting was not asked for, not that it is forbidden: Stellar with false
        // still writes split.
        bool split;
        bool refused;
        K written;
        bool writtenSplit;
    } cases[] = {
        {Target::Xemu, std::nullopt, false, false, K::Plain, false},
        {Target::Xemu, K::Cci, false, true, K::Plain, false},
        {Target::Xemu, std::nullopt, true, true, K::Plain, false},
        {Target::Dashboard, std::nullopt, false, false, K::Plain, true},
        {Target::Dashboard, K::Cso, false, true, K::Plain, true},
        {Target::Cerbios, std::nullopt, false, false, K::Cci, true},
        {Target::Cerbios, K::Plain, true, true, K::Cci, true},
        {Target::Stellar, std::nullopt, false, false, K::Cso, true},
        {Target::Stellar, K::Plain, false, false, K::Plain, true},
        {Target::Stellar, K::Cci, false, true, K::Cso, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rulesOf(c.target).name) + (c.kind ? " kind given" : "") + (c.split ? " split" : ""));
        OutputFormat format;
        format.level = 3;
        if (c.refused) {
            EXPECT_THROW(formatFor(rulesOf(c.target), c.kind, c.split, format), ImageError);
            // A refused row has no format to look at, so its last two columns go unused.
            continue;
        }
        const OutputFormat written = formatFor(rulesOf(c.target), c.kind, c.split, format);
        EXPECT_EQ(written.kind, c.written);
        EXPECT_EQ(written.split, c.writtenSplit);
        EXPECT_EQ(written.level, 3) << "what the target does not rule stays";
    }
}

TEST(ConsoleTargets, GamesSharingANameTakeTheirStemsThenNumbers) {
    const OutputFormat format{ContainerKind::Cci, true};
    const struct {
        const char* what;
        std::vector<std::string> names, stems, expected;
        // In these rows the count equals the number of games whose name differs from their title.
        std::size_t notes;
    } cases[] = {
        {"distinct titles", {"Halo", "Fable"}, {"a", "b"}, {"Halo", "Fable"}, 0},
        {"two discs of one game", {"Game", "Game"}, {"Game (Disc 1)", "Game (Disc 2)"}, {"Game (Disc 1)", "Game (Disc 2)"}, 2},
        {"one title, case apart (FATX ignores case)", {"Halo", "HALO"}, {"Halo (USA)", "Halo (Europe)"}, {"Halo (USA)", "Halo (Europe)"}, 2},
        {"two games with one title and one stem", {"Halo", "Halo"}, {"halo", "halo"}, {"halo", "Halo (2)"}, 2},
        {"a stem that is another game's title", {"Halo", "Halo", "Fable"}, {"Fable", "x"}, {"Halo", "x", "Fable"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> stems = c.stems;
        // The last row gives two stems for three games, so Fable gets "z" and must still keep its
        // title.
        stems.resize(c.names.size(), "z");
        std::vector<std::string> notes;
        EXPECT_EQ(distinctNames(c.names, stems, format, notes), c.expected);
        EXPECT_EQ(notes.size(), c.notes);
    }
}

TEST(ConsoleTargets, AGameNameIsChosenOrMadeFromTitleThenStem) {
    const OutputFormat split{ContainerKind::Cso, true};
    // A title is adapted to make a name, here by replacing the colon.
    EXPECT_EQ(gameName("", "Halo: Combat Evolved", "stem", split), "Halo - Combat Evolved");
    EXPECT_EQ(gameName("", "", "Halo (USA)", split), "Halo (USA)");
    EXPECT_EQ(gameName("", "\xE6\x97\xA5", "Halo (USA)", split), "Halo (USA)");
    EXPECT_EQ(gameName("Mine", "Halo", "stem", split), "Mine");
    // A chosen name is refused rather than altered, unlike a title.
    EXPECT_THROW(gameName("Mine?", "Halo", "stem", split), ImageError);
    EXPECT_THROW(gameName(std::string(37, 'm'), "Halo", "stem", split), ImageError);
    // With ".1.cso" added, 36 characters make 42, the most FATX allows in a name; 37 would make
    // 43.
    EXPECT_EQ(gameName(std::string(36, 'm'), "Halo", "stem", split), std::string(36, 'm'));
    EXPECT_EQ(gameName(std::string(38, 'm'), "Halo", "stem", OutputFormat{ContainerKind::Plain, false}), std::string(38, 'm'));
    // With neither title nor stem usable there is no name left to fall back on.
    EXPECT_THROW(gameName("", "\xE6\x97\xA5", "\xE6\x97\xA5", split), ImageError);
}

} // namespace
} // namespace diskorra
