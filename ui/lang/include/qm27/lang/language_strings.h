// The 52 process-wide strings of the language file ("Language.xml"): the
// function names of the menus and the key define page, the base name of new
// macros, the tray menu and the no-mouse warning.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "qm27/xml/xml_document.h"

namespace qm27::lang {

inline constexpr const char* kLanguageFileName = "Language.xml";
// Shown (empty caption, OK) when the language file does not load; the
// program then ends.
inline constexpr std::u16string_view kLanguageFileError = u"配置语言文件错误！";

inline constexpr std::u16string_view kSectionBmpMenu = u"BMPMENU";
inline constexpr std::u16string_view kSectionTaskBar = u"TaskBar";

// The strings in loading order; each is named after its key.
enum class LanguageId : int {
  MAJOR_FUN_MACRO,  // BMPMENU
  MAJOR_FUN_MEDIA,
  MAJOR_FUN_CONFIGFILE,
  MAJOR_FUN_DPI,
  MAJOR_FUN_WINDOWS,
  MAJOR_FUN_LEFT_MOUSE_KEY,
  MAJOR_FUN_RIGHT_MOUSE_KEY,
  MAJOR_FUN_MIDDLE_MOUSE_KEY,
  MAJOR_FUN_LEFT_DOUBLECLICK_MOUSE_KEY,
  MAJOR_FUN_ASSIGN_SHORTCUT,
  MAJOR_FUN_OFF,
  MAJOR_FUN_FORWARD_MOUSE_KEY,
  MAJOR_FUN_BACKWARD_MOUSE_KEY,
  MAJOR_FUN_SCROLL_UP,
  MAJOR_FUN_SCROLL_DOWN,
  MAJOR_FUN_SCROLL_LEFT,
  MAJOR_FUN_SCROLL_RIGHT,
  MAJOR_FUN_ASSIGN_PROGRAM_TO_EXECUTION,
  MAJOR_FUN_FIRE_KEY,
  MAJOR_FUN_COMBINATION_KEY,
  MAJOR_FUN_WIN_KEY,
  MAJOR_FUN_SHOW_DRIVER,
  MINOR_FUN_MACRO_ITEM,  // BMPMENU
  MINOR_FUN_MACRO_MANAGER,
  MINOR_FUN_MEDIA_OPEN_PLAYER,
  MINOR_FUN_MEDIA_BACKWARD_KEY,
  MINOR_FUN_MEDIA_FORWARD_KEY,
  MINOR_FUN_MEDIA_PLAY_PAUSE,
  MINOR_FUN_MEDIA_STOP,
  MINOR_FUN_MEDIA_MUTE,
  MINOR_FUN_MEDIA_VOLUME_PLUS,
  MINOR_FUN_MEDIA_VOLUME_MINUS,
  MINOR_FUN_CONFIGFILE_CIRCLE,
  MINOR_FUN_CONFIGFILE_PLUS,
  MINOR_FUN_CONFIGFILE_MINUS,
  MINOR_FUN_DPI_CIRCLE,
  MINOR_FUN_DPI_PLUS,
  MINOR_FUN_DPI_MINUS,
  MINOR_FUN_WINDOWS_CALC,
  MINOR_FUN_WINDOWS_EMAIL,
  MINOR_FUN_WINDOWS_BROWSER_FAVORITES,
  MINOR_FUN_WINDOWS_BROWSER_FORWARD,
  MINOR_FUN_WINDOWS_BROWSER_BACKWARED,
  MINOR_FUN_WINDOWS_BROWSER_STOP,
  MINOR_FUN_WINDOWS_MYCOMPUTER,
  MINOR_FUN_WINDOWS_BROWSER_REFRESH,
  MINOR_FUN_WINDOWS_BROWSER_HOMEPAGE,
  MINOR_FUN_WINDOWS_BROWSER_FIND,
  ShowMainPanel,  // TaskBar
  EnableAutoRun,
  Exit,
  OpenDeviceWarning,
};
inline constexpr int kLanguageStringCount = 52;

struct LanguageKey {
  std::u16string_view section;
  std::u16string_view key;
};
// Section and key of every string, indexed by LanguageId.
const std::array<LanguageKey, kLanguageStringCount>& LanguageKeys();

// Loads the file into the process-wide document; on success fills the 52
// strings in order and returns true. On failure nothing is filled and the
// previous document and strings stay. Call once at start-up, before other
// threads read the strings.
bool LoadLanguageStrings(const std::filesystem::path& path);

// The text of key in section of the process-wide document; "" when either is
// missing.
std::u16string GetLanguageString(std::u16string_view section, std::u16string_view key);

// The same lookup on any document: the first child of the root named
// section, in it the first element named key, else the same search one
// section element deeper. Names compare exactly.
std::u16string LookUpLanguageString(xml::XmlDocument& document, std::u16string_view section,
                                    std::u16string_view key);

// A loaded string; "" before a successful load or when the file lacks it.
const std::u16string& LanguageText(LanguageId id);

// Encoding and diagnostics of the last LoadLanguageStrings call.
struct LanguageLoadReport {
  bool loaded = false;
  std::string encoding;
  std::string diagnostics;
};
LanguageLoadReport LastLanguageLoad();

}  // namespace qm27::lang
