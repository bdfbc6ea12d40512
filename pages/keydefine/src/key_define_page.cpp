/*
 * Builds the function menu and button captions from the function catalogue and the macro store,
 * and runs the key definition page. A key button's command reaches OnMessage, and OnKeyButton asks
 * IKeyDefineUi to open the menu. The chosen entry comes back through OnMenuChoice, which enforces
 * the left-button rule and then runs the macro manager or ApplyChoice, writing into the bound
 * profile's button records. Captions are refreshed after every bind and choice. A hover timer,
 * running only while wanted, skinned and visible, asks the mouse picture page to highlight the
 * button under the pointer.
 */
#include "qm27/keydefinepage/key_define_page.h"

#include <QCursor>

#include <algorithm>

#include "qm27/assigndialogs/assign_dialogs.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/page_dialog.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/keycapture/key_names.h"
#include "qm27/lang/language_strings.h"
#include "qm27/macroeditor/macro_dialog.h"
#include "qm27/mousepicturepage/mouse_picture_page.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

QString Text(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

// The language string stored under a catalogue key name ("" when the file lacks it).
QString FunctionText(std::string_view keyName) {
  // Walks every language key in order. The size check comes before std::equal because equal with
  // one end iterator compares only keyName's length. A name found nowhere gives an empty string.
  for (int id = 0; id < lang::kLanguageStringCount; ++id) {
    const lang::LanguageKey& key = lang::LanguageKeys()[static_cast<size_t>(id)];
    if (key.section != lang::kSectionBmpMenu || key.key.size() != keyName.size()) continue;
    if (std::equal(keyName.begin(), keyName.end(), key.key.begin()))
      return Text(lang::LanguageText(static_cast<lang::LanguageId>(id)));
  }
  return {};
}

QString MacroName(const MacroStore& macros, size_t index) {
  // An index past the stored macros gives an empty caption; for example, index 5 with 3 macros
  // shows nothing.
  if (index >= MacroCount(macros)) return {};
  return Text(macros.macros[index].name.get());
}

// File name of a program path: the text after the last backslash or slash.
QString FileNamePart(const std::u16string& path) {
  // For example, u"C:\\Tools\\run.exe" gives "run.exe", and a path with no separator is shown
  // whole.
  const size_t cut = path.find_last_of(u"\\/");
  return Text(cut == std::u16string::npos ? path : path.substr(cut + 1));
}

// Gives the normal, over and down pictures from a subfolder of the skin folder, with the normal
// picture reused as the fourth; stem "button_menu" gives button_menu_n.png, _o.png, _d.png and
// _n.png.
std::array<std::filesystem::path, 4> MenuImages(const std::filesystem::path& folder, const char* stem) {
  const std::filesystem::path base = folder / "Defualt";
  const std::string name(stem);
  return {base / (name + "_n.png"), base / (name + "_o.png"), base / (name + "_d.png"),
          base / (name + "_n.png")};
}

// The answer to the single-left-button rule, cut from its pictures.
class SingleKeyWarning : public CWarningDlg {
 public:
  SingleKeyWarning(const skin::CINIFile& ini, QWidget* owner)
      : CWarningDlg(ini, std::string(skin::kSectionSingleKeyWarningDialog), owner) {}

 protected:
  // The base sets the dialog up first; only then is it centred on its owner.
  void OnInitDialog() override {
    CWarningDlg::OnInitDialog();
    CentreOnOwner();
  }
};

QString PathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The function menu, the shortcut and program dialogs. Until the macro
// editor is part of the program, the macro manager is a cancel.
class DialogKeyDefineUi : public IKeyDefineUi {
 public:
  explicit DialogKeyDefineUi(const skin::CINIFile& ini) : ini_(ini) {}

  // Its choices go to the page's window, which passes them on to the page.
  QWidget* OpenMenu(QWidget* page, const FunctionMenuRequest& request) override {
    // Made without a parent; the page keeps it in menu_ and deletes it in CloseMenu.
    auto* menu = new CBmpMenu();
    const auto& main = request.mainImages;
    const auto& sub = request.subImages;
    menu->SetMainImages(PathText(main[0]), PathText(main[1]), PathText(main[2]), PathText(main[3]));
    menu->SetSubMenuImages(PathText(sub[0]), PathText(sub[1]), PathText(sub[2]), PathText(sub[3]));
    menu->SetSubMenuColours(ReadSubMenuColours(ini_));
    menu->SetPosition(request.anchor.x(), request.anchor.y());
    // Sub-entries are attached by the position of their main entry in the list, not by its
    // identifier.
    for (size_t i = 0; i < request.entries.size(); ++i) {
      const FunctionMenuEntry& entry = request.entries[i];
      menu->AddEntry(entry.text, entry.id);
      for (const FunctionMenuEntry& subEntry : entry.subEntries)
        menu->AddSubEntry(static_cast<int>(i), subEntry.text, subEntry.id);
    }
    menu->Create(page);
    return menu;
  }
  bool EditShortcut(QWidget* owner, uint8_t& modifiers, uint8_t& key) override {
    // The dialog edits the caller's two bytes in place; true comes only from OK.
    CAssignAShortcutDialg dialog(ini_, modifiers, key, owner);
    return dialog.DoModal() == win::kIdOk;
  }
  std::optional<std::u16string> ChooseProgram(QWidget* owner, const std::u16string& path) override {
    // The current path seeds the dialog; on cancel std::nullopt is returned, so the caller leaves
    // the button alone.
    CAssignAProgramToExecutonDialg dialog(ini_, QString::fromStdU16String(path), owner);
    if (dialog.DoModal() != win::kIdOk) return std::nullopt;
    return dialog.Path().toStdU16String();
  }
  bool ManageMacros(QWidget* owner, MacroStore& store, int selectedMacro,
                    const ProfileSet& profiles) override {
    CMacroDialog dialog(ini_, store, selectedMacro, profiles, owner);
    return dialog.DoModal() == win::kIdOk;
  }

 private:
  skin::CINIFile ini_;
};

}  // namespace

