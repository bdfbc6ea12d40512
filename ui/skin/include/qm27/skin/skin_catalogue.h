// The skin description's catalogue: every section the program reads and the
// keys each one holds. Keys with %d are patterns; use the Key...Name
// functions, which know each pattern's index base.
// The names are exactly as the skin files spell them, misspellings included.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm27::skin {

// Sections, one per window.
inline constexpr std::string_view kSectionMainWindow = "MainWindow";
inline constexpr std::string_view kSectionProductID = "ProductID";
inline constexpr std::string_view kSectionKeyDefineSettingPage = "KeyDefineSettingPage";
inline constexpr std::string_view kSectionSensitivitySettingPage = "SensitivitySettingPage";
inline constexpr std::string_view kSectionLightSettingPage = "LightSettingPage";
inline constexpr std::string_view kSectionAdvanceSettingPage = "AdvanceSettingPage";
inline constexpr std::string_view kSectionSystemSettingPage = "SystemSettingPage";
inline constexpr std::string_view kSectionMousePictruePage = "MousePictruePage";
inline constexpr std::string_view kSectionApplyProgressDialog = "ApplyProgressDialog";
inline constexpr std::string_view kSectionCreateProfileDialog = "CreateProfileDialog";
inline constexpr std::string_view kSectionAssignAShortcutDialg = "AssignAShortcutDialg";
inline constexpr std::string_view kSectionAssignAProgramToExecutonDialg = "AssignAProgramToExecutonDialg";
inline constexpr std::string_view kSectionMacroManagerDialog = "MacroManagerDialog";
inline constexpr std::string_view kSectionRestoreWarningDialog = "RestoreWarningDialog";
inline constexpr std::string_view kSectionSingleKeyWarningDialog = "SingleKeyWarningDialog";
inline constexpr std::string_view kSectionMacroListDeleteWarningDialog = "MacroListDeleteWarningDialog";
inline constexpr std::string_view kSectionMacroListRenameWarningDialog = "MacroListRenameWarningDialog";

