/*
 * Lists the keys each skin section must define and expands them into the exact key names a skin
 * file is expected to hold. kSections pairs each section name with a base set (Page, Dialog or
 * None) and a key list. ExpandedSectionKeys adds the base keys first, then the section's own keys.
 * It turns placeholder entries such as kKeyWindowRect_N into numbered names through the *Name
 * formatters, and drops repeats. kOptionalSections holds keys kept apart from these lists. All
 * tables are namespace-scope arrays, so the spans handed out stay valid for the whole program.
 */
#include "qm27/skin/skin_catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace qm27::skin {
namespace {

// Fills a 64-byte buffer with snprintf and copies it into a string, so output longer than 63
// characters is cut off. b is passed even to patterns with a single %d; snprintf ignores the extra
// argument, and the default of 0 spares one-number callers from supplying it.
std::string Format(const char* pattern, int a, int b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, a, b);
  return buffer;
}

// Keys that every BaseKeySet::Page section gets ahead of its own list, in this order.
constexpr std::array<std::string_view, 4> kPageBase = {kWindowsRect, kNormalImage, kBackGroundMaskImage,
                                                       kVisable};
// Keys that every BaseKeySet::Dialog section gets first: the four page keys, then four more.
constexpr std::array<std::string_view, 8> kDialogBase = {kWindowsRect, kNormalImage,  kBackGroundMaskImage,
                                                         kVisable,     kOverImage,    kDownImage,
                                                         kKeyOKRect,   kKeyCancleRect};
// The main window has no base set. It lists kKeyCancelRect, a separate string from the
// kKeyCancleRect in the dialog set, so only the former is required here.
constexpr std::array<std::string_view, 22> kMainWindowKeys = {kBackGroundImage,
                                                              kBackGroundMaskImage,
                                                              kNormalImage,
                                                              kOverImage,
                                                              kDownImage,
                                                              kDisableImage,
                                                              kKeyApplyRect,
                                                              kKeyCancelRect,
                                                              kKeyOKRect,
                                                              kKeyDefaultRect,
                                                              kKeyKeyDefineSettingRect,
                                                              kKeySensitivitySettingRect,
                                                              kKeyLightSettingRect,
                                                              kKeyAdvanceSettingRect,
                                                              kKeyConfigFile1Rect,
                                                              kKeyConfigFile2Rect,
                                                              kKeyConfigFile3Rect,
                                                              kKeyConfigFile4Rect,
                                                              kKeyCreateConfigFileRect,
                                                              kKeySaveConfigFileRect,
                                                              kKeyLoadConfigFileRect,
                                                              kKeyModifyConfigFileRect};
constexpr std::array<std::string_view, 1> kProductIDKeys = {kProductID};
// kKeyWindowRect_N is a placeholder; ExpandedSectionKeys replaces it with one KeyWindowRect_i per
// button, counting i from 0.
constexpr std::array<std::string_view, 3> kKeyDefineSettingPageKeys = {kOverImage, kDownImage,
                                                                       kKeyWindowRect_N};
// The last three entries are placeholders. With the six DPI values the tests expect, they expand
// to 6 + 6 + 36 names, giving 4 + 7 + 48 = 59 keys once the page base is added.
constexpr std::array<std::string_view, 10> kSensitivitySettingPageKeys = {kOverImage,
                                                                          kDownImage,
                                                                          kSliderUpBKImage,
                                                                          kSliderDownBKImage,
                                                                          kSliderbar_CPI_X_Rect,
                                                                          kSliderbar_CPI_Y_Rect,
                                                                          kKey_X_Y_SYN_Rect,
                                                                          kKeyDPIRect_N,
                                                                          kKeyDPIEditRect_N,
                                                                          kKeyDPILevelN_N};
// No placeholders here, so each entry is required under exactly this name.
constexpr std::array<std::string_view, 25> kLightSettingPageKeys = {kOverImage,
                                                                    kDownImage,
                                                                    kKeyLightSwitchONRect,
                                                                    kKeyLightSwitchOFFRect,
                                                                    kKeyLightEffectTypeFullRect,
                                                                    kKeyLightEffectTypeBreathingRect,
                                                                    kKeyBlueRect,
                                                                    kKeyPinkRect,
                                                                    kKeyRedRect,
                                                                    kKeyOrangeRect,
                                                                    kKeyGreenRect,
                                                                    kKeyCyanRect,
                                                                    kKeyWhiteRect,
                                                                    kKeyCycleRect,
                                                                    kInterruptOrNotRect,
                                                                    kKeyDPI600,
                                                                    kKeyDPI1200,
                                                                    kKeyDPI2000,
                                                                    kKeyDPI4000,
                                                                    kKeyDPI6000,
                                                                    kKeyDPI8200,
                                                                    kChangeTimeRect,
                                                                    kOFFTimeRect,
                                                                    kStayTimeRect,
                                                                    kStartTimeRect};