// Main entries follow MajorFunctions order. Each minor is filed at index major - kFirstMajor, so
// that order must start at kFirstMajor with no gaps. The macro sub-menu gets the manager entry
// first and then one entry per macro, with identifier index + kFirstMacroMinor; ApplyChoice
// subtracts the same offset.
std::vector<FunctionMenuEntry> BuildFunctionMenu(const MacroStore& macros) {
  std::vector<FunctionMenuEntry> entries;
  for (const MajorFunctionInfo& major : MajorFunctions())
    entries.push_back({FunctionText(major.keyName), major.major, {}});
  for (const MinorFunctionInfo& minor : MinorFunctions())
    entries[minor.major - kFirstMajor].subEntries.push_back({FunctionText(minor.keyName), minor.minor, {}});
  std::vector<FunctionMenuEntry>& macroMenu = entries[kMajorMacro - kFirstMajor].subEntries;
  macroMenu.push_back({FunctionText(kMacroManagerKey), kMinorMacroManager, {}});
  for (size_t i = 0; i < MacroCount(macros); ++i)
    macroMenu.push_back({MacroName(macros, i), static_cast<int>(i) + kFirstMacroMinor, {}});
  return entries;
}

// Macro, shortcut and program assignments show their own data. Other majors show the minor's text
// when the major has a sub-menu and the minor is known, and otherwise the major's text. An unknown
// major shows nothing.
QString AssignmentCaption(const ButtonAssignment& assignment, const MacroStore& macros) {
  const uint8_t major = assignment.major;
  if (major == kMajorMacro) return MacroName(macros, assignment.macroIndex);
  if (major == kMajorShortcut) return ShortcutCaption(assignment.shortcutModifiers, assignment.shortcutKey);
  if (major == kMajorRunProgram) return FileNamePart(assignment.programPath.get());
  const MajorFunctionInfo* info = FindMajor(major);
  if (!info) return {};
  if (info->hasSubMenu)
    if (const MinorFunctionInfo* minor = FindMinor(major, assignment.minor))
      return FunctionText(minor->keyName);
  return FunctionText(info->keyName);
}

std::unique_ptr<IKeyDefineUi> MakeDefaultKeyDefineUi(const skin::CINIFile& ini) {
  return std::make_unique<DialogKeyDefineUi>(ini);
}

// ------------------------------------------------------------------ page

CKeyDefineSettingPage::CKeyDefineSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
    : CHostedPage(ini, PageRole::kKeyDefine, host, parent),
      ui_(MakeDefaultKeyDefineUi(ini)),
      working_(std::make_unique<MacroStore>()),
      snapshot_(std::make_unique<MacroStore>()) {}

// Deletes a still-open menu so the window does not outlive the page that owns it.
CKeyDefineSettingPage::~CKeyDefineSettingPage() { CloseMenu(); }

// The open menu came from the old UI, so it is closed first. A null argument puts back the default
// UI for the page's skin.
void CKeyDefineSettingPage::SetUi(std::unique_ptr<IKeyDefineUi> ui) {
  CloseMenu();
  ui_ = ui ? std::move(ui) : MakeDefaultKeyDefineUi(Ini());
}

