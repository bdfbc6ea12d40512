/*
 * Builds the main window under test inside a temporary device folder. The constructor links the
 * runtime skin and language file into a program folder and starts a virtual mouse whose flash is a
 * file in that folder. Start then fills MainWindowOptions with recording hooks, an in-memory
 * pointer system, a fake file chooser, a comm that records every report and pages that only log
 * their calls. The pages log into a static map per role and a static macro store, and each harness
 * clears both when it is made. adjustOptions runs last, so a test can replace any of these
 * defaults.
 */
#include "window_harness.h"

#include <QTest>
#include <QThread>

#include <cstdlib>
#include <thread>

#include "qm27/buttonactions/button_actions.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/foreground/foreground.h"
#include "qm27/fs/testsupport.h"
#include "qm27/testsupport/mouse_link.h"

namespace qm27::test {
namespace {

namespace fs = std::filesystem;

// A function-local static shared by every RecordingPage; operator[] creates a role's record on its
// first use.
std::map<PageRole, PageRecord>& Logs() {
  static std::map<PageRole, PageRecord> logs;
  return logs;
}

// The role is a template argument, so each table entry is its own type and logs to its own record
// instead of acting.
template <PageRole role>
class RecordingPage : public CHostedPage {
 public:
  RecordingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
      : CHostedPage(ini, role, host, parent) {}
  void Bind(const PageBinding& binding) override { PageLog(role).binds.push_back(binding); }
  void CloseMenuAndReleaseButtons() override { ++PageLog(role).menuCloses; }
  void OnMenuChoice(WParam w, LParam l) override { PageLog(role).menuChoices.emplace_back(w, l); }
  void StopHoverTimer() override { ++PageLog(role).hoverStops; }
  void StartHoverTimer() override { ++PageLog(role).hoverStarts; }
  const MacroStore* WorkingMacros() const override {
    // Only the key define page hands over the shared macro store; every other role reports none.
    return role == PageRole::kKeyDefine ? &PageMacros() : nullptr;
  }
  void TakeMacroSnapshot() override { ++PageLog(role).snapshots; }
};

// Where the default skin and language file were built: beside the executables.
fs::path RuntimeDir() {
  const char* dir = std::getenv("QM27T_RUNTIME_DIR");
  // An empty variable counts as unset and falls back to the program's folder.
  return dir && *dir ? fs::path(dir) : ProgramFolder();
}

}  // namespace

QApplication& App() {
  // Qt keeps runtime files under $XDG_RUNTIME_DIR (else a folder it makes in
  // /tmp): a folder of this run's own, removed at exit.
  static qm27::testing::TempFolder runtime;
  // The folder must exist and be the owner's only before QApplication is built, so it is set up
  // first; a value already in the environment is kept.
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    fs::permissions(runtime.path(), fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  }
  // QApplication keeps argc and argv, so they are statics that outlive it; the app is created on
  // the first call only and never deleted.
  static int argc = 1;
  static char name[] = "qm27t-usertools";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // A predicate that already holds returns at once without running events; otherwise each round
  // runs events for up to 20 ms, then sleeps 5 ms, and the result is false only once the deadline
  // has passed.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void Pump(std::chrono::milliseconds time) {
  // The predicate never holds, so this always runs events for the full time.
  WaitFor([] { return false; }, time);
}

int RecordingComm::Write(const uint8_t* data, size_t length, size_t* bytesWritten, int timeoutMs) {
  {
    // The report is kept under the lock before it is forwarded, so a write that then fails still
    // appears in Reports.
    std::lock_guard guard(lock_);
    reports_.emplace_back(data, data + length);
  }
  return CQM27USBComm::Write(data, length, bytesWritten, timeoutMs);
}

std::vector<std::vector<uint8_t>> RecordingComm::Reports() const {
  // Returns a copy taken under the lock, so the caller can read it while writes go on.
  std::lock_guard guard(lock_);
  return reports_;
}

const PageTable& RecordingPageTable() {
  static const PageTable table = {
      &MakePage<RecordingPage<PageRole::kMousePicture>>, &MakePage<RecordingPage<PageRole::kLight>>,
      &MakePage<RecordingPage<PageRole::kSensitivity>>,  &MakePage<RecordingPage<PageRole::kKeyDefine>>,
      &MakePage<RecordingPage<PageRole::kAdvance>>,      &MakePage<RecordingPage<PageRole::kSystem>>};
  return table;
}

PageRecord& PageLog(PageRole role) { return Logs()[role]; }

MacroStore& PageMacros() {
  // Heap-allocated and never destroyed; the harness constructor resets it by assignment.
  static auto* store = new MacroStore{};
  return *store;
}

// Both dialogs record the folder they opened in and return the preset answer, where nullopt stands
// for cancel.
std::optional<fs::path> FakeChooser::ChooseOpen(QWidget*, const fs::path& folder) {
  openedIn.push_back(folder);
  return answer;
}

std::optional<fs::path> FakeChooser::ChooseSave(QWidget*, const fs::path& folder) {
  openedIn.push_back(folder);
  return answer;
}

WindowHarness::WindowHarness(HarnessSettings settings) : settings_(settings) {
  // App comes first so that a QApplication exists; clearing the logs and macros keeps records left
  // by an earlier test out of this one.
  App();
  Logs().clear();
  PageMacros() = MacroStore{};
  appFolder_ = fs::path(dir_.Root()) / "program";
  fs::create_directories(appFolder_);
  const fs::path runtime = RuntimeDir();
  // Without skinFile or languageFile the folder lacks those files, which lets tests start the
  // window without them.
  if (settings_.skinFile) {
    fs::create_symlink(runtime / "Setup.ini", appFolder_ / "Setup.ini");
    fs::create_directory_symlink(runtime / "Skin", appFolder_ / "Skin");
  }
  if (settings_.languageFile) fs::create_symlink(runtime / "Language.xml", appFolder_ / "Language.xml");
  pointer_ = std::make_shared<MemoryPointerSystem>();
  chooser_ = std::make_shared<FakeChooser>();
  if (settings_.startMouse) StartMouse();
}

WindowHarness::~WindowHarness() {
  // The window goes first, then the mouse, both before the device folder member is destroyed.
  window_.reset();
  mouse_.reset();
}

void WindowHarness::StartMouse() {
  vmouse::Options options;
  // A second call replaces the running mouse, and the new one uses the same flash file.
  options.flashFile = dir_.File("flash.bin");
  mouse_ = testsupport::StartVirtualMouse(dir_, options);
}

// Returns an empty path when ConfigFolderPath has no value.
fs::path WindowHarness::ConfigFolder() const { return ConfigFolderPath().value_or(fs::path()); }

namespace {

// The tool-executed button functions, written down instead of carried out
// (showing the window stays real).
class RecordedButtonActions : public IButtonActionTarget {
 public:
  explicit RecordedButtonActions(WindowHarness& harness) : harness_(harness) {}
  // Showing the window stays real, while launches are kept as UTF-16 paths and scrolls as line
  // counts.
  void ShowMainWindow() override { harness_.Window().BringToFront(); }
  void LaunchProgram(const std::string& path) override {
    harness_.programsRun.push_back(QString::fromStdString(path).toStdU16String());
  }
  void ScrollHorizontally(int lines) override { harness_.scrolls.push_back(lines); }

