// qm27tctl run as a program against virtual devices: list and info, and each
// cause of failure as every command reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "qm27/comm/link_failure.h"
#include "qm27/testsupport/mouse_link.h"
#include "qm27/testsupport/scripted_peer.h"
#include "qm27/testsupport/temp_device_dir.h"
#include "tool_run.h"

namespace {

using qm27::cli::test::CanDropPermissionOverride;
using qm27::cli::test::RunTool;
using qm27::cli::test::ToolRun;
using qm27::cli::test::WithoutPermissionOverride;
using qm27::testsupport::ScriptedPeer;
using qm27::testsupport::StartVirtualMouse;
using qm27::testsupport::TempDeviceDir;

// Runs qm27tctl against the devices under dir and captures its exit code, stdout and stderr.
ToolRun Tool(const TempDeviceDir& dir, const std::string& args) { return RunTool(dir.Root(), args); }

// Only mice are listed; the peer "c" with a keyboard descriptor is left out. The JSON gives the
// ids in decimal: 1209 is 4617, b327 is 45863, 0001 is 1, and version 2.00 is 512.
TEST(DeviceCli, ListShowsEveryMouseWithIdsAndVersion) {
  TempDeviceDir dir;
  auto first = StartVirtualMouse(dir, {.name = "a"});
  auto second = StartVirtualMouse(dir, {.name = "b", .productId = 0x0001});
  ScriptedPeer keyboard(dir.Devices(), {.name = "c", .descriptor = qm27::testsupport::KeyboardDescriptor()});
  ToolRun run = Tool(dir, "list");
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ(first->SocketPath() + "  1209:b327  version 2.00\n" + second->SocketPath() +
                "  1209:0001  version 2.00\n",
            run.out);

  run = Tool(dir, "list --json");
  EXPECT_EQ(0, run.exitCode);
  EXPECT_EQ("[{\"path\": \"" + first->SocketPath() +
                "\", \"vendorId\": 4617, \"productId\": 45863, \"versionNumber\": 512}, "
                "{\"path\": \"" +
                second->SocketPath() + "\", \"vendorId\": 4617, \"productId\": 1, \"versionNumber\": 512}]\n",
            run.out);
}

// Profile 2 and DPI step 4 are set before the run so they stand out from the other profiles'
// defaults. productValue 0x00ABCDEF shows as hex in the text and as 11259375 in the JSON.
TEST(DeviceCli, InfoShowsVersionProfilesStepsAndRates) {
  TempDeviceDir dir;
  auto mouse = StartVirtualMouse(dir, {.productValue = 0x00ABCDEF});
  ASSERT_TRUE(mouse->SelectProfile(2));
  ASSERT_TRUE(mouse->SelectDpiStep(4));
  ToolRun run = Tool(dir, "info");
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("device           " + mouse->SocketPath() +
                "\n"
                "version value    0x00abcdef\n"
                "active profile   2\n"
                "active rate      3 (1000 Hz)\n"
                "active DPI step  4\n"
                "profile  DPI step  report rate\n"
                "0        1         3 (1000 Hz)\n"
                "1        1         3 (1000 Hz)\n"
                "2        4         3 (1000 Hz)\n"
                "3        1         3 (1000 Hz)\n",
            run.out);

  // --device names the mouse instead of letting the tool take the first one found.
  run = Tool(dir, "info --json --device " + mouse->SocketPath());
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("{\"device\": \"" + mouse->SocketPath() +
                "\", \"versionValue\": 11259375, \"activeProfile\": 2, \"activeRate\": 3, "
                "\"activeDpiStep\": 4, \"profiles\": [{\"dpiStep\": 1, \"reportRate\": 3}, "
                "{\"dpiStep\": 1, \"reportRate\": 3}, {\"dpiStep\": 4, \"reportRate\": 3}, "
                "{\"dpiStep\": 1, \"reportRate\": 3}]}\n",
            run.out);
}

// One row of the failure table. setUp breaks the fresh mouse or writes files, then returns the
// arguments; named must appear within stderr's single line.
struct FailureCase {
  const char* cause;
  // Prepares the mouse and returns the command line's arguments.
  std::function<std::string(TempDeviceDir&, qm27::vmouse::VirtualMouse&)> setUp;
  int exitCode;
  std::string named;  // the text naming the cause, somewhere in the one line
  // Rows that need a permission denial to take effect run without the permission override; when
  // that cannot be done, the row is reported as a failure rather than skipped.
  bool unprivileged = false;
};

// Each cause of failure, in whichever command meets it, prints one line that
// names it and exits with that cause's code.
TEST(DeviceCli, EachFailurePrintsOneLineNamingItsCauseAndExitsWithItsCode) {
  // Clearing every permission bit on the socket file makes opening it fail, but only for a process
  // without the permission override, hence the unprivileged rows.
  const auto forbid = [](qm27::vmouse::VirtualMouse& mouse) {
    std::filesystem::permissions(mouse.SocketPath(), std::filesystem::perms::none);
  };
  const FailureCase cases[] = {
      {"no mouse",
       [](auto&, auto& mouse) {
         // With the only mouse unplugged there is nothing to find, so info, like list below, stops
         // with code 2.
         mouse.Unplug();
         return std::string("info");
       },
       2, "no QM27T mouse found"},
      {"no mouse to list",
       [](auto&, auto& mouse) {
         mouse.Unplug();
         return std::string("list");
       },
       2, "no QM27T mouse found"},
      {"no mouse at the path",
       [](auto& dir, auto&) { return "read --device " + dir.Devices() + "/gone.vhid"; }, 2,
       "gone.vhid: no QM27T mouse found"},
      {"no permission",
       [&](auto&, auto& mouse) {
         forbid(mouse);
         return std::string("info");
       },
       // The hint names the rule where udev reads it, or the copy in the build's
       // program folder (this test sits beside qm27tctl).
       3, "permission denied on a HID device node; " + qm27::UdevRuleHint(), true},
      {"no permission on the path",
       [&](auto&, auto& mouse) {
         forbid(mouse);
         return "apply --device " + mouse.SocketPath();
       },
       3, ": permission denied on a HID device node; install the udev rule", true},
      {"unplugged during the command",
       [](auto&, auto& mouse) {
         // UnplugAtCommand counts from the commands received so far, so +1 makes the first command
         // of this run, the version read, meet the unplug.
         mouse.UnplugAtCommand(mouse.CommandsReceived() + 1);
         return std::string("info");
       },
       4, "reading the version of "},
      {"unplugged while reading the pages",
       [](auto&, auto& mouse) {
         // +40 lets the first page reads succeed, so the unplug lands while the pages are being
         // read.
         mouse.UnplugAtCommand(mouse.CommandsReceived() + 40);
         return std::string("read");
       },
       4, "reading the mouse's flash pages: the mouse went away (unplugged) during the command"},
      {"lost reply",
       [](auto&, auto& mouse) {
         // One dropped reply makes the first command time out; the text before ": " names the step
         // that was running.
         mouse.DropReplies(1);
         return std::string("info");
       },
       5, ": the mouse did not answer in time"},
      {"lost reply while applying",
       [](auto&, auto& mouse) {
         // A reply lost on the third command of this apply falls within the page read, so the
         // message names the reading stage with the cause in parentheses.
         mouse.DropReplyAtCommand(mouse.CommandsReceived() + 3);
         return std::string("apply");
       },
       5, "reading the mouse's flash pages failed (the mouse did not answer in time)"},
      {"a reply that does not confirm",
       [](auto&, auto& mouse) {
         // A corrupted reply differs from a lost one: the answer arrives but does not confirm,
         // which gives code 6, not 5.
         mouse.CorruptReplies(1);
         return std::string("read");
       },
       6, "the mouse's reply did not confirm the command"},
      {"refused argument", [](auto&, auto&) { return std::string("info --colour"); }, 64,
       "info: unexpected argument \"--colour\""},
      {"refused value", [](auto&, auto&) { return std::string("apply --profile 5"); }, 64,
       "apply: --profile takes a profile number from 1 to 4"},
      {"bad file", [](auto& dir, auto&) { return "profile show " + dir.File("none.gmp"); }, 11, "none.gmp"},
      {"bad descriptor file",
       [](auto& dir, auto&) {
         // A file of a few descriptor bytes that the tool refuses as malformed, with the bad-file
         // code 11.
         std::ofstream(dir.File("broken.bin"), std::ios::binary)
             << std::string("\x05\x01\x09\x02\xA1\x01", 6);
         return "hid-caps " + dir.File("broken.bin");
       },
       11, "broken.bin: malformed report descriptor"},
  };
  // Each row starts from a new device folder and a new mouse, so one row's unplug or permission
  // change cannot reach the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    if (c.unprivileged && !CanDropPermissionOverride()) {
      ADD_FAILURE() << "cannot run the tool without the permission override (setpriv missing?)";
      continue;
    }
    TempDeviceDir dir;
    auto mouse = StartVirtualMouse(dir);
    const std::string args = c.setUp(dir, *mouse);
    // Rows that are not unprivileged pass an empty prefix and run as the test itself does.
    ToolRun run = RunTool(dir.Root(), args, c.unprivileged ? WithoutPermissionOverride() : "");
    EXPECT_EQ(c.exitCode, run.exitCode) << run.err;
    // A failure prints nothing on stdout. stderr must begin with "qm27tctl: " and hold exactly one
    // newline, the one-line form that Fail and FailLink give.
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0u, run.err.rfind("qm27tctl: ", 0)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(c.named)) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  }
}