void CKeyDefineSettingPage::OnInitDialog() {
  CHostedPage::OnInitDialog();
  // The working store is filled at dialog start; any load error is shown as a message box over the
  // page.
  LoadMacroStore(*working_,
                 [this](const std::string& text) { win::MessageBox(this, QString::fromStdString(text)); });
}

bool CKeyDefineSettingPage::LoadSkin() {
  if (!CHostedPage::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  // Button k gets identifier k and its rectangle from the k-th key entry of the section. Captions
  // are refreshed at once, because Bind may already have run before the skin existed.
  for (int k = 0; k < kButtons; ++k) keys_[k] = CreateButton(skin::KeyWindowRectName(k), k, pictures);
  RefreshCaptions();
  hoverWanted_ = true;
  UpdateHoverTimer();
  return true;
}

CBitmapBtn* CKeyDefineSettingPage::KeyButton(int k) const {
  return k >= 0 && k < kButtons ? keys_[static_cast<size_t>(k)] : nullptr;
}

void CKeyDefineSettingPage::Bind(const PageBinding& binding) {
  // A binding without a profile clears every caption, and later clicks and choices are ignored
  // until a profile is bound.
  buttons_ = binding.profile ? binding.profile->buttons : nullptr;
  RefreshCaptions();
}

void CKeyDefineSettingPage::RefreshCaptions() {
  for (int k = 0; k < kButtons; ++k) {
    if (!keys_[k]) continue;
    const QString caption = buttons_ ? AssignmentCaption(buttons_[k], *working_) : QString();
    keys_[k]->SetCaption(caption, 0, CBitmapBtn::kCentred);
  }
}

MessageResult CKeyDefineSettingPage::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand) {
    for (int k = 0; k < kButtons; ++k) {
      // A command belongs to a key button only when lParam is that button's handle; anything else
      // falls through to the base.
      if (keys_[k] && lParam == win::HandleOf(keys_[k])) {
        OnKeyButton(k);
        return 0;
      }
    }
  }
  // A hover tick on a hidden page is left to the base rather than handled.
  if (message == win::kWmTimer && wParam == win::kTimerHover && isVisible()) {
    OnHoverTick();
    return 0;
  }
  return CHostedPage::OnMessage(message, wParam, lParam);
}

void CKeyDefineSettingPage::OnKeyButton(int k) {
  // Any button held pressed by an earlier menu is released, and that menu closed, before the new
  // one opens, so only one button and one menu are active.
  ReleaseButtons();
  current_ = k;
  CloseMenu();
  CBitmapBtn* button = keys_[k];
  FunctionMenuRequest request;
  request.anchor = FunctionMenuAnchor(*button);
  request.entries = BuildFunctionMenu(*working_);
  request.mainImages = MenuImages(Ini().Folder(), "button_menu");
  request.subImages = MenuImages(Ini().Folder(), "sub_menu");
  menu_ = ui_->OpenMenu(this, request);
  // The button stays pressed while its menu is open.
  if (menu_) button->SetCheck(1);
}

void CKeyDefineSettingPage::CloseMenu() {
  // QPointer turns null if the menu was deleted elsewhere, so this never deletes it twice.
  if (menu_) delete menu_.data();
  menu_ = nullptr;
}

void CKeyDefineSettingPage::ReleaseButtons() {
  for (CBitmapBtn* key : keys_)
    if (key) key->SetCheck(0);
}

void CKeyDefineSettingPage::CloseMenuAndReleaseButtons() {
  CloseMenu();
  ReleaseButtons();
}

void CKeyDefineSettingPage::StopHoverTimer() {
  hoverWanted_ = false;
  UpdateHoverTimer();
}

void CKeyDefineSettingPage::StartHoverTimer() {
  hoverWanted_ = true;
  UpdateHoverTimer();
}

// The timer ticks only while someone can see the highlight: a page hidden
// (another tab, the window in the tray) wakes nobody up. Without its skin
// the page has no buttons to track.
void CKeyDefineSettingPage::UpdateHoverTimer() {
  // keys_[0] stands for a loaded skin: without buttons there is nothing to track and the timer is
  // killed.
  if (hoverWanted_ && keys_[0] && isVisible())
    SetTimer(win::kTimerHover, kHoverPeriodMs);
  else
    KillTimer(win::kTimerHover);
}

void CKeyDefineSettingPage::showEvent(QShowEvent* event) {
  CHostedPage::showEvent(event);
  UpdateHoverTimer();
}

void CKeyDefineSettingPage::hideEvent(QHideEvent* event) {
  CHostedPage::hideEvent(event);
  UpdateHoverTimer();
}

