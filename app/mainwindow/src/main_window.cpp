/*
 * The tool's main window: a frameless, skinned window that loads its skin and language, talks to
 * the mouse through comm_, keeps the mouse's image and state in image_ and state_, and mirrors
 * them into working and applied profiles that the hosted pages are bound to. Initialise must run
 * before anything else; it reads the mouse on a worker thread while the skin loads, joins it, then
 * starts the device and foreground watches and binds the pages. After that, control arrives as
 * messages through OnMessage (device change, key status, mode change, commands, timer), which
 * update profiles_, state_ and image_ and rebind the pages with RefreshPages. While applying_
 * holds, device messages and tray commands are queued in deferred_. Teardown releases watches,
 * pages and the link, once.
 */
#include "qm27/mainwindow/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "qm27/buttonactions/button_actions.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/foreground/foreground.h"
#include "qm27/controls/window_shape.h"
#include "qm27/hid/hid_platform.h"
#include "qm27/image/device_programming.h"
#include "qm27/lang/language_strings.h"
#include "qm27/mainwindow/progress_dlg.h"
#include "qm27/profiledialogs/profile_dialogs.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

namespace fs = std::filesystem;

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }
QString ToQString(const fs::path& path) { return QString::fromStdString(path.string()); }

struct ButtonSpec {
  MainButton id;
  std::string_view key;
};
// Maps each main button id to its skin rectangle key; the order matters because CreateButtons lets
// a missing key reuse the rectangle read for the entry before it.
constexpr std::array<ButtonSpec, kMainButtonCount> kButtonSpecs = {{
    {kBtnOk, skin::kKeyOKRect},
    {kBtnCancel, skin::kKeyCancelRect},
    {kBtnApply, skin::kKeyApplyRect},
    {kBtnDefault, skin::kKeyDefaultRect},
    {kBtnLightTab, skin::kKeyLightSettingRect},
    {kBtnSensitivityTab, skin::kKeySensitivitySettingRect},
    {kBtnAdvanceTab, skin::kKeyAdvanceSettingRect},
    {kBtnKeyDefineTab, skin::kKeyKeyDefineSettingRect},
    {kBtnSlot1, skin::kKeyConfigFile1Rect},
    {kBtnSlot2, skin::kKeyConfigFile2Rect},
    {kBtnSlot3, skin::kKeyConfigFile3Rect},
    {kBtnSlot4, skin::kKeyConfigFile4Rect},
    {kBtnCreateProfile, skin::kKeyCreateConfigFileRect},
    {kBtnSaveProfile, skin::kKeySaveConfigFileRect},
    {kBtnLoadProfile, skin::kKeyLoadConfigFileRect},
    {kBtnModifyProfile, skin::kKeyModifyConfigFileRect},
}};

// Assumes main button ids are contiguous from kBtnOk, so kBtnOk + 3 gives index 3; only meaningful
// for ids that pass IsMainButton.
size_t ButtonIndex(uint16_t id) { return static_cast<size_t>(id - kBtnOk); }
// Accepts ids in [kBtnOk, kBtnOk + kMainButtonCount), the range buttons_ is indexed by.
bool IsMainButton(uint16_t id) { return id >= kBtnOk && id < kBtnOk + kMainButtonCount; }
size_t RoleIndex(PageRole role) { return static_cast<size_t>(role); }

// The pages each tab shows.
std::vector<PageRole> TabPages(MainTab tab) {
  switch (tab) {
    case MainTab::kLight: return {PageRole::kLight};
    case MainTab::kSensitivity: return {PageRole::kSensitivity};
    case MainTab::kKeyDefine: return {PageRole::kKeyDefine, PageRole::kMousePicture};
    case MainTab::kAdvance: return {PageRole::kAdvance, PageRole::kSystem};
  }
  // An enum value outside the four tabs shows no page, so ShowTab then hides every page.
  return {};
}

MainButton TabButton(MainTab tab) {
  switch (tab) {
    case MainTab::kLight: return kBtnLightTab;
    case MainTab::kSensitivity: return kBtnSensitivityTab;
    case MainTab::kKeyDefine: return kBtnKeyDefineTab;
    case MainTab::kAdvance: return kBtnAdvanceTab;
  }
  // An unknown tab falls back to the key define tab's button.
  return kBtnKeyDefineTab;
}

