/*
 * Checks ProfileForProgram against a table of program paths and four profile texts. Each table row
 * runs as its own test, named after the row.
 */
#include <gtest/gtest.h>

#include "qm27/foreground/foreground.h"

namespace qm27::foreground {
namespace {

struct MatchCase {
  const char* name;
  const char* program;
  std::array<std::string, 4> texts;
  // Index of the text expected to match, or no value when none should match.
  std::optional<int> expected;
};

class ProfileForProgramTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ProfileForProgramTest, PicksTheFirstProfileWhoseTextIsInTheProgramPath) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(ProfileForProgram(c.program, c.texts), c.expected);
}

// The rows set out the expected rules. Matching ignores letter case, including for non-ASCII
// letters. A text needs at least four characters, counted as characters and not bytes. The lowest
// index wins when several texts match. kUnknownProgram matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileForProgramTest,
    ::testing::Values(
        MatchCase{"CapitalsInThePath", "/opt/GEDIT/bin/GEdit", {"", "gedit", "", ""}, 1},
        MatchCase{"CapitalsInTheText", "/usr/bin/inkscape", {"INKSCAPE", "", "", ""}, 0},
        MatchCase{"FourCharactersMatch", "/usr/bin/gimp", {"", "", "gimp", ""}, 2},
        MatchCase{"ThreeCharactersNever", "/usr/bin/vim", {"vim", "vim", "vim", "vim"}, std::nullopt},
        MatchCase{"EmptyTextsNever", "/usr/bin/vim", {"", "", "", ""}, std::nullopt},
        MatchCase{"LowerProfileWinsWhenTwoMatch", "/usr/games/quake3", {"", "games", "quake3", ""}, 1},
        MatchCase{
            "NoTextMatches", "/usr/bin/firefox-esr", {"chromium", "gedit", "blender", "krita"}, std::nullopt},
        MatchCase{"UnknownProgramMatchesNoText",
                  "<unknown>",
                  {"unknown", "know", "<unknown>", "nown>"},
                  std::nullopt},
        MatchCase{"NonAsciiLetters", "/home/zoë/ÉDITEUR/bin/app", {"", "", "", "éditeur"}, 3},
        MatchCase{"ThreeNonAsciiLettersNever", "/opt/äöü/app", {"äöü", "", "", ""}, std::nullopt}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm27::foreground