void CKeyDefineSettingPage::TakeMacroSnapshot() { *snapshot_ = *working_; }

void CKeyDefineSettingPage::OnMenuChoice(WParam /*wParam*/, LParam lParam) {
  // The high 16 bits of lParam carry the major and the low 16 the minor, each then cut to 8 bits;
  // lParam 0x00050003 gives major 5 and minor 3.
  const auto major = static_cast<uint8_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF);
  const auto minor = static_cast<uint8_t>(static_cast<uintptr_t>(lParam) & 0xFFFF);
  // Done before any check, so even an ignored choice closes the menu and unpresses the button.
  CloseMenuAndReleaseButtons();
  // A choice for no button, or for a function the catalogue does not know,
  // changes nothing.
  if (!buttons_ || current_ < 0 || !FindMajor(major)) return;
  // Hover highlighting pauses while the warning, the manager or a dialog runs; it restarts only
  // after the captions show the result.
  StopHoverTimer();
  // If the only left button would lose that function, the warning is shown and nothing is
  // assigned; giving a button its left-button function always passes.
  if (!KeepsALeftButton(current_, major)) {
    WarnSingleLeftButton();
  } else if (major == kMajorMacro && minor == kMinorMacroManager) {
    ManageMacros();
  } else {
    ApplyChoice(major, minor);
  }
  RefreshCaptions();
  StartHoverTimer();
}

// For example, if button 0 alone holds the left-button function, choosing a shortcut for button 0
// fails, while the same choice for button 3 passes.
bool CKeyDefineSettingPage::KeepsALeftButton(int k, uint8_t major) const {
  if (major == kMajorLeftButton) return true;
  for (int other = 0; other < kButtons; ++other)
    if (other != k && buttons_[other].major == kMajorLeftButton) return true;
  return false;
}

void CKeyDefineSettingPage::WarnSingleLeftButton() {
  SingleKeyWarning warning(Ini(), Host().HostWindow());
  warning.DoModal();
}

void CKeyDefineSettingPage::ManageMacros() {
  const ButtonAssignment& button = buttons_[current_];
  // The manager opens on the button's own macro when it carries one, and -1 otherwise.
  const int selected = button.major == kMajorMacro ? button.macroIndex : -1;
  // The store is saved only after OK; on cancel the working store is left as the manager changed
  // it, and nothing is written.
  if (!ui_->ManageMacros(Host().HostWindow(), *working_, selected, Host().WorkingProfiles())) return;
  SaveMacroStore(*working_,
                 [this](const std::string& text) { win::MessageBox(this, QString::fromStdString(text)); });
}

void CKeyDefineSettingPage::ApplyChoice(uint8_t major, uint8_t minor) {
  ButtonAssignment& button = buttons_[current_];
  if (major == kMajorShortcut) {
    // The dialog writes straight into the button's shortcut bytes; cancel returns before the major
    // and minor change.
    if (!ui_->EditShortcut(this, button.shortcutModifiers, button.shortcutKey)) return;
  } else if (major == kMajorRunProgram) {
    const std::optional<std::u16string> path = ui_->ChooseProgram(this, button.programPath.get());
    if (!path) return;
    // The path is stored only after OK.
    button.programPath.set(*path);
  } else if (major == kMajorMacro) {
    // The menu identifier minus kFirstMacroMinor gives back the store index set in
    // BuildFunctionMenu.
    button.macroIndex = static_cast<uint8_t>(minor - kFirstMacroMinor);
  }
  // Reached by every accepted choice, so a plain function also records its minor.
  button.major = major;
  button.minor = minor;
}

void CKeyDefineSettingPage::OnHoverTick() {
  const QPoint cursor = QCursor::pos();
  const bool menuShown = menu_ && menu_->isVisible();
  bool onAButton = false;
  for (int k = 0; k < kButtons; ++k) {
    CBitmapBtn* key = keys_[k];
    // Button rectangles are mapped to screen coordinates to compare them with the global cursor
    // position.
    if (!key || !QRect(key->mapToGlobal(QPoint(0, 0)), key->size()).contains(cursor)) continue;
    onAButton = true;
    // While the menu is visible, the highlight is left as it was.
    if (!menuShown) Highlight(k);
  }
  // A cursor over no button clears the highlight with -1.
  if (!onAButton && !menuShown) Highlight(-1);
}

void CKeyDefineSettingPage::Highlight(int k) {
  // Nothing happens when the host has no picture page, or when that page is not a
  // CMousePicturePage.
  if (auto* picture = qobject_cast<CMousePicturePage*>(Host().FindPage(PageRole::kMousePicture)))
    picture->HighlightButton(k);
}

}  // namespace qm27
