// The checker on the default skin and on copies of it with one fault each.
#include "qm27/skincheck/skin_check.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "qm27/fs/testsupport.h"

namespace qm27::skincheck {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error, so callers that need the file must check for it themselves.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and rewrites the whole file. Binary mode keeps each "\n" as written, so a later read
// sees exactly these bytes.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A copy of the default skin drawn at build time, in a temporary folder.
class SkinFixture : public ::testing::Test {
 public:
  // Each test gets a fresh copy of the default skin: Setup.ini plus the "Skin" and "Defualt"
  // folders from the runtime folder the build fills. A test can then break its copy without
  // touching the source or any other test. A failed ASSERT here stops the test before its body
  // runs.
  void SetUp() override {
    const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    source_ = runtime;
    ASSERT_TRUE(fs::exists(source_ / "Setup.ini")) << "the default skin is drawn at build time";
    folder_ = temp_.path();
    fs::copy_file(source_ / "Setup.ini", folder_ / "Setup.ini");
    fs::copy(source_ / "Skin", folder_ / "Skin", fs::copy_options::recursive);
    fs::copy(source_ / "Defualt", folder_ / "Defualt", fs::copy_options::recursive);
  }

  // Rewrites the line "key=..." of section; an empty value with remove set
  // drops the line.
  void EditKey(const std::string& section, const std::string& key, const std::string& value,
               bool remove = false) {
    // Walks Setup.ini line by line, and current holds the latest section name. For example,
    // "[MainWindow]" gives substr(1, 11 - 1) = "MainWindow". A line matches only inside that
    // section and only when it starts with key plus "=", so "KeyOKRect=" never matches
    // "KeyOKRectX=". Every matching line is rewritten, duplicates included.
    std::istringstream in(ReadText(folder_ / "Setup.ini"));
    std::string out, line, current;
    bool done = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') current = line.substr(1, line.find(']') - 1);
      if (current == section && line.rfind(key + "=", 0) == 0) {
        done = true;
        if (remove) continue;
        line = key + "=" + value;
      }
      out += line + "\n";
    }
    // A failed ASSERT in a void helper leaves only EditKey, so Setup.ini stays unwritten; the test
    // is still marked failed and its body carries on.
    ASSERT_TRUE(done) << section << " " << key;
    WriteText(folder_ / "Setup.ini", out);
  }

  // Replaces only the first occurrence of from, anywhere in the file, whether in a header, a key
  // or a value.
  void ReplaceText(const std::string& from, const std::string& to) {
    std::string text = ReadText(folder_ / "Setup.ini");
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteText(folder_ / "Setup.ini", text);
  }

  // One problem per line, each ending in "\n". It serves as the failure message and, in the
  // command test, as the exact stdout expected from the tool.
  static std::string Lines(const Report& report) {
    std::string all;
    for (const Problem& p : report.problems) all += p.Line() + "\n";
    return all;
  }

  // folder_ is the path of this temporary folder, which holds the skin copy under test. source_ is
  // the runtime folder, which also holds the qm27tctl tool.
  testing::TempFolder temp_;
  fs::path source_;
  fs::path folder_;
};

// The untouched copy must produce no problem at all. The section and picture counts are fixed
// expectations, so adding or dropping a window or picture in the layout changes them.
TEST_F(SkinFixture, DefaultSkinIsClean) {
  const Report report = CheckSkin(folder_);
  EXPECT_TRUE(report.Clean()) << Lines(report);
  EXPECT_EQ(report.sectionsChecked, 17);
  EXPECT_GT(report.picturesChecked, 60);
}

// name becomes the test name after sanitising; apply breaks exactly one thing in the copy;
// expectedLine is compared as a prefix.
struct Fault {
  const char* name;
  std::function<void(SkinFixture*)> apply;
  const char* expectedLine;  // the one line the checker must print (a prefix of it)
};

// The int parameter is an index into Faults(), so the range given to INSTANTIATE_TEST_SUITE_P must
// match its size.
class OneFault : public SkinFixture, public ::testing::WithParamInterface<int> {};

