// Target folders with names outside the ANSI code page ("Игры") on Windows:
// extract and get create them, and remove what they created after a failure,
// under their real names, as the wide API lists them.
#include "cli_run.hpp"
#include "host/text_windows.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace diskorra::test {
namespace {

// The names in dir, as FindFirstFileW gives them; nullopt when dir cannot be listed.
std::optional<std::vector<std::wstring>> namesIn(const std::string& dir) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((*win::wideFromUtf8(dir) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::wstring> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Node> sampleTree() {
    return {fileNode("a.txt", "alpha"), dirNode("sub", {fileNode("c.txt", "gamma")})};
}

TEST(WindowsNonAsciiDirs, ExtractCreatesTheTargetAndItsParentsUnderTheirNames) {
    TempDir temp;
    makeImage(sampleTree()).writeTo(temp / "game.iso");
    CliResult r = runCliWith({"extract", temp / "game.iso", temp / "Игры/Jogos ção"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::wstring>{L"game.iso", L"Игры"}));
    EXPECT_EQ(namesIn(temp / "Игры"), std::vector<std::wstring>{L"Jogos ção"});
    EXPECT_EQ(namesIn(temp / "Игры/Jogos ção"), (std::vector<std::wstring>{L"a.txt", L"sub"}));
    EXPECT_EQ(namesIn(temp / "Игры/Jogos ção/sub"), std::vector<std::wstring>{L"c.txt"});
}

TEST(WindowsNonAsciiDirs, AFailedExtractRemovesTheDirectoriesItCreated) {
    TempDir temp;
    writeFile(temp / "none.iso", std::string(0x20000, 'x'));
    CliResult r = runCliWith({"extract", temp / "none.iso", temp / "Игры/Jogos"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Not a valid XBOX ISO File."), std::string::npos) << r.err;
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::wstring>{L"none.iso"});
}

TEST(WindowsNonAsciiDirs, GetCopiesIntoAFolderCreatedUnderItsName) {
    TempDir temp;
    makeImage(sampleTree()).writeTo(temp / "game.iso");
    CliResult r = runCliWith({"get", temp / "game.iso", "SUB", "a.txt", "-C", temp / "Игры/Jogos"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(namesIn(temp.path()), (std::vector<std::wstring>{L"game.iso", L"Игры"}));
    EXPECT_EQ(namesIn(temp / "Игры/Jogos"), (std::vector<std::wstring>{L"a.txt", L"sub"}));
    EXPECT_EQ(namesIn(temp / "Игры/Jogos/sub"), std::vector<std::wstring>{L"c.txt"});

    // An existing folder of that name is copied into, and a file there is refused unless asked.
    r = runCliWith({"get", temp / "game.iso", "a.txt", "-C", temp / "Игры/Jogos"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("exists; use --force"), std::string::npos) << r.err;
    r = runCliWith({"get", temp / "game.iso", "a.txt", "-C", temp / "Игры/Jogos", "--force"});
    EXPECT_EQ(r.code, 0) << r.err;
}

} // namespace
} // namespace diskorra::test
