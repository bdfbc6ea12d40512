// CKeyDefineSettingPage: the nine buttons of the shown profile, each
// captioned with the function it carries. A click opens the function menu
// beside the button; the chosen entry becomes the button's assignment,
// after the shortcut or program dialog where the function needs more input.
// The page keeps the working macro store (loaded from the macro file when
// the page starts, saved after the macro manager's OK) and the copy the last
// successful apply encoded. While the pointer rests on a button, the mouse
// picture page highlights that button on the picture of the mouse.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/macro/macro_store.h"
#include "qm27/pagehost/page_host.h"

namespace qm27 {

class CBitmapBtn;

// One entry of the function menu: its text, its identifier (a major for a
// main entry; a minor or macro index + 2 for a sub-entry) and its sub-menu.
struct FunctionMenuEntry {
  QString text;
  int id = 0;
  std::vector<FunctionMenuEntry> subEntries;
};

// Everything the function menu is opened with.
struct FunctionMenuRequest {
  // The menu's top-left corner on the screen: the button's bottom-left
  // corner, moved away from the right and bottom edges of its screen.
  QPoint anchor;
  std::vector<FunctionMenuEntry> entries;
  std::array<std::filesystem::path, 4> mainImages;  // normal, over, down, fourth
  std::array<std::filesystem::path, 4> subImages;
};

// The 22 main entries in major order; the first five carry their sub-menus.
// The macro sub-menu is the manager entry followed by the store's macros
// (identifier = index + 2, at most 40).
std::vector<FunctionMenuEntry> BuildFunctionMenu(const MacroStore& macros);

// What a key button shows for an assignment (a shortcut as the shortcut
// dialog's ShortcutCaption gives it).
QString AssignmentCaption(const ButtonAssignment& assignment, const MacroStore& macros);

// The windows the page opens: the function menu and the dialogs behind
// some of its entries.
class IKeyDefineUi {
 public:
  virtual ~IKeyDefineUi() = default;
  // Opens the function menu as a pop-up of `page`; the page owns and
  // deletes the window returned. Null: no menu could be opened.
  virtual QWidget* OpenMenu(QWidget* page, const FunctionMenuRequest& request) = 0;
  // The shortcut dialog: on OK both bytes hold the new shortcut and it
  // returns true; on cancel the bytes are untouched.
  virtual bool EditShortcut(QWidget* owner, uint8_t& modifiers, uint8_t& key) = 0;
  // The program dialog: the path on OK, nothing on cancel.
  virtual std::optional<std::u16string> ChooseProgram(QWidget* owner, const std::u16string& path) = 0;
  // The macro manager on the working store; true when it ended with OK.
  // `selectedMacro` is the current button's macro, -1 for none; `profiles`
  // tell which macros are in use.
  virtual bool ManageMacros(QWidget* owner, MacroStore& store, int selectedMacro,
                            const ProfileSet& profiles) = 0;
};

// The program's own menu and dialogs on a skin. The macro manager entry
// opens nothing until the macro editor is part of the program.
std::unique_ptr<IKeyDefineUi> MakeDefaultKeyDefineUi(const skin::CINIFile& ini);

class CKeyDefineSettingPage : public CHostedPage {
  Q_OBJECT

 public:
  // Key button k has control identifier k.
  static constexpr int kButtons = kButtonCount;
  // The hover timer ticks while the page is shown.
  static constexpr int kHoverPeriodMs = 200;

  CKeyDefineSettingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent);
  ~CKeyDefineSettingPage() override;

  // Replaces the menu and dialogs (tests answer them themselves).
  void SetUi(std::unique_ptr<IKeyDefineUi> ui);

  void Bind(const PageBinding& binding) override;
  void CloseMenuAndReleaseButtons() override;
  void OnMenuChoice(WParam wParam, LParam lParam) override;
  void StopHoverTimer() override;
  void StartHoverTimer() override;
  const MacroStore* WorkingMacros() const override { return working_.get(); }
  void TakeMacroSnapshot() override;

  const MacroStore& Snapshot() const { return *snapshot_; }
  MacroStore& Macros() { return *working_; }
  // The button whose menu was opened last; -1 before the first click.
  int CurrentButton() const { return current_; }
  CBitmapBtn* KeyButton(int k) const;
  QWidget* Menu() const { return menu_; }

 protected:
  void OnInitDialog() override;
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void OnKeyButton(int k);
  void CloseMenu();
  void ReleaseButtons();
  void RefreshCaptions();
  bool KeepsALeftButton(int k, uint8_t major) const;
  void WarnSingleLeftButton();
  void ManageMacros();
  void ApplyChoice(uint8_t major, uint8_t minor);
  void UpdateHoverTimer();
  void OnHoverTick();
  void Highlight(int k);

  std::unique_ptr<IKeyDefineUi> ui_;
  std::unique_ptr<MacroStore> working_;
  std::unique_ptr<MacroStore> snapshot_;
  ButtonAssignment* buttons_ = nullptr;  // the nine records of the bound profile
  std::array<CBitmapBtn*, kButtons> keys_{};
  QPointer<QWidget> menu_;
  int current_ = -1;
  bool hoverWanted_ = false;  // started and not stopped by the apply or a choice
};

}  // namespace qm27