std::string DefaultApplicationName() {
  // Without an application instance the path is empty and the fixed name below is used.
  const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  const QString name = QFileInfo(path).completeBaseName();
  // completeBaseName drops only the last suffix: "tool.bin" gives "tool", "a.b.c" gives "a.b".
  return name.isEmpty() ? std::string("qm27t-usertools") : name.toStdString();
}

uint32_t SteadyTick() {
  using namespace std::chrono;
  // Truncated to 32 bits, so the count wraps after about 49.7 days of steady clock time.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Each collaborator comes from options_ when given there, otherwise a desktop default is built.
CQM27TUserToolsDlg::CQM27TUserToolsDlg(MainWindowOptions options)
    : options_(std::move(options)),
      image_(std::make_unique<DeviceImage>()),
      keyStatusMessage_(RegisterMessage(kKeyStatusMessageName)),
      modeChangeMessage_(RegisterMessage(kModeDpiChangeMessageName)) {
  // Qt::Tool keeps the window off the taskbar; SetTaskbarEntry is the one place that changes these
  // flags later.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
  // The window is never destroyed by closing; closeEvent and reject only hide it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  comm_ = options_.makeComm ? options_.makeComm() : std::make_unique<CQM27USBComm>();
  pointerSystem_ = options_.pointerSystem ? options_.pointerSystem : MakeDesktopPointerSystem();
  fileChooser_ = options_.fileChooser ? options_.fileChooser : MakeDialogFileChooser();
  applicationName_ = options_.applicationName.empty() ? DefaultApplicationName() : options_.applicationName;
  buttonActions_ =
      options_.buttonActions
          ? options_.buttonActions
          : std::shared_ptr<IButtonActionTarget>(MakeDesktopButtonActions([this] { BringToFront(); }));
  // Stays 0 until IdentifyDevice recognises the mouse.
  setProperty("IsMyDeivce", 0);
}

CQM27TUserToolsDlg::~CQM27TUserToolsDlg() { Teardown(); }

void CQM27TUserToolsDlg::Step(const std::string& name) {
  // Both the GUI thread and the connection thread record steps, so steps_ is only touched under
  // stepsLock_.
  std::lock_guard guard(stepsLock_);
  steps_.push_back(name);
}

std::vector<std::string> CQM27TUserToolsDlg::StartupSteps() const {
  std::lock_guard guard(stepsLock_);
  // Returns a copy taken under the lock, never a reference the other thread could change.
  return steps_;
}

// An injected tick source, when set, replaces the steady clock.
uint32_t CQM27TUserToolsDlg::Now() const { return options_.tickCount ? options_.tickCount() : SteadyTick(); }

void CQM27TUserToolsDlg::ShowMessage(const QString& text) {
  // A window that is not visible does not parent the message box.
  if (options_.showMessage)
    options_.showMessage(this, text);
  else
    win::MessageBox(isVisible() ? this : nullptr, text);
}

// ---------------------------------------------------------------- start-up

StartupStatus CQM27TUserToolsDlg::Initialise() {
  appFolder_ = options_.appFolder.empty() ? ProgramFolder() : options_.appFolder;
  Step("icon");
  QIcon icon;
  for (const char* name : {"Skin/tray_app_16.png", "Skin/tray_app_32.png"})
    icon.addFile(ToQString(appFolder_ / name));
  setWindowIcon(icon);

  Step("profiles");
  // Profiles start from defaults and the slot files; the mouse's own contents are merged in later
  // by the connection thread.
  ResetAllProfiles(profiles_.working, *image_, appFolder_);
  LoadSlotFiles(profiles_.working,
                [this](const std::string& text) { ShowMessage(QString::fromStdString(text)); });

  // The mouse is found and read while the skin and the language load.
  Step("connection:start");
  // The thread writes image_, state_, profiles_ and the link; every return below joins it first,
  // since destroying a joinable std::thread terminates the program.
  std::thread connection([this] { ConnectionThread(); });

  Step("skin");
  if (!LoadSkin()) {
    ShowMessage(FromUtf8(kSkinLoadErrorMessage));
    // Joined before returning so the thread never outlives the failed start-up.
    connection.join();
    return StartupStatus::kSkinError;
  }
  Step("language");
  if (!lang::LoadLanguageStrings(appFolder_ / lang::kLanguageFileName)) {
    ShowMessage(QString::fromStdU16String(std::u16string(lang::kLanguageFileError)));
    connection.join();
    return StartupStatus::kLanguageError;
  }
  Step("tray");
  if (options_.hooks.addTrayIcon) options_.hooks.addTrayIcon();

  // After the join the GUI thread alone owns the link and the profile data.
  connection.join();
  Step("connection:joined");

  Step("connect");
  // Reopens the link with this window as its message target; the thread's connection had none, and
  // ConnectDevice always closes the link first.
  ConnectDevice(this);
  StartDeviceWatch();
  StartForegroundWatch();
  Step("refresh");
  RefreshPages();
  // A dynamic property named after the application marks a running window; Teardown clears it
  // again.
  setProperty(applicationName_.c_str(), 1);
  SetTaskbarEntry(false);
  Centre();
  // Device change messages are handled only from here on.
  initialised_ = true;

  Step("identify");
  // Shown only for a recognised mouse and when not asked to start hidden.
  if (IdentifyDevice() && !options_.startHidden) {
    BringToFront();
  } else {
    hide();
  }
  // The skin's full-window pictures were decoded only to cut the controls'
  // pieces from them; give the heap they leave back to the system.
  malloc_trim(0);
  return StartupStatus::kRunning;
}

void CQM27TUserToolsDlg::ConnectionThread() {
  Step("connection:open");
  // Opened with no message target, since this runs off the GUI thread; if no mouse opens, the
  // profiles stay as loaded from the files.
  if (!ConnectDevice(nullptr)) return;
  // The state is read only after the image read succeeds, and the merge only when both do; the
  // merge picks the current profile.
  if (ReadImage(*comm_, *image_) && ReadState(*comm_, state_)) {
    profiles_.currentProfile = MergeDeviceIntoProfiles(*image_, state_, profiles_.working, profiles_.applied);
    Step("connection:read");
  }
}

bool CQM27TUserToolsDlg::LoadSkin() {
  ini_ = skin::CINIFile(appFolder_ / kSkinFileName);
  if (!ini_.Exists()) {
    ShowMessage(FromUtf8(kSkinFileErrorMessage));
    return false;
  }
  const QImage backgroundImage(
      ToQString(ini_.ReadImagePath(skin::kSectionMainWindow, skin::kBackGroundImage)));
  // A missing background fails the load; Initialise then reports the skin error.
  if (backgroundImage.isNull()) return false;
  background_ = QPixmap::fromImage(backgroundImage);
  // The window takes exactly the background picture's size.
  setFixedSize(background_.size());
  const auto maskPath = ini_.ReadImagePath(skin::kSectionMainWindow, skin::kBackGroundMaskImage);
  // The mask picture is optional; without it the window stays rectangular.
  if (!maskPath.empty()) win::ApplyWindowShape(this, MaskShape(QImage(ToQString(maskPath))));
  CreateButtons();
  // The skin's product id, read as hex, is what IdentifyDevice checks the mouse against.
  productValue_ = skin::ParseHexNumber(ini_.ReadString(skin::kSectionProductID, skin::kProductID));
  CreatePages();
  // Must follow CreatePages, since showing a tab shows its pages and checks its tab button.
  ShowTab(MainTab::kKeyDefine);
  return true;
}

void CQM27TUserToolsDlg::CreateButtons() {
  auto picture = [this](std::string_view key) {
    return QImage(ToQString(ini_.ReadImagePath(skin::kSectionMainWindow, key)));
  };
  // The four full-window pictures are shared by every button; each one gets its own rectangle
  // within them.
  const QImage normal = picture(skin::kNormalImage), over = picture(skin::kOverImage),
               down = picture(skin::kDownImage), disabled = picture(skin::kDisableImage);
  // One rectangle carries over from key to key, so a missing key reuses the previous one.
  skin::SkinRect cursor;
  for (const ButtonSpec& spec : kButtonSpecs) {
    ini_.ReadRect(skin::kSectionMainWindow, spec.key, cursor);
    const QRect rect(cursor.x, cursor.y, cursor.width, cursor.height);
    auto* button = new CBitmapBtn(this, spec.id);
    button->Create(rect, spec.id);
    button->SetImages(rect, &normal, &over, &down, &disabled);
    button->show();
    // Stored by id offset so Button can find it.
    buttons_[ButtonIndex(spec.id)] = button;
  }
}

void CQM27TUserToolsDlg::CreatePages() {
  // Pages come from an injected table when given, otherwise from the default one.
  const PageTable& table = options_.pages ? *options_.pages : DefaultPageTable();
  for (PageRole role : kPageRoles) {
    PageFactory factory = table[RoleIndex(role)];
    // A role with no factory leaves its slot null; every user of pages_ checks for null.
    if (!factory) continue;
    CHostedPage* page = factory(ini_, *this, this);
    page->Create();
    // Created hidden; ShowTab decides which pages appear.
    page->ShowPage(false);
    pages_[RoleIndex(role)] = page;
  }
}

void CQM27TUserToolsDlg::StartDeviceWatch() {
  // The link hears of its own mouse only while it is open; this watch tells
  // the window of arrivals while no mouse is open.
  deviceWatch_ = hid::DeviceWatch::Start([this](uintptr_t event) {
    // Posting queues the event for OnMessage rather than handling it inside the watch's callback.
    if (!comm_->IsWatched()) PostMessage(kWmDeviceChange, event, 0);
  });
}

void CQM27TUserToolsDlg::Centre() {
  // Before the window has a screen, the primary screen is used.
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void CQM27TUserToolsDlg::SetTaskbarEntry(bool on) {
  const bool visible = isVisible();
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  // Qt::Tool is what keeps the entry off the taskbar.
  if (!on) flags |= Qt::Tool;
  // setWindowFlags hides the window, so it is shown again if it was visible; equal flags skip the
  // hide and show.
  if (windowFlags() != flags) {
    setWindowFlags(flags);
    if (visible) show();
  }
}

void CQM27TUserToolsDlg::BringToFront() {
  // showNormal also restores a minimised window before raising it.
  showNormal();
  raise();
  activateWindow();
}

// ---------------------------------------------------------------- device

bool CQM27TUserToolsDlg::ConnectDevice(MessageTarget* window) {
  comm_->Close();
  std::string path;
  // The path is filled only when a mouse is found; otherwise the link stays closed.
  if (comm_->FindMouse(path)) comm_->OpenWatched(path, window);
  // The hint goes to stderr at most once per run, and only for a permission failure.
  if (!comm_->IsOpen() && comm_->GetLastFailure() == LinkFailure::kNoPermission && !permissionHintShown_) {
    // A mouse the user may not open: say once what gives access.
    permissionHintShown_ = true;
    std::fprintf(stderr, "%s: %s; %s\n", applicationName_.c_str(),
                 LinkFailureText(LinkFailure::kNoPermission), UdevRuleHint().c_str());
  }
  return comm_->IsOpen();
}

bool CQM27TUserToolsDlg::IdentifyDevice() {
  // No identify request is sent without an open link.
  isMyDevice_ = comm_->IsOpen() && comm_->IdentifyDevice(productValue_);
  setProperty("IsMyDeivce", isMyDevice_ ? 1 : 0);
  return isMyDevice_;
}

bool CQM27TUserToolsDlg::ReadMouse() { return ReadImage(*comm_, *image_) && ReadState(*comm_, state_); }

void CQM27TUserToolsDlg::OnDeviceChange(WParam wParam, LParam lParam) {
  // A link whose reader saw the mouse go is as good as closed.
  const bool wasConnected = comm_->IsOpen() && comm_->IsReaderRunning();
  // The link handles the event first and may close itself; a closed link then tries a fresh
  // connection.
  comm_->OnDeviceChange(wParam, lParam);
  if (!comm_->IsOpen()) ConnectDevice(this);
  // Only a closed-to-open transition counts as arrival; a change with the mouse still open does
  // not reload anything.
  const bool arrived = !wasConnected && comm_->IsOpen();
  if (!comm_->IsOpen()) {
    // With no mouse open, the image forgets it and held buttons are cleared.
    image_->ForgetDevice();
    // Its buttons went with it: nothing may go on scrolling after a replug.
    buttonsDownMask_ = 0;
  }
  if (arrived && ReadMouse()) {
    // A mouse that was away may have been changed elsewhere: the files and
    // what it holds now are the truth.
    ResetAllProfiles(profiles_.working, *image_, appFolder_);
    LoadSlotFiles(profiles_.working,
                  [this](const std::string& text) { ShowMessage(QString::fromStdString(text)); });
    profiles_.currentProfile = MergeDeviceIntoProfiles(*image_, state_, profiles_.working, profiles_.applied);
    RefreshPages();
  }
  // A failed identify is tried once more before the window gives up.
  const bool identified = IdentifyDevice() || IdentifyDevice();
  UpdateScrollAndForegroundTimer();
  // A newly arrived mouse gets the profile for whatever program is in front now.
  if (arrived) CheckForegroundProgram();
  if (!identified)
    hide();
  else if (arrived)
    BringToFront();
}

void CQM27TUserToolsDlg::OnKeyStatus(WParam mask) {
  // Keeps only the low kButtonCount bits: with 5 buttons the mask is 0x1F.
  buttonsDownMask_ = static_cast<uint32_t>(mask) & ((1u << kButtonCount) - 1);
  const ProfileRecord& applied = profiles_.applied[static_cast<size_t>(profiles_.currentProfile)];
  // The applied profile, not the edited working one, decides what the buttons do.
  RunSoftwareButtonFunctions(buttonsDownMask_, applied, *buttonActions_);
  // A scroll button pressed or released may start or stop the timer.
  UpdateScrollAndForegroundTimer();
}

// ---------------------------------------------------------------- scrolling and per-program profiles

// Timer 33 runs only while there is something to repeat: a held scroll
// button, or a foreground probe that cannot announce changes. An idle tool
// with its mouse connected then wakes only for the mouse's own reports.
void CQM27TUserToolsDlg::UpdateScrollAndForegroundTimer() {
  const ProfileRecord& applied = profiles_.applied[static_cast<size_t>(profiles_.currentProfile)];
  // The timer is wanted only with an open link and either a held scroll button or a polled
  // foreground probe.
  const bool needed = comm_->IsOpen() && (HoldsScrollButton(buttonsDownMask_, applied) || foregroundPolled_);
  // Nothing changes when the timer already matches what is needed, so it is never restarted.
  if (needed == scrollTimerRunning_) return;
  if (needed)
    SetTimer(kTimerScrollAndForeground, kScrollRepeatMs);
  else
    KillTimer(kTimerScrollAndForeground);
  scrollTimerRunning_ = needed;
}

void CQM27TUserToolsDlg::OnScrollAndForegroundTimer() {
  // A lost link stops the timer through the update rather than scrolling.
  if (!comm_->IsOpen()) {
    UpdateScrollAndForegroundTimer();
    return;
  }
  const ProfileRecord& applied = profiles_.applied[static_cast<size_t>(profiles_.currentProfile)];
  ScrollHeldButtons(buttonsDownMask_, applied, *buttonActions_);
  if (foregroundPolled_) CheckForegroundProgram();
}

void CQM27TUserToolsDlg::StartForegroundWatch() {
  foreground_ =
      options_.makeForegroundProbe ? options_.makeForegroundProbe() : foreground::MakeForegroundProbe();
  if (!foreground_) return;
  // A negative descriptor means the probe cannot announce changes, so the timer polls it instead.
  const int fd = foreground_->ChangeNoticeFd();
  if (fd < 0) {
    foregroundPolled_ = true;
    UpdateScrollAndForegroundTimer();
    return;
  }
  // Parented to this window; Teardown still deletes it explicitly before the probe it reads from.
  foregroundNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(foregroundNotifier_, &QSocketNotifier::activated, this, [this] { HandleForegroundNotices(); });
  // The first check sets the profile for the program already in front; draining then takes notices
  // that arrived meanwhile.
  CheckForegroundProgram();
  HandleForegroundNotices();
}

// Asking for the foreground program reads the X server's replies, and with
// them any notices that came meanwhile; those no longer make the descriptor
// readable, so they are taken here until none is left.
void CQM27TUserToolsDlg::HandleForegroundNotices() {
  while (foreground_ && foreground_->TakeChangeNotices()) CheckForegroundProgram();
}

// The first profile (in slot order) whose program text is in the path of the
// foreground window's program becomes the mouse's active one. Nothing
// switches back when that program loses the foreground.
void CQM27TUserToolsDlg::CheckForegroundProgram() {
  // Nothing switches during an apply, without a link, or without a probe.
  if (!foreground_ || !comm_->IsOpen() || applying_) return;
  // Each applied profile's program text goes from UTF-16 to UTF-8 for matching.
  std::array<std::string, kProfileCount> texts;
  for (size_t i = 0; i < kProfileCount; ++i)
    texts[i] = QString::fromStdU16String(profiles_.applied[i].executionPath.get()).toStdString();
  const std::optional<int> match = foreground::ProfileForProgram(foreground_->ForegroundProgramPath(), texts);
  // No match, or the profile already current, sends nothing to the mouse.
  if (!match || *match == profiles_.currentProfile) return;
  profiles_.currentProfile = *match;
  comm_->SetCustomMode(static_cast<uint8_t>(*match));
  RefreshPages();
}

void CQM27TUserToolsDlg::OnModeChange() {
  // A reported index past the last slot selects the last one.
  const int current = std::min<int>(comm_->GetActiveProfile(), kProfileCount - 1);
  profiles_.currentProfile = current;
  const auto index = static_cast<size_t>(current);
  state_.activeProfile = static_cast<uint8_t>(current);
  // Only the active profile's DPI step and report rate are refreshed from the mouse.
  state_.dpiSteps[index] = comm_->GetActiveDpiStep();
  state_.reportRates[index] = comm_->GetActiveRate();
  // The DPI levels and the byte after them follow the mouse's settings page.
  const auto& block = image_->settingsPage.sensorBlocks[index].bytes;
  // Copies the first four bytes of the mouse's sensor block into the working profile.
  std::copy_n(std::begin(block), 4, SensorBlock(profiles_.working[index]).begin());
  // Every working profile takes its DPI level and rate from state_, so all slots agree with the
  // mouse.
  for (size_t i = 0; i < kProfileCount; ++i) {
    profiles_.working[i].currentDpiLevel = state_.dpiSteps[i];
    profiles_.working[i].reportRate = state_.reportRates[i];
  }
  RefreshPages();
}

// ---------------------------------------------------------------- pages and buttons

void CQM27TUserToolsDlg::RefreshPages() {
  // Exactly one slot button shows checked, the current one.
  for (int slot = 0; slot < kProfileCount; ++slot)
    if (CBitmapBtn* button = Button(static_cast<MainButton>(kBtnSlot1 + slot)))
      button->SetCheck(slot == profiles_.currentProfile ? 1 : 0);
  // The binding points into profiles_ and image_, which live as long as the window; every page
  // gets the same binding.
  PageBinding binding;
  binding.profile = &profiles_.current();
  binding.lightTable = &image_->settingsPage.lightTable;
  binding.currentProfile = profiles_.currentProfile;
  for (CHostedPage* page : pages_)
    if (page) page->Bind(binding);
}

CHostedPage* CQM27TUserToolsDlg::FindPage(PageRole role) { return pages_[RoleIndex(role)]; }

CBitmapBtn* CQM27TUserToolsDlg::Button(MainButton id) const {
  return IsMainButton(id) ? buttons_[ButtonIndex(id)] : nullptr;
}

void CQM27TUserToolsDlg::ResetAllProfilesAndRefresh() {
  ResetAllProfiles(profiles_.working, *image_, appFolder_);
  RefreshPages();
}

void CQM27TUserToolsDlg::ShowTab(MainTab tab) {
  // Pages not listed for the tab are hidden; exactly the tab's own button is checked.
  const std::vector<PageRole> shown = TabPages(tab);
  for (PageRole role : kPageRoles) {
    CHostedPage* page = pages_[RoleIndex(role)];
    if (page) page->ShowPage(std::find(shown.begin(), shown.end(), role) != shown.end());
  }
  for (MainTab each : {MainTab::kLight, MainTab::kSensitivity, MainTab::kKeyDefine, MainTab::kAdvance})
    if (CBitmapBtn* button = Button(TabButton(each))) button->SetCheck(each == tab ? 1 : 0);
}

void CQM27TUserToolsDlg::SelectSlot(int slot) {
  // An out-of-range slot is clamped; the mouse is told only when the link is open.
  profiles_.currentProfile = std::clamp(slot, 0, kProfileCount - 1);
  if (comm_->IsOpen()) comm_->SetCustomMode(static_cast<uint8_t>(profiles_.currentProfile));
  RefreshPages();
}

void CQM27TUserToolsDlg::CloseKeyDefineMenu() {
  if (CHostedPage* page = FindPage(PageRole::kKeyDefine)) page->CloseMenuAndReleaseButtons();
}

void CQM27TUserToolsDlg::OnButton(uint16_t id) {
  // Any button first closes the key define page's menu.
  CloseKeyDefineMenu();
  switch (id) {
    case kBtnOk:
      // OK applies and then hides; Cancel only hides and keeps the edits in the working profiles.
      RequestApply();
      hide();
      break;
    case kBtnCancel: hide(); break;
    case kBtnApply: RequestApply(); break;
    case kBtnDefault:
      // Only the current profile returns to its defaults.
      ResetProfile(profiles_.working, profiles_.currentProfile, *image_);
      RefreshPages();
      break;
    case kBtnLightTab: ShowTab(MainTab::kLight); break;
    case kBtnSensitivityTab: ShowTab(MainTab::kSensitivity); break;
    case kBtnAdvanceTab: ShowTab(MainTab::kAdvance); break;
    case kBtnKeyDefineTab: ShowTab(MainTab::kKeyDefine); break;
    case kBtnSlot1:
    case kBtnSlot2:
    case kBtnSlot3:
    // The slot index is the id's offset from the first slot button.
    case kBtnSlot4: SelectSlot(id - kBtnSlot1); break;
    case kBtnLoadProfile:
      ImportProfileFile();
      RefreshPages();
      break;
    case kBtnSaveProfile: ExportProfileFile(); break;
    case kBtnCreateProfile:
    case kBtnModifyProfile: EditProfileNameAndProgram(id == kBtnCreateProfile); break;
    default: break;
  }
}

// The dialogs write into the shown working profile on OK; the next apply
// saves it.
void CQM27TUserToolsDlg::EditProfileNameAndProgram(bool create) {
  // The dialogs edit this working profile in place.
  ProfileRecord& profile = profiles_.current();
  if (create) {
    CCreateProfileDialog dialog(ini_, profile.profileName, profile.executionPath, this);
    dialog.DoModal();
  } else {
    CModifyProfileDialog dialog(ini_, profile.profileName, profile.executionPath, this);
    dialog.DoModal();
  }
  // The button shows unpressed again.
  const MainButton id = create ? kBtnCreateProfile : kBtnModifyProfile;
  if (CBitmapBtn* button = Button(id)) button->SetCheck(0);
}

void CQM27TUserToolsDlg::ImportProfileFile() {
  // A folder that cannot be made is reported through ShowMessage and ends the import.
  const auto folder =
      EnsureConfigFolder([this](const std::string& text) { ShowMessage(QString::fromStdString(text)); });
  if (!folder) return;
  if (const auto path = fileChooser_->ChooseOpen(this, *folder)) ImportProfile(*path, profiles_.current());
}

void CQM27TUserToolsDlg::ExportProfileFile() {
  const auto folder =
      EnsureConfigFolder([this](const std::string& text) { ShowMessage(QString::fromStdString(text)); });
  if (!folder) return;
  if (const auto path = fileChooser_->ChooseSave(this, *folder)) {
    const WriteResult written = ExportProfile(*path, profiles_.current());
    // The user chose the file: a failure to write it is worth saying.
    if (!written.ok) ShowMessage(QString::fromStdString(written.error));
  }
}

void CQM27TUserToolsDlg::ShowMainPanel() {
  if (IdentifyDevice()) {
    BringToFront();
    return;
  }
  hide();
  ShowMessage(QString::fromStdU16String(lang::LanguageText(lang::LanguageId::OpenDeviceWarning)));
}

void CQM27TUserToolsDlg::OnCommand(uint16_t id) {
  switch (id) {
    case kCmdExit:
      // An exit hook replaces the teardown and quit below.
      if (options_.hooks.exit) {
        options_.hooks.exit();
      } else {
        // Teardown first, so the destructor's later call does nothing.
        Teardown();
        QCoreApplication::quit();
      }
      return;
    case kCmdShowMainPanel: ShowMainPanel(); return;
    case kCmdToggleAutorun:
      if (options_.hooks.toggleAutorun) options_.hooks.toggleAutorun();
      return;
    default:
      // Any other main button id goes to OnButton.
      if (IsMainButton(id)) OnButton(id);
  }
}

// ---------------------------------------------------------------- messages

MessageResult CQM27TUserToolsDlg::SendMessage(uint32_t message, WParam wParam, LParam lParam) {
  // The link reports a lost mouse from whichever thread wrote to it; only
  // the GUI thread may handle it, so from elsewhere it is queued.
  if (QThread::currentThread() != thread()) {
    // Queued messages answer 0 at once; their result never reaches the sender.
    PostMessage(message, wParam, lParam);
    return 0;
  }
  return Window::SendMessage(message, wParam, lParam);
}

MessageResult CQM27TUserToolsDlg::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  const bool deviceMessage = message == kWmDeviceChange || message == modeChangeMessage_;
  if (applying_ && deviceMessage) {
    // The apply owns the link until it ends.
    deferred_.push_back({message, wParam, static_cast<uintptr_t>(lParam)});
    // Deferred messages answer as if handled.
    return 1;
  }
  if (message == kWmDeviceChange) {
    // Before Initialise finishes, device changes are dropped.
    if (initialised_) OnDeviceChange(wParam, lParam);
    return 1;
  }
  if (message == keyStatusMessage_) {
    OnKeyStatus(wParam);
    return 0;
  }
  if (message == modeChangeMessage_) {
    OnModeChange();
    return 0;
  }
  if (message == kMsgMenuSubChoice) {
    if (CHostedPage* page = FindPage(PageRole::kKeyDefine)) page->OnMenuChoice(wParam, lParam);
    return 0;
  }
  if (message == kMsgTrayCallback) {
    if (options_.hooks.trayEvent) options_.hooks.trayEvent(lParam);
    return 0;
  }
  if (message == win::kWmTimer && wParam == kTimerScrollAndForeground) {
    OnScrollAndForegroundTimer();
    return 0;
  }
  if (message == kWmCommand) {
    const uint16_t id = win::CommandId(wParam);
    // During an apply, main button commands are dropped outright.
    if (!applying_) {
      OnCommand(id);
    } else if (!IsMainButton(id)) {
      // Tray commands (exit, show) wait for the apply; the window's own buttons are ignored.
      deferred_.push_back({message, wParam, static_cast<uintptr_t>(lParam)});
    }
    return 0;
  }
  return Window::OnMessage(message, wParam, lParam);
}

void CQM27TUserToolsDlg::paintEvent(QPaintEvent* event) {
  if (background_.isNull()) {
    // Without a skin the base window paints itself.
    Window::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.drawTiledPixmap(rect(), background_);
}

void CQM27TUserToolsDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    Window::mousePressEvent(event);
    return;
  }
  CloseKeyDefineMenu();
  // A left press anywhere on the background drags the window.
  win::BeginWindowMove(this, event->globalPosition().toPoint());
}

