// qm27tctl list / info run as a program against virtual devices.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "qm27/testsupport/mouse_link.h"
#include "qm27/testsupport/scripted_peer.h"
#include "qm27/testsupport/temp_device_dir.h"

namespace {

using qm27::testsupport::ScriptedPeer;
using qm27::testsupport::StartVirtualMouse;
using qm27::testsupport::TempDeviceDir;

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

ToolRun Tool(const TempDeviceDir& dir, const std::string& args) {
  const std::string errFile = dir.File("stderr");
  const std::string command =
      std::string(std::getenv("QM27T_RUNTIME_DIR")) + "/qm27tctl " + args + " 2>" + errFile;
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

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

  run = Tool(dir, "info --json --device " + mouse->SocketPath());
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("{\"device\": \"" + mouse->SocketPath() +
                "\", \"versionValue\": 11259375, \"activeProfile\": 2, \"activeRate\": 3, "
                "\"activeDpiStep\": 4, \"profiles\": [{\"dpiStep\": 1, \"reportRate\": 3}, "
                "{\"dpiStep\": 1, \"reportRate\": 3}, {\"dpiStep\": 4, \"reportRate\": 3}, "
                "{\"dpiStep\": 1, \"reportRate\": 3}]}\n",
            run.out);
}

struct ErrorCase {
  const char* name;
  std::function<std::string(TempDeviceDir&, qm27::vmouse::VirtualMouse&)> setUp;  // returns args
  std::string message;  // expected start of stderr after "qm27tctl: "
};

TEST(DeviceCli, ErrorsAreOneLineAndAFailingExitCode) {
  const ErrorCase cases[] = {
      {"no mouse",
       [](auto&, auto& mouse) {
         mouse.Unplug();
         return std::string("info");
       },
       "no QM27T mouse found"},
      {"no mouse to list",
       [](auto&, auto& mouse) {
         mouse.Unplug();
         return std::string("list");
       },
       "no QM27T mouse found"},
      {"no device at the path",
       [](auto& dir, auto&) { return "info --device " + dir.Devices() + "/gone.vhid"; }, "no device at "},
      {"no reply",
       [](auto&, auto& mouse) {
         mouse.DropReplies(100);
         return std::string("info");
       },
       "no valid reply from the mouse at "},
      {"unplugged while asked",
       [](auto&, auto& mouse) {
         mouse.UnplugAtCommand(mouse.CommandsReceived() + 1);
         return std::string("info");
       },
       "the mouse at "},
      {"bad argument", [](auto&, auto&) { return std::string("info --colour"); },
       "info: unexpected argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDeviceDir dir;
    auto mouse = StartVirtualMouse(dir);
    ToolRun run = Tool(dir, c.setUp(dir, *mouse));
    EXPECT_NE(0, run.exitCode);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0u, run.err.rfind("qm27tctl: " + c.message, 0)) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
  }
}

TEST(DeviceCli, InfoRefusesAnInterfaceThatIsNoMouse) {
  TempDeviceDir dir;
  ScriptedPeer keyboard(dir.Devices(),
                        {.name = "kbd", .descriptor = qm27::testsupport::KeyboardDescriptor()});
  ToolRun run = Tool(dir, "info --device " + keyboard.Path());
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("qm27tctl: " + keyboard.Path() + " is no QM27T mouse interface\n", run.err);
}

}  // namespace