 private:
  WindowHarness& harness_;
};

}  // namespace

StartupStatus WindowHarness::Start(bool startHidden) {
  MainWindowOptions options;
  options.appFolder = appFolder_;
  options.startHidden = startHidden;
  options.applicationName = "qm27t-usertools";
  // The hooks capture this, so they write into the harness that owns the window.
  options.hooks.addTrayIcon = [this] {
    ++trayAdds_;
    if (onTrayAdded) onTrayAdded();
  };
  options.hooks.removeTrayIcon = [this] { ++trayRemoves_; };
  options.hooks.trayEvent = [this](LParam event) { trayEvents.push_back(event); };
  options.hooks.toggleAutorun = [this] { ++autorunToggles; };
  options.hooks.exit = [this] { ++exits; };
  options.buttonActions = std::make_shared<RecordedButtonActions>(*this);
  options.showMessage = [this](QWidget*, const QString& text) { messages_.push_back(text.toStdString()); };
  options.pointerSystem = pointer_;
  options.fileChooser = chooser_;
  const int replyTimeout = settings_.replyTimeoutMs;
  // comm_ points at the comm the window owns and is set only once the window makes one, so Comm is
  // usable only after that.
  options.makeComm = [this, replyTimeout] {
    auto comm = std::make_unique<RecordingComm>(kDefaultCommandTimeoutMs, replyTimeout);
    comm_ = comm.get();
    return comm;
  };
  options.tickCount = [this] { return tick; };
  options.pages = &RecordingPageTable();
  // The desktop the tests run on has no say in which profile is active.
  options.makeForegroundProbe = [] { return std::unique_ptr<foreground::IForegroundProbe>(); };
  // Runs after every default is in place, so it can override any of them, such as the page table.
  if (adjustOptions) adjustOptions(options);
  window_ = std::make_unique<CQM27TUserToolsDlg>(options);
  return window_->Initialise();
}

void WindowHarness::Click(MainButton id) {
  CBitmapBtn* button = window_->Button(id);
  // Presses and releases at the centre of the button, so the click goes through the button's own
  // event handling.
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void SaveScreenshot(QWidget& widget, const std::string& name) {
  const char* dir = std::getenv("QM27T_SCREENSHOT_DIR");
  // Returns without saving when the variable is unset or empty.
  if (!dir || !*dir) return;
  widget.grab().save(QString::fromStdString((fs::path(dir) / (name + ".png")).string()));
}

std::vector<uint8_t> SlotFileBytes(const fs::path& configFolder, int slot) {
  const fs::path path = SlotFilePath(configFolder, slot);
  // A missing slot file gives an empty vector.
  return fs::exists(path) ? qm27::testing::ReadAll(path) : std::vector<uint8_t>();
}

std::vector<uint8_t> RecordBytes(const ProfileRecord& record) {
  // Copies the record's object representation, padding included, so it can be compared byte for
  // byte with a slot file.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return {bytes, bytes + sizeof record};
}

}  // namespace qm27::test