constexpr std::array<std::string_view, 12> kAdvanceSettingPageKeys = {
    kOverImage,          kDownImage,          kKeyRect_125HZ,      kKeyRect_250HZ,
    kKeyRect_500HZ,      kKeyRect_1000HZ,     kKeyRect_FireSpeed1, kKeyRect_FireSpeed2,
    kKeyRect_FireSpeed3, kKeyRect_FireSpeed4, kKeyRect_FireSpeed5, kKeyRect_Restore};
constexpr std::array<std::string_view, 8> kSystemSettingPageKeys = {kOverImage,
                                                                    kDownImage,
                                                                    kSliderbar_DoubleClickSpeed,
                                                                    kSliderbar_MouseMoveSpeed,
                                                                    kSliderbar_MouseWheelHorizontalSpeed,
                                                                    kSliderbar_WheelVerticalSpeed,
                                                                    kKeyRect_MousePrecision,
                                                                    kKeyRect_MouseWhellOnePage};
// kKeyImageRect_N expands to KeyImageRect_0 and upward, one per button.
constexpr std::array<std::string_view, 2> kMousePictruePageKeys = {kDownImage, kKeyImageRect_N};
// kNormalImage is also in the page base set. AddUnique keeps only the first occurrence, so it
// appears once, at the base set's position.
constexpr std::array<std::string_view, 4> kApplyProgressDialogKeys = {kNormalImage, kDownImage,
                                                                      kProgressBarRect, kInMainWindowsRect};
constexpr std::array<std::string_view, 3> kCreateProfileDialogKeys = {
    kKeyEditModeNameRect, kKeyOpenModeExcutionPathRect, kKeyEditModeExcutionPathRect};
constexpr std::array<std::string_view, 6> kAssignAShortcutDialgKeys = {
    kKeyEditRect, kKeyCtrlRect, kKeyShiftRect, kKeyAltRect, kKeyWinRect, kKeyUnUseRect};
constexpr std::array<std::string_view, 2> kAssignAProgramToExecutonDialgKeys = {kKeyEditRect,
                                                                                kKeyOpenProgramPathRect};
// This section is tagged None below, so the eight dialog base keys are spelled out here as its
// first entries instead of being added by ExpandedSectionKeys.
constexpr std::array<std::string_view, 26> kMacroManagerDialogKeys = {kWindowsRect,
                                                                      kNormalImage,
                                                                      kBackGroundMaskImage,
                                                                      kVisable,
                                                                      kOverImage,
                                                                      kDownImage,
                                                                      kKeyOKRect,
                                                                      kKeyCancleRect,
                                                                      kMacroNameListRect,
                                                                      kKeySequenceListRect,
                                                                      kKeyNewRect,
                                                                      kKeyDeleteRect,
                                                                      kKeyStartRecordRect,
                                                                      kKeyStartRecordNormalImage,
                                                                      kKeyStartRecordOverImage,
                                                                      kKeyStartRecordDownImage,
                                                                      kKeyStopRecordRect,
                                                                      kKeyStopRecordNormalImage,
                                                                      kKeyStopRecordOverImage,
                                                                      kKeyStopRecordDownImage,
                                                                      kKeyDelayOnOffRect,
                                                                      kKeyLoopTimesOnOffRect,
                                                                      kEditMacroLoopRect,
                                                                      kMacroKeyDownImage,
                                                                      kMacroKeyUpImage,
                                                                      kMacroKeyDelayImage};
// The required sections. Lookup by name takes the first match, so each name should appear here
// once. The four warning dialogs have empty lists and so require just the eight dialog base keys.
const std::array<SkinSection, 17> kSections = {{
    {kSectionMainWindow, BaseKeySet::None, kMainWindowKeys},
    {kSectionProductID, BaseKeySet::None, kProductIDKeys},
    {kSectionKeyDefineSettingPage, BaseKeySet::Page, kKeyDefineSettingPageKeys},
    {kSectionSensitivitySettingPage, BaseKeySet::Page, kSensitivitySettingPageKeys},
    {kSectionLightSettingPage, BaseKeySet::Page, kLightSettingPageKeys},
    {kSectionAdvanceSettingPage, BaseKeySet::Page, kAdvanceSettingPageKeys},
    {kSectionSystemSettingPage, BaseKeySet::Page, kSystemSettingPageKeys},
    {kSectionMousePictruePage, BaseKeySet::Page, kMousePictruePageKeys},
    {kSectionApplyProgressDialog, BaseKeySet::Page, kApplyProgressDialogKeys},
    {kSectionCreateProfileDialog, BaseKeySet::Dialog, kCreateProfileDialogKeys},
    {kSectionAssignAShortcutDialg, BaseKeySet::Dialog, kAssignAShortcutDialgKeys},
    {kSectionAssignAProgramToExecutonDialg, BaseKeySet::Dialog, kAssignAProgramToExecutonDialgKeys},
    {kSectionMacroManagerDialog, BaseKeySet::None, kMacroManagerDialogKeys},
    {kSectionRestoreWarningDialog, BaseKeySet::Dialog, {}},
    {kSectionSingleKeyWarningDialog, BaseKeySet::Dialog, {}},
    {kSectionMacroListDeleteWarningDialog, BaseKeySet::Dialog, {}},
    {kSectionMacroListRenameWarningDialog, BaseKeySet::Dialog, {}},
}};

