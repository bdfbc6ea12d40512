// qm27tctl hid-caps run as a program on descriptor files and a virtual mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "qm27/vhid_server/vhid_server.h"
#include "qm27/vmouse/virtual_mouse.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

using qm27::cli::test::RunTool;
using qm27::cli::test::ToolRun;

// Each test gets its own temporary folder, which serves as the tool's root and holds the virtual
// device sockets.
class HidCapsCli : public ::testing::Test {
 protected:
  // Puts the hid-caps command before every argument line.
  ToolRun Tool(const std::string& args) { return RunTool(temp_.path(), "hid-caps " + args); }

  qm27::testing::TempFolder temp_;
  const std::string dir_ = temp_.path().string();
};

// QM27T_HID_CORPUS names the folder of saved report descriptor files.
std::string Corpus(const char* name) { return std::string(QM27T_HID_CORPUS) + "/" + name; }

// A single-collection descriptor prints as one JSON object. 65459 and 179 are the decimal forms of
// the usage page 0xFFB3 and report id 0xB3 seen in the text output.
TEST_F(HidCapsCli, JsonOfTheMouseDescriptorFile) {
  ToolRun run = Tool(Corpus("vendor_8byte.bin") + " --json");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\n"
            "  \"usagePage\": 65459,\n"
            "  \"usage\": 1,\n"
            "  \"inputReportByteLength\": 8,\n"
            "  \"outputReportByteLength\": 8,\n"
            "  \"featureReportByteLength\": 0,\n"
            "  \"numberLinkCollectionNodes\": 1,\n"
            "  \"numberInputButtonCaps\": 0,\n"
            "  \"numberInputValueCaps\": 1,\n"
            "  \"numberInputDataIndices\": 1,\n"
            "  \"numberOutputButtonCaps\": 0,\n"
            "  \"numberOutputValueCaps\": 1,\n"
            "  \"numberOutputDataIndices\": 1,\n"
            "  \"numberFeatureButtonCaps\": 0,\n"
            "  \"numberFeatureValueCaps\": 0,\n"
            "  \"numberFeatureDataIndices\": 0,\n"
            "  \"outputValueCaps\": [{\"usagePage\": 65459, \"reportId\": 179}]\n"
            "}\n");
}

// A descriptor with three collections gives a JSON array, counted here by how often
// numberLinkCollectionNodes appears, and text blocks headed "collection N of 3".
TEST_F(HidCapsCli, OneBlockPerCollection) {
  ToolRun json = Tool(Corpus("composite.bin") + " --json");
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.out.front(), '[');
  size_t blocks = 0;
  // ++at steps past the match just found, so the next find starts after it.
  for (size_t at = 0; (at = json.out.find("\"numberLinkCollectionNodes\"", at)) != std::string::npos; ++at)
    ++blocks;
  EXPECT_EQ(blocks, 3u);
  ToolRun text = Tool(Corpus("composite.bin"));
  EXPECT_NE(text.out.find("collection 3 of 3"), std::string::npos);
  EXPECT_NE(text.out.find("usagePage 0xFFB3 usage 0x0001"), std::string::npos);
}

// A started virtual mouse is read through its socket; versionNumber 0x0200 is the "version 2.00"
// that list shows.
TEST_F(HidCapsCli, VirtualDeviceShowsItsAttributes) {
  qm27::vmouse::Options options;
  options.folder = dir_;
  qm27::vmouse::VirtualMouse mouse(options);
  ASSERT_TRUE(mouse.Start());
  ToolRun run = Tool(mouse.SocketPath());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("versionNumber 0x0200"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("outputValueCaps[0]: usagePage 0xFFB3 reportId 0xB3"), std::string::npos);
}

// Serves the composite descriptor from a bare vhid server. A "#colNN" suffix on the path selects
// one collection, and a number past the last one exits with 2 and gives the count.
TEST_F(HidCapsCli, CollectionPathShowsThatCollectionOnly) {
  std::ifstream in(Corpus("composite.bin"), std::ios::binary);
  qm27::vhid::Hello hello;
  hello.reportDescriptor.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  qm27::vhid::Server server(dir_ + "/combo.vhid", hello, nullptr);
  ASSERT_TRUE(server.Plug());
  ToolRun all = Tool(server.SocketPath());
  EXPECT_NE(all.out.find("collection 2 of 3 (" + server.SocketPath() + "#col02)"), std::string::npos)
      << all.out;
  ToolRun third = Tool(server.SocketPath() + "#col03 --json");
  EXPECT_EQ(third.exitCode, 0) << third.err;
  // rfind with position 0 checks that the output starts with that collection's object alone.
  EXPECT_EQ(third.out.rfind("{\n  \"usagePage\": 65459,", 0), 0u) << third.out;
  ToolRun fourth = Tool(server.SocketPath() + "#col04");
  EXPECT_EQ(fourth.exitCode, 2);
  EXPECT_NE(fourth.err.find("has 3 collection(s)"), std::string::npos);
}

// A missing file, a malformed descriptor, no argument and a file with no descriptor each give one
// line on stderr, a non-zero code and no stdout.
TEST_F(HidCapsCli, ErrorsAreOneLineAndNonZero) {
  std::ofstream(dir_ + "/broken.bin", std::ios::binary) << std::string("\x05\x01\x09\x02\xA1\x01", 6);
  struct Case {
    std::string args;
    int exitCode;
    const char* message;
  } cases[] = {
      {dir_ + "/none", 11, "no such file or device"},
      {dir_ + "/broken.bin", 11, "malformed report descriptor"},
      {"", 64, "usage"},
      {"/dev/null", 11, "cannot read its report descriptor"},
  };
  for (const auto& c : cases) {
    ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