// Keys. "KeyCancelRect" (main window) and "KeyCancleRect" (dialogs) are
// two different keys.
inline constexpr std::string_view kBackGroundImage = "BackGroundImage";
inline constexpr std::string_view kBackGroundMaskImage = "BackGroundMaskImage";
inline constexpr std::string_view kNormalImage = "NormalImage";
inline constexpr std::string_view kOverImage = "OverImage";
inline constexpr std::string_view kDownImage = "DownImage";
inline constexpr std::string_view kDisableImage = "DisableImage";
inline constexpr std::string_view kKeyApplyRect = "KeyApplyRect";
inline constexpr std::string_view kKeyCancelRect = "KeyCancelRect";
inline constexpr std::string_view kKeyOKRect = "KeyOKRect";
inline constexpr std::string_view kKeyDefaultRect = "KeyDefaultRect";
inline constexpr std::string_view kKeyKeyDefineSettingRect = "KeyKeyDefineSettingRect";
inline constexpr std::string_view kKeySensitivitySettingRect = "KeySensitivitySettingRect";
inline constexpr std::string_view kKeyLightSettingRect = "KeyLightSettingRect";
inline constexpr std::string_view kKeyAdvanceSettingRect = "KeyAdvanceSettingRect";
inline constexpr std::string_view kKeyConfigFile1Rect = "KeyConfigFile1Rect";
inline constexpr std::string_view kKeyConfigFile2Rect = "KeyConfigFile2Rect";
inline constexpr std::string_view kKeyConfigFile3Rect = "KeyConfigFile3Rect";
inline constexpr std::string_view kKeyConfigFile4Rect = "KeyConfigFile4Rect";
inline constexpr std::string_view kKeyCreateConfigFileRect = "KeyCreateConfigFileRect";
inline constexpr std::string_view kKeySaveConfigFileRect = "KeySaveConfigFileRect";
inline constexpr std::string_view kKeyLoadConfigFileRect = "KeyLoadConfigFileRect";
inline constexpr std::string_view kKeyModifyConfigFileRect = "KeyModifyConfigFileRect";
inline constexpr std::string_view kProductID = "ProductID";
inline constexpr std::string_view kKeyWindowRect_N = "KeyWindowRect_%d";
inline constexpr std::string_view kSliderUpBKImage = "SliderUpBKImage";
inline constexpr std::string_view kSliderDownBKImage = "SliderDownBKImage";
inline constexpr std::string_view kSliderbar_CPI_X_Rect = "Sliderbar_CPI_X_Rect";
inline constexpr std::string_view kSliderbar_CPI_Y_Rect = "Sliderbar_CPI_Y_Rect";
inline constexpr std::string_view kKey_X_Y_SYN_Rect = "Key_X_Y_SYN_Rect";
inline constexpr std::string_view kKeyDPIRect_N = "KeyDPIRect_%d";
inline constexpr std::string_view kKeyDPIEditRect_N = "KeyDPIEditRect_%d";
inline constexpr std::string_view kKeyDPILevelN_N = "KeyDPILevel%d_%d";
inline constexpr std::string_view kKeyLightSwitchONRect = "KeyLightSwitchONRect";
inline constexpr std::string_view kKeyLightSwitchOFFRect = "KeyLightSwitchOFFRect";
inline constexpr std::string_view kKeyLightEffectTypeFullRect = "KeyLightEffectTypeFullRect";
inline constexpr std::string_view kKeyLightEffectTypeBreathingRect = "KeyLightEffectTypeBreathingRect";
inline constexpr std::string_view kKeyBlueRect = "KeyBlueRect";
inline constexpr std::string_view kKeyPinkRect = "KeyPinkRect";
inline constexpr std::string_view kKeyRedRect = "KeyRedRect";
inline constexpr std::string_view kKeyOrangeRect = "KeyOrangeRect";
inline constexpr std::string_view kKeyGreenRect = "KeyGreenRect";
inline constexpr std::string_view kKeyCyanRect = "KeyCyanRect";
inline constexpr std::string_view kKeyWhiteRect = "KeyWhiteRect";
inline constexpr std::string_view kKeyCycleRect = "KeyCycleRect";
inline constexpr std::string_view kInterruptOrNotRect = "InterruptOrNotRect";
inline constexpr std::string_view kKeyDPI600 = "KeyDPI600";
inline constexpr std::string_view kKeyDPI1200 = "KeyDPI1200";
inline constexpr std::string_view kKeyDPI2000 = "KeyDPI2000";
inline constexpr std::string_view kKeyDPI4000 = "KeyDPI4000";
inline constexpr std::string_view kKeyDPI6000 = "KeyDPI6000";
inline constexpr std::string_view kKeyDPI8200 = "KeyDPI8200";
inline constexpr std::string_view kChangeTimeRect = "ChangeTimeRect";
inline constexpr std::string_view kOFFTimeRect = "OFFTimeRect";
inline constexpr std::string_view kStayTimeRect = "StayTimeRect";
inline constexpr std::string_view kStartTimeRect = "StartTimeRect";
inline constexpr std::string_view kKeyRect_125HZ = "KeyRect_125HZ";
inline constexpr std::string_view kKeyRect_250HZ = "KeyRect_250HZ";
inline constexpr std::string_view kKeyRect_500HZ = "KeyRect_500HZ";
inline constexpr std::string_view kKeyRect_1000HZ = "KeyRect_1000HZ";
inline constexpr std::string_view kKeyRect_FireSpeed1 = "KeyRect_FireSpeed1";
inline constexpr std::string_view kKeyRect_FireSpeed2 = "KeyRect_FireSpeed2";
inline constexpr std::string_view kKeyRect_FireSpeed3 = "KeyRect_FireSpeed3";
inline constexpr std::string_view kKeyRect_FireSpeed4 = "KeyRect_FireSpeed4";
inline constexpr std::string_view kKeyRect_FireSpeed5 = "KeyRect_FireSpeed5";
inline constexpr std::string_view kKeyRect_Restore = "KeyRect_Restore";
inline constexpr std::string_view kSliderbar_DoubleClickSpeed = "Sliderbar_DoubleClickSpeed";
inline constexpr std::string_view kSliderbar_MouseMoveSpeed = "Sliderbar_MouseMoveSpeed";
inline constexpr std::string_view kSliderbar_MouseWheelHorizontalSpeed =
    "Sliderbar_MouseWheelHorizontalSpeed";