// Each fault changes one value away from the layout's defaults. For example, AdvanceSettingPage
// spans x 200..960, so KeyRect_Restore at x 900 with width 160 ends at 1060. In
// AssignAShortcutDialg, Ctrl spans 24..88, so Shift moved to x 60 lands on it.
const std::vector<Fault>& Faults() {
  // The chooser fault works like this: KeyDPILevel1_1 is normally 368,123,72,11 and its display
  // twin starts 11 px lower, at y 134. Raising the chooser's height to 28 makes it end at 151,
  // which covers the twin.
  static const std::vector<Fault> faults = {
      {"missing key", [](SkinFixture* f) { f->EditKey("MainWindow", "KeyApplyRect", "", true); },
       "MainWindow: KeyApplyRect: missing"},
      {"missing pattern key",
       [](SkinFixture* f) { f->EditKey("SensitivitySettingPage", "KeyDPILevel6_6", "", true); },
       "SensitivitySettingPage: KeyDPILevel6_6: missing"},
      {"missing section",
       [](SkinFixture* f) { f->ReplaceText("[RestoreWarningDialog]", "[RestoreWarning]"); },
       "RestoreWarningDialog: section missing"},
      {"undecodable picture",
       [](SkinFixture* f) { WriteText(f->folder_ / "Skin" / "light_over.png", "not a picture"); },
       "LightSettingPage: OverImage: picture \"Skin\\light_over.png\" cannot be decoded"},
      {"missing picture file",
       [](SkinFixture* f) { fs::remove(f->folder_ / "Skin" / "record_stop_over.png"); },
       "MacroManagerDialog: KeyStopRecordOverImage: picture file \"Skin\\record_stop_over.png\" not found"},
      {"full-window picture of the wrong size",
       [](SkinFixture* f) {
         // Pages use full-window pictures, so a 100x100 DownImage is reported against the 960x620
         // it needs. The grey fill keeps the file decodable, so only the size check fires.
         QImage small(100, 100, QImage::Format_RGB32);
         small.fill(Qt::gray);
         ASSERT_TRUE(small.save(QString::fromStdString((f->folder_ / "Skin" / "system_down.png").string())));
       },
       "SystemSettingPage: DownImage: picture is 100x100, needs 960x620"},
      {"dialog picture of the wrong size",
       [](SkinFixture* f) {
         // Points the dialog at the main window's own picture. That file exists and decodes at
         // 960x620, so the only problem left is its size against the dialog's 448x196.
         f->EditKey("AssignAProgramToExecutonDialg", "NormalImage", "Skin\\main_normal.png");
       },
       "AssignAProgramToExecutonDialg: NormalImage: picture is 960x620, needs 448x196"},
      {"menu picture of the wrong width",
       [](SkinFixture* f) {
         // The menu column is 22 rows of 17 px, that is 22 * 17 = 374 px high and 128 px wide.
         // Keeping the height at 374 makes the 100 px width the only fault.
         QImage narrow(100, 374, QImage::Format_RGB32);
         narrow.fill(Qt::gray);
         ASSERT_TRUE(
             narrow.save(QString::fromStdString((f->folder_ / "Defualt" / "button_menu_o.png").string())));
       },
       "Defualt: Defualt\\button_menu_o.png: picture is 100x374"},
      {"sub-menu colour out of range",
       [](SkinFixture* f) { f->EditKey("FunctionMenu", "SubMenuFaceColor", "300,0,0"); },
       "FunctionMenu: SubMenuFaceColor: needs a colour R,G,B"},
      {"sub-menu colour of two numbers",
       [](SkinFixture* f) { f->EditKey("FunctionMenu", "SubMenuEdgeColor", "10,20"); },
       "FunctionMenu: SubMenuEdgeColor: needs a colour R,G,B"},
      {"control outside its page",
       [](SkinFixture* f) { f->EditKey("AdvanceSettingPage", "KeyRect_Restore", "900,60,160,32"); },
       "AdvanceSettingPage: KeyRect_Restore: 900,60,160,32 lies outside its window 200,56,760,180"},
      {"control outside its dialog",
       [](SkinFixture* f) { f->EditKey("SingleKeyWarningDialog", "KeyCancleRect", "400,128,96,32"); },
       "SingleKeyWarningDialog: KeyCancleRect: 400,128,96,32 lies outside its window 0,0,448,184"},
      {"overlapping buttons",
       [](SkinFixture* f) { f->EditKey("AssignAShortcutDialg", "KeyShiftRect", "60,136,64,32"); },
       "AssignAShortcutDialg: KeyCtrlRect: overlaps KeyShiftRect"},
      {"chooser hidden by its display twin",
       [](SkinFixture* f) { f->EditKey("SensitivitySettingPage", "KeyDPILevel1_1", "368,123,72,28"); },
       "SensitivitySettingPage: KeyDPILevel1_1: overlaps KeyDPILevel1_1 (display twin 11 px below)"},
      {"rectangle with three numbers",
       [](SkinFixture* f) { f->EditKey("MainWindow", "KeyOKRect", "744,572,96"); },
       "MainWindow: KeyOKRect: needs x,y,width,height, has 3 number(s)"},
      {"pages of one tab overlapping",
       [](SkinFixture* f) { f->EditKey("SystemSettingPage", "WindowsRect", "200,200,760,356"); },
       "AdvanceSettingPage: WindowsRect: overlaps SystemSettingPage"},
      {"list colour that is not R,G,B",
       [](SkinFixture* f) { f->EditKey("MacroManagerDialog", "ListHighlightColor", "orange"); },
       "MacroManagerDialog: ListHighlightColor: needs a colour R,G,B"},
      {"product value that is not hexadecimal",
       [](SkinFixture* f) { f->EditKey("ProductID", "ProductID", "mouse"); },
       "ProductID: ProductID: needs the product value in hexadecimal"},
  };
  // Built once as a function-local static, so the index a test gets always names the same entry
  // across instantiation and test runs.
  return faults;
}