TEST(DeviceCli, HelpListsEveryExitCode) {
  TempDeviceDir dir;
  const ToolRun run = RunTool(dir.Root(), "--help");
  EXPECT_EQ(0, run.exitCode);
  // Single-digit codes appear after four spaces and two-digit codes after three, from the two
  // spaces plus %3d in PrintUsage.
  for (const char* line :
       {"    2  no QM27T mouse found", "    3  permission denied on a HID device node",
        "    4  the mouse went away (unplugged)", "    5  the mouse did not answer in time",
        "    6  the mouse's reply did not confirm", "   11  an input file cannot be read",
        "   64  the command line was refused"})
    EXPECT_NE(std::string::npos, run.out.find(line)) << line << "\n" << run.out;

  // The README's table lists the same codes.
  const char* source = std::getenv("QM27T_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "QM27T_TEST_SOURCE_DIR is set by ctest";
  // README.md lies two folders above the test source folder that ctest passes in.
  std::ifstream readme(std::filesystem::path(source) / ".." / ".." / "README.md");
  ASSERT_TRUE(readme) << source;
  std::set<int> inReadme, inHelp;
  // row matches README table lines such as "| 2 | text |"; helpLine matches an indented number,
  // two spaces and text, as PrintUsage writes each code.
  const std::regex row(R"(^\| (\d+) \| .+ \|$)"), helpLine(R"(^ +(\d+)  \S.*$)");
  std::smatch match;
  for (std::string text; std::getline(readme, text);)
    if (std::regex_match(text, match, row)) inReadme.insert(std::stoi(match[1]));
  // Only the part from "exit codes" on is scanned, so only the code list is compared.
  std::istringstream help(run.out.substr(run.out.find("exit codes")));
  for (std::string text; std::getline(help, text);)
    if (std::regex_match(text, match, helpLine)) inHelp.insert(std::stoi(match[1]));
  EXPECT_EQ(inReadme, inHelp);
  // A lower bound, so two empty sets cannot pass as equal.
  EXPECT_GE(inHelp.size(), 17u);
}

// A keyboard interface opens but fails OpenMouse's capability check, which gives code 2 and
// exactly this message.
TEST(DeviceCli, InfoRefusesAnInterfaceThatIsNoMouse) {
  TempDeviceDir dir;
  ScriptedPeer keyboard(dir.Devices(),
                        {.name = "kbd", .descriptor = qm27::testsupport::KeyboardDescriptor()});
  ToolRun run = Tool(dir, "info --device " + keyboard.Path());
  EXPECT_EQ(2, run.exitCode);
  EXPECT_EQ("qm27tctl: " + keyboard.Path() + " is no QM27T mouse interface\n", run.err);
}

}  // namespace