// Keys kept out of kSections, so ExpandedSectionKeys never reports them.
constexpr std::array<std::string_view, 3> kFunctionMenuKeys = {kSubMenuEdgeColor, kSubMenuFaceColor,
                                                               kSubMenuHighlightColor};
constexpr std::array<std::string_view, 5> kMacroManagerDialogColourKeys = {
    kListBackgroundColor, kListHighlightColor, kListTextColor, kListHighlightTextColor, kListDisabledColor};
// kSectionMacroManagerDialog appears here too. ExpandedSectionKeys searches only kSections, so
// these colour keys stay out of that section's required list, while its required keys still come
// from the entry in kSections.
const std::array<SkinSection, 2> kOptionalSections = {{
    {kSectionFunctionMenu, BaseKeySet::None, kFunctionMenuKeys},
    {kSectionMacroManagerDialog, BaseKeySet::None, kMacroManagerDialogColourKeys},
}};

// Appends key unless an equal string is already present, keeping first-seen order. The scan is
// linear, so expanding a section is quadratic in its key count.
void AddUnique(std::vector<std::string>& keys, std::string key) {
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
}

}  // namespace

// Button-numbered names. ExpandedSectionKeys passes indices 0 to kButtonCount - 1.
std::string KeyWindowRectName(int button) { return Format("KeyWindowRect_%d", button); }
std::string KeyImageRectName(int button) { return Format("KeyImageRect_%d", button); }
// DPI names. ExpandedSectionKeys counts these from 1 to kDpiValueCount, so KeyDPIRect_0 is never
// required.
std::string KeyDPIRectName(int number) { return Format("KeyDPIRect_%d", number); }
std::string KeyDPIEditRectName(int number) { return Format("KeyDPIEditRect_%d", number); }
// Takes two indices, e.g. (3, 5) gives KeyDPILevel3_5. ExpandedSectionKeys asks for every pair in
// 1..kDpiValueCount.
std::string KeyDPILevelName(int level, int value) { return Format("KeyDPILevel%d_%d", level, value); }

// These spans view namespace-scope arrays with static storage, so they remain valid for as long as
// the program runs.
std::span<const std::string_view> PageBaseKeys() { return kPageBase; }
std::span<const std::string_view> DialogBaseKeys() { return kDialogBase; }
std::span<const SkinSection> SkinSections() { return kSections; }
std::span<const SkinSection> OptionalSkinSections() { return kOptionalSections; }

// Builds one section's required key names: base keys first, then the section's own keys in table
// order with placeholders expanded, skipping repeats. An unknown name returns an empty vector. For
// example, ApplyProgressDialog yields the four page keys and then DownImage and the rest, with its
// second NormalImage skipped.
std::vector<std::string> ExpandedSectionKeys(std::string_view section) {
  std::vector<std::string> keys;
  // Names are compared exactly, case included, and the search stops at the first match.
  auto it = std::find_if(kSections.begin(), kSections.end(),
                         [&](const SkinSection& s) { return s.name == section; });
  if (it == kSections.end()) return keys;
  // Page and Dialog are tested separately against one enum value, so at most one base set is
  // added; None adds neither.
  if (it->base == BaseKeySet::Page)
    for (auto key : kPageBase) AddUnique(keys, std::string(key));
  if (it->base == BaseKeySet::Dialog)
    for (auto key : kDialogBase) AddUnique(keys, std::string(key));
  for (auto key : it->keys) {
    // A placeholder expands only when it equals one of these five constants exactly. Any other
    // entry is copied as a literal key.
    if (key == kKeyWindowRect_N) {
      for (int i = 0; i < kButtonCount; ++i) AddUnique(keys, KeyWindowRectName(i));
    } else if (key == kKeyImageRect_N) {
      for (int i = 0; i < kButtonCount; ++i) AddUnique(keys, KeyImageRectName(i));
    } else if (key == kKeyDPIRect_N) {
      for (int i = 1; i <= kDpiValueCount; ++i) AddUnique(keys, KeyDPIRectName(i));
    } else if (key == kKeyDPIEditRect_N) {
      for (int i = 1; i <= kDpiValueCount; ++i) AddUnique(keys, KeyDPIEditRectName(i));
    } else if (key == kKeyDPILevelN_N) {
      // Level is the outer loop: KeyDPILevel1_1, KeyDPILevel1_2, and so on. n values therefore
      // give n*n names.
      for (int l = 1; l <= kDpiValueCount; ++l)
        for (int v = 1; v <= kDpiValueCount; ++v) AddUnique(keys, KeyDPILevelName(l, v));
    } else {
      AddUnique(keys, std::string(key));
    }
  }
  return keys;
}

}  // namespace qm27::skin