inline constexpr std::string_view kSliderbar_WheelVerticalSpeed = "Sliderbar_WheelVerticalSpeed";
inline constexpr std::string_view kKeyRect_MousePrecision = "KeyRect_MousePrecision";
inline constexpr std::string_view kKeyRect_MouseWhellOnePage = "KeyRect_MouseWhellOnePage";
inline constexpr std::string_view kKeyImageRect_N = "KeyImageRect_%d";
inline constexpr std::string_view kProgressBarRect = "ProgressBarRect";
inline constexpr std::string_view kInMainWindowsRect = "InMainWindowsRect";
inline constexpr std::string_view kKeyEditModeNameRect = "KeyEditModeNameRect";
inline constexpr std::string_view kKeyOpenModeExcutionPathRect = "KeyOpenModeExcutionPathRect";
inline constexpr std::string_view kKeyEditModeExcutionPathRect = "KeyEditModeExcutionPathRect";
inline constexpr std::string_view kKeyEditRect = "KeyEditRect";
inline constexpr std::string_view kKeyCtrlRect = "KeyCtrlRect";
inline constexpr std::string_view kKeyShiftRect = "KeyShiftRect";
inline constexpr std::string_view kKeyAltRect = "KeyAltRect";
inline constexpr std::string_view kKeyWinRect = "KeyWinRect";
inline constexpr std::string_view kKeyUnUseRect = "KeyUnUseRect";
inline constexpr std::string_view kKeyOpenProgramPathRect = "KeyOpenProgramPathRect";
inline constexpr std::string_view kWindowsRect = "WindowsRect";
inline constexpr std::string_view kVisable = "Visable";
inline constexpr std::string_view kKeyCancleRect = "KeyCancleRect";
inline constexpr std::string_view kMacroNameListRect = "MacroNameListRect";
inline constexpr std::string_view kKeySequenceListRect = "KeySequenceListRect";
inline constexpr std::string_view kKeyNewRect = "KeyNewRect";
inline constexpr std::string_view kKeyDeleteRect = "KeyDeleteRect";
inline constexpr std::string_view kKeyStartRecordRect = "KeyStartRecordRect";
inline constexpr std::string_view kKeyStartRecordNormalImage = "KeyStartRecordNormalImage";
inline constexpr std::string_view kKeyStartRecordOverImage = "KeyStartRecordOverImage";
inline constexpr std::string_view kKeyStartRecordDownImage = "KeyStartRecordDownImage";
inline constexpr std::string_view kKeyStopRecordRect = "KeyStopRecordRect";
inline constexpr std::string_view kKeyStopRecordNormalImage = "KeyStopRecordNormalImage";
inline constexpr std::string_view kKeyStopRecordOverImage = "KeyStopRecordOverImage";
inline constexpr std::string_view kKeyStopRecordDownImage = "KeyStopRecordDownImage";
inline constexpr std::string_view kKeyDelayOnOffRect = "KeyDelayOnOffRect";
inline constexpr std::string_view kKeyLoopTimesOnOffRect = "KeyLoopTimesOnOffRect";
inline constexpr std::string_view kEditMacroLoopRect = "EditMacroLoopRect";
inline constexpr std::string_view kMacroKeyDownImage = "MacroKeyDownImage";
inline constexpr std::string_view kMacroKeyUpImage = "MacroKeyUpImage";
inline constexpr std::string_view kMacroKeyDelayImage = "MacroKeyDelayImage";
// Optional colours of the macro manager's two lists, each "R,G,B". Without
// them the lists are white with a selection of red 0x0E, green 0xC8, blue
// 0xF9, in the desktop's text colours, and the desktop's inactive border
// colour behind a disabled list.
inline constexpr std::string_view kListBackgroundColor = "ListBackgroundColor";
inline constexpr std::string_view kListHighlightColor = "ListHighlightColor";
inline constexpr std::string_view kListTextColor = "ListTextColor";
inline constexpr std::string_view kListHighlightTextColor = "ListHighlightTextColor";
inline constexpr std::string_view kListDisabledColor = "ListDisabledColor";  // behind a disabled list

// Optional keys: a skin may leave them out, and the program then keeps its
// own values. The function menu's sub-menus draw their pictures in these
// colours, each "R,G,B".
inline constexpr std::string_view kSectionFunctionMenu = "FunctionMenu";
inline constexpr std::string_view kSubMenuEdgeColor = "SubMenuEdgeColor";
inline constexpr std::string_view kSubMenuFaceColor = "SubMenuFaceColor";
inline constexpr std::string_view kSubMenuHighlightColor = "SubMenuHighlightColor";

// Pattern keys formatted with their index.
std::string KeyWindowRectName(int button);          // "KeyWindowRect_%d", button 0..8
std::string KeyImageRectName(int button);           // "KeyImageRect_%d", button 0..8
std::string KeyDPIRectName(int number);             // "KeyDPIRect_%d", number 1..6
std::string KeyDPIEditRectName(int number);         // "KeyDPIEditRect_%d", number 1..6
std::string KeyDPILevelName(int level, int value);  // "KeyDPILevel%d_%d", both 1..6

// Index ranges of the pattern keys.
inline constexpr int kButtonCount = 9;    // KeyWindowRect_0..8, KeyImageRect_0..8
inline constexpr int kDpiValueCount = 6;  // KeyDPIRect_1..6 and the DPI level keys

// Which shared key set a section's window reads besides its own keys.
enum class BaseKeySet { None, Page, Dialog };

// Keys read by every page (and the apply progress dialog).
std::span<const std::string_view> PageBaseKeys();
// Keys read by the dialog base of the profile and warning dialogs.
std::span<const std::string_view> DialogBaseKeys();

struct SkinSection {
  std::string_view name;
  BaseKeySet base;
  std::span<const std::string_view> keys;  // further keys; patterns unexpanded
};

// All sections in catalogue order.
std::span<const SkinSection> SkinSections();
// The sections of optional keys (none of them required).
std::span<const SkinSection> OptionalSkinSections();

// Every key the program reads in a section: the base set, then the further
// keys with the patterns expanded over their index ranges, without
// duplicates. Empty for an unknown section.
std::vector<std::string> ExpandedSectionKeys(std::string_view section);

}  // namespace qm27::skin