void CQM27TUserToolsDlg::changeEvent(QEvent* event) {
  // Losing activation closes the key define menu.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CloseKeyDefineMenu();
  Window::changeEvent(event);
}

void CQM27TUserToolsDlg::closeEvent(QCloseEvent* event) {
  // Closing hides: the window lives as long as the program.
  event->ignore();
  hide();
}

// Escape and other rejects hide the window like closing does.
void CQM27TUserToolsDlg::reject() { hide(); }

void CQM27TUserToolsDlg::Teardown() {
  // Guarded so the destructor and the exit command can both call it.
  if (tornDown_) return;
  tornDown_ = true;
  // The device watch stops first, so no new device messages get posted.
  deviceWatch_.reset();
  if (scrollTimerRunning_) KillTimer(kTimerScrollAndForeground);
  scrollTimerRunning_ = false;
  delete foregroundNotifier_;
  foregroundNotifier_ = nullptr;
  foreground_.reset();
  // An empty QVariant removes the dynamic property set in Initialise.
  setProperty(applicationName_.c_str(), QVariant());
  for (CHostedPage*& page : pages_) {
    delete page;
    page = nullptr;
  }
  // The tray icon is removed only if start-up got far enough to add it.
  if (initialised_ && options_.hooks.removeTrayIcon) options_.hooks.removeTrayIcon();
  comm_->Close();
}

}  // namespace qm27