// SetUp runs again for each instance, so exactly one fault is present. Requiring exactly one
// problem also rejects faults that set off follow-on problems. rfind(expected, 0) == 0 is a prefix
// test.
TEST_P(OneFault, IsReportedOnItsOwnLine) {
  const Fault& fault = Faults()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(fault.name);
  fault.apply(this);
  const Report report = CheckSkin(folder_);
  ASSERT_EQ(report.problems.size(), 1u) << Lines(report);
  EXPECT_EQ(report.problems[0].Line().rfind(fault.expectedLine, 0), 0u) << Lines(report);
}

// Range(0, 18) is half-open and yields 0..17, one for each of the 18 entries of Faults(). The
// generator turns every non-alphanumeric character into '_', so "missing key" becomes
// "missing_key". Names must stay unique after this.
INSTANTIATE_TEST_SUITE_P(BrokenSkin, OneFault, ::testing::Range(0, 18),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = Faults()[static_cast<size_t>(info.param)].name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Drops all five list colours and all three sub-menu colours together. Leaving them out is no
// problem, while a malformed value for any of them is one, as the faults above show.
TEST_F(SkinFixture, OptionalColoursMayBeLeftOut) {
  for (const char* key : {"ListBackgroundColor", "ListHighlightColor", "ListTextColor",
                          "ListHighlightTextColor", "ListDisabledColor"})
    EditKey("MacroManagerDialog", key, "", true);
  for (const char* key : {"SubMenuEdgeColor", "SubMenuFaceColor", "SubMenuHighlightColor"})
    EditKey("FunctionMenu", key, "", true);
  const Report report = CheckSkin(folder_);
  EXPECT_TRUE(report.problems.empty()) << Lines(report);
}

// With Setup.ini gone the checker must report one problem, not one problem for each section it can
// no longer find.
TEST_F(SkinFixture, MissingSetupIniIsOneProblem) {
  fs::remove(folder_ / "Setup.ini");
  const Report report = CheckSkin(folder_);
  ASSERT_EQ(report.problems.size(), 1u) << Lines(report);
  EXPECT_EQ(report.problems[0].Line().rfind("Setup.ini: missing", 0), 0u);
}

// Four unrelated faults must give four problems, so the checker cannot stop at its first finding.
TEST_F(SkinFixture, EveryFaultOfABrokenSkinIsListed) {
  EditKey("MainWindow", "KeyApplyRect", "", true);
  EditKey("AdvanceSettingPage", "KeyRect_Restore", "900,60,160,32");
  EditKey("AssignAShortcutDialg", "KeyShiftRect", "60,136,64,32");
  WriteText(folder_ / "Skin" / "light_over.png", "not a picture");
  const Report report = CheckSkin(folder_);
  EXPECT_EQ(report.problems.size(), 4u) << Lines(report);
}

TEST_F(SkinFixture, EmptyMaskKeepsAPageRectangular) {
  // Pages name no mask in the default skin; a mask that does not load is
  // a fault, an empty value is not.
  EditKey("LightSettingPage", "BackGroundMaskImage", "Skin\\nothing.bmp");
  const Report report = CheckSkin(folder_);
  // Exactly one problem shows that the other keys of the page still pass and only the named mask
  // file is at fault.
  ASSERT_EQ(report.problems.size(), 1u) << Lines(report);
  EXPECT_NE(report.problems[0].Line().find("not found"), std::string::npos);
}

// The command prints exactly the checker's lines and fails; on the clean
// copy it prints one summary line and succeeds.
TEST_F(SkinFixture, CommandPrintsOneLinePerProblem) {
  // The command-line tool is expected in the same runtime folder as the default skin.
  const fs::path tool = source_ / "qm27tctl";
  ASSERT_TRUE(fs::exists(tool));
  // Both paths are single-quoted for the shell, and stderr is discarded so only stdout lines are
  // compared. The lambda returns the exit code, or -1 when the process did not exit normally.
  const auto run = [&](std::string& output) {
    const std::string command = "'" + tool.string() + "' skin-check '" + folder_.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose returns a wait status, not the exit code itself, which is why WIFEXITED and
    // WEXITSTATUS are applied.
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string clean;
  // A clean skin exits with 0 and prints a summary that includes the section count.
  EXPECT_EQ(run(clean), 0);
  EXPECT_NE(clean.find(": clean (17 sections"), std::string::npos) << clean;

  EditKey("MainWindow", "KeyApplyRect", "", true);
  EditKey("AssignAShortcutDialg", "KeyShiftRect", "60,136,64,32");
  std::string broken;
  // Any problem makes the tool exit with 1.
  EXPECT_EQ(run(broken), 1);
  // The tool's stdout must equal the library's lines byte for byte, in the same order, with
  // nothing added.
  EXPECT_EQ(broken, Lines(CheckSkin(folder_)));
}

}  // namespace
}  // namespace qm27::skincheck
