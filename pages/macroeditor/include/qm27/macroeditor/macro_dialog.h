// CMacroDialog: the macro manager. The key define page opens it with the
// working macro store; in it the user creates, renames and deletes macros,
// records a macro's keys (through the capture library) and the mouse
// buttons clicked on the dialog's background, switches the recording of
// delays, and sets whether and how often the mouse repeats the macro.
//
// Nothing reaches the store before OK, which rewrites it completely (the
// macros in list order from slot 0); Cancel leaves it untouched.
//
//   MacroStore& store = ...;            // the page's working copy
//   if (RunMacroManager(ini, store, button.major == kMajorMacro ? button.macroIndex : -1,
//                       Host().WorkingProfiles(), Host().HostWindow()) == win::kIdOk) ...
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "qm27/controls/page_dialog.h"
#include "qm27/fs/fs.h"
#include "qm27/keycapture/key_capture_library.h"
#include "qm27/macro/macro_store.h"
#include "qm27/profile/profile.h"

class QLineEdit;

namespace qm27 {

class CBitmapBtn;
class CListBoxEx;

class CMacroDialog : public CPageDialog {
  Q_OBJECT
  Q_PROPERTY(bool recording READ IsRecording)
  Q_PROPERTY(int currentIndex READ CurrentIndex)

 public:
  // Control identifiers; the loop count field keeps the template's 2207.
  static constexpr int kIdLoopCount = 2207;
  static constexpr int kIdNew = 2210;
  static constexpr int kIdDelete = 2211;
  static constexpr int kIdStart = 2212;
  static constexpr int kIdStop = 2213;
  static constexpr int kIdDelaySwitch = 2214;
  static constexpr int kIdLoopSwitch = 2215;
  static constexpr int kIdNameList = 2216;
  static constexpr int kIdSequenceList = 2217;

  // The list colours a skin without its own gives (0x00BBGGRR).
  static constexpr uint32_t kDefaultListBackground = 0xFFFFFF;
  static constexpr uint32_t kDefaultListHighlight = 0xF9C80E;

  // `currentIndex`: the macro the current button plays, -1 for none.
  // `profiles`: the four working profiles, read to tell which macros are in use.
  // `owner`: the main window; the dialog opens over its middle.
  CMacroDialog(const skin::CINIFile& ini, MacroStore& store, int currentIndex, const ProfileSet& profiles,
               QWidget* owner);
  ~CMacroDialog() override;

  bool IsRecording() const { return isRecording_; }
  int CurrentIndex() const { return currentIndex_; }
  uint32_t LoopCountValue() const { return loopCountValue_; }
  // The macros as the dialog holds them (the store is written only on OK).
  const std::vector<tagMACROINFO>& Macros() const { return macroList_; }
  // Whether the capture library loaded (without it keys are not recorded).
  bool KeyCaptureLoaded() const { return capture_.Loaded(); }

  CListBoxEx* NameList() const { return nameList_; }
  CListBoxEx* SequenceList() const { return sequenceList_; }
  QLineEdit* LoopCountField() const { return loopField_; }
  CBitmapBtn* NewButton() const { return newButton_; }
  CBitmapBtn* DeleteButton() const { return deleteButton_; }
  CBitmapBtn* StartButton() const { return startButton_; }
  CBitmapBtn* StopButton() const { return stopButton_; }
  CBitmapBtn* DelaySwitch() const { return delaySwitch_; }
  CBitmapBtn* LoopSwitch() const { return loopSwitch_; }

  // Closing the window is not a Cancel: only the Cancel button cancels
  // (unless the skin did not load and there is no Cancel button).
  void reject() override;

 protected:
  void OnInitDialog() override;
  bool LoadSkin() override;
  void OnOK() override;
  void OnCancel() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CreateLists();
  void CreateLoopField();
  void FilterKeysOfChildren();
  void RefreshMacroView();
  void RebuildSequenceList();
  void AddEventRow(const MacroEvent& event);
  void AddDelayRow(int32_t delayMs);
  void WriteControls();
  void ReloadSwitchesAndField();
  bool ReadLoopCountField();
  void StoreMacroSettings();
  bool CommitPendingRename();
  void ShowWarning(std::string_view section);
  int SelectedNameRow() const;
  void SelectNameRow(int row);
  tagMACROINFO* CurrentMacro();
  bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(macroList_.size()); }

  void OnCommand(LParam sender);
  void OnLoopCountEdited();
  void OnSwitch(CBitmapBtn* which);
  void OnNew();
  void OnDelete();
  void SetRecording(bool on);
  void ShowRecordingState();
  void OnNameSelectionChanged();
  MessageResult OnKeyEvent(WParam code, LParam flags);
  void SendMouseButton(uint32_t code, bool released);

  MacroStore& store_;
  const ProfileSet& profiles_;
  std::vector<tagMACROINFO> macroList_;
  int currentIndex_;
  uint32_t loopCountValue_ = 1;
  bool isRecording_ = false;
  KeyCaptureLibrary capture_;

  CBitmapBtn* newButton_ = nullptr;
  CBitmapBtn* deleteButton_ = nullptr;
  CBitmapBtn* startButton_ = nullptr;
  CBitmapBtn* stopButton_ = nullptr;
  CBitmapBtn* delaySwitch_ = nullptr;
  CBitmapBtn* loopSwitch_ = nullptr;
  CListBoxEx* nameList_ = nullptr;
  CListBoxEx* sequenceList_ = nullptr;
  QLineEdit* loopField_ = nullptr;
};

// Opens the macro manager modally over `owner`; on OK the store is rewritten
// and saved as "sequence.dat" (a folder that cannot be made goes to
// onMessage). Returns win::kIdOk or win::kIdCancel.
int RunMacroManager(const skin::CINIFile& ini, MacroStore& store, int currentIndex,
                    const ProfileSet& profiles, QWidget* owner, const MessageCallback& onMessage = {});

}  // namespace qm27
