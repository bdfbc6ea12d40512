/*
 * Loads a language XML file into one process-wide state and serves its texts two ways.
 * LoadLanguageStrings parses a file, records a report, and on success keeps the document and
 * resolves every kKeys entry into a string array in table order. LanguageText indexes that array
 * by LanguageId, while GetLanguageString searches the kept document again on each call. Both paths
 * use LookUpLanguageString, which moves the document's position, so the shared document is
 * searched only under the state's mutex.
 */
#include "qm27/lang/language_strings.h"

#include <mutex>

namespace qm27::lang {
namespace {

// Each entry's position is its slot in State::strings, so LanguageText(id) returns the text of
// kKeys[id]: 0..47 are BMPMENU keys, 48..51 TaskBar keys. Adding or reordering entries changes
// which LanguageId reads which text.
constexpr std::array<LanguageKey, kLanguageStringCount> kKeys = {{
    {kSectionBmpMenu, u"MAJOR_FUN_MACRO"},
    {kSectionBmpMenu, u"MAJOR_FUN_MEDIA"},
    {kSectionBmpMenu, u"MAJOR_FUN_CONFIGFILE"},
    {kSectionBmpMenu, u"MAJOR_FUN_DPI"},
    {kSectionBmpMenu, u"MAJOR_FUN_WINDOWS"},
    {kSectionBmpMenu, u"MAJOR_FUN_LEFT_MOUSE_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_RIGHT_MOUSE_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_MIDDLE_MOUSE_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_LEFT_DOUBLECLICK_MOUSE_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_ASSIGN_SHORTCUT"},
    {kSectionBmpMenu, u"MAJOR_FUN_OFF"},
    {kSectionBmpMenu, u"MAJOR_FUN_FORWARD_MOUSE_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_BACKWARD_MOUSE_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_SCROLL_UP"},
    {kSectionBmpMenu, u"MAJOR_FUN_SCROLL_DOWN"},
    {kSectionBmpMenu, u"MAJOR_FUN_SCROLL_LEFT"},
    {kSectionBmpMenu, u"MAJOR_FUN_SCROLL_RIGHT"},
    {kSectionBmpMenu, u"MAJOR_FUN_ASSIGN_PROGRAM_TO_EXECUTION"},
    {kSectionBmpMenu, u"MAJOR_FUN_FIRE_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_COMBINATION_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_WIN_KEY"},
    {kSectionBmpMenu, u"MAJOR_FUN_SHOW_DRIVER"},
    {kSectionBmpMenu, u"MINOR_FUN_MACRO_ITEM"},
    {kSectionBmpMenu, u"MINOR_FUN_MACRO_MANAGER"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_OPEN_PLAYER"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_BACKWARD_KEY"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_FORWARD_KEY"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_PLAY_PAUSE"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_STOP"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_MUTE"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_VOLUME_PLUS"},
    {kSectionBmpMenu, u"MINOR_FUN_MEDIA_VOLUME_MINUS"},
    {kSectionBmpMenu, u"MINOR_FUN_CONFIGFILE_CIRCLE"},
    {kSectionBmpMenu, u"MINOR_FUN_CONFIGFILE_PLUS"},
    {kSectionBmpMenu, u"MINOR_FUN_CONFIGFILE_MINUS"},
    {kSectionBmpMenu, u"MINOR_FUN_DPI_CIRCLE"},
    {kSectionBmpMenu, u"MINOR_FUN_DPI_PLUS"},
    {kSectionBmpMenu, u"MINOR_FUN_DPI_MINUS"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_CALC"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_EMAIL"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_BROWSER_FAVORITES"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_BROWSER_FORWARD"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_BROWSER_BACKWARED"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_BROWSER_STOP"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_MYCOMPUTER"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_BROWSER_REFRESH"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_BROWSER_HOMEPAGE"},
    {kSectionBmpMenu, u"MINOR_FUN_WINDOWS_BROWSER_FIND"},
    {kSectionTaskBar, u"ShowMainPanel"},
    {kSectionTaskBar, u"EnableAutoRun"},
    {kSectionTaskBar, u"Exit"},
    {kSectionTaskBar, u"OpenDeviceWarning"},
}};

// Every load attempt replaces report, while document and strings change only when a load succeeds.
struct State {
  std::mutex mutex;  // GetLanguageString moves the document's position
  xml::XmlDocument document;
  std::array<std::u16string, kLanguageStringCount> strings;
  LanguageLoadReport report;
};

// A function-local static, built on first use by whichever function here is called first.
State& Global() {
  static State state;
  return state;
}

}  // namespace

const std::array<LanguageKey, kLanguageStringCount>& LanguageKeys() { return kKeys; }

// Returns the text of the first key element inside the first section element below the root, or an
// empty string when either is missing, so a missing key looks like an empty one. Example: for
// <L><S><Other/><S><K>deep</K></S></S></L> with S and K, the outer S has no K child, so the nested
// S is entered and gives deep.
std::u16string LookUpLanguageString(xml::XmlDocument& document, std::u16string_view section,
                                    std::u16string_view key) {
  document.ResetPosition();
  if (!document.FindNextChild(section)) return {};
  // Each round enters the section element found last; a nested element of
  // the same name is the only place searched further.
  while (document.EnterChild()) {
    if (document.FindNextChild(key)) return document.ChildText();
    if (!document.FindNextChild(section)) return {};
  }
  return {};
}

// Parses into a local document before taking the lock, so the lock is not held while the file is
// read. On failure only the report changes; on success every slot is refilled, and a key the new
// file lacks becomes empty.
bool LoadLanguageStrings(const std::filesystem::path& path) {
  xml::XmlDocument document;
  bool loaded = document.Load(path);
  State& state = Global();
  std::lock_guard lock(state.mutex);
  state.report = {loaded, document.Encoding(), document.LoadDiagnostics()};
  if (!loaded) return false;
  state.document = std::move(document);
  for (size_t i = 0; i < kKeys.size(); ++i)
    state.strings[i] = LookUpLanguageString(state.document, kKeys[i].section, kKeys[i].key);
  return true;
}

// Searches the kept document at call time, so any section and key can be read, not only those in
// kKeys.
std::u16string GetLanguageString(std::u16string_view section, std::u16string_view key) {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  return LookUpLanguageString(state.document, section, key);
}

// std::array::at throws std::out_of_range for an id of kLanguageStringCount or more; the
// referenced text changes with the next successful load.
const std::u16string& LanguageText(LanguageId id) { return Global().strings.at(static_cast<size_t>(id)); }

// Describes the latest attempt, failed ones included.
LanguageLoadReport LastLanguageLoad() {
  State& state = Global();
  std::lock_guard lock(state.mutex);
  return state.report;
}

}  // namespace qm27::lang
