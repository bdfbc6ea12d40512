/*
 * Checks a skin folder against the skin catalogue, reading Setup.ini through CINIFile and also
 * decoding its raw text for presence tests. Checker::Run finds the main window's size first, then
 * checks each catalogue section in turn: which keys are present, the section's frame, rectangles
 * before pictures, then overlaps. After that it checks across sections: pages against each other
 * and the main window, the menu pictures, and the optional colours. Every check only appends to
 * report_. CheckSection fills sections_ and windowRects_, and the later page checks read them, so
 * the order of steps in Run matters.
 */
#include "qm27/skincheck/skin_check.h"

#include "qm27/skin/ini_file.h"
#include "qm27/skin/skin_catalogue.h"

#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QString>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace qm27::skincheck {
namespace {

using skin::BaseKeySet;

// The main menu's column: 22 entries of 17 pixels, 128 wide; the key define
// page loads these by fixed name.
constexpr int kMenuWidth = 128;
// Together with the row height this sets the main menu picture's least height: 22 * 17 = 374
// pixels.
constexpr int kMenuEntries = 22;
constexpr int kMenuRowHeight = 17;
// The sequence list's row icons.
constexpr int kListIconSize = 16;
// The sensitivity page puts a display-only twin of each DPI value chooser
// this far below it.
constexpr int kDpiTwinShift = 11;

enum class KeyKind { Image, Mask, Rect, Flag, Hex };

// The mask key is tested before the "Image" suffix rule, so it is Mask even if its name ends in
// Image; any key matching no rule counts as a rectangle.
KeyKind KindOf(std::string_view key) {
  if (key == skin::kBackGroundMaskImage) return KeyKind::Mask;
  if (key.ends_with("Image")) return KeyKind::Image;
  if (key == skin::kVisable) return KeyKind::Flag;
  if (key == skin::kProductID) return KeyKind::Hex;
  return KeyKind::Rect;
}

std::string Utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

std::string SizeText(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

std::string RectText(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
         std::to_string(r.height());
}

// Controls shown one at a time at the same place.
bool SharePlace(const std::string& a, const std::string& b) {
  const auto pair = [&](std::string_view x, std::string_view y) { return a == x && b == y; };
  return pair(skin::kKeyStartRecordRect, skin::kKeyStopRecordRect) ||
         pair(skin::kKeyStopRecordRect, skin::kKeyStartRecordRect);
}

class Checker {
 public:
  // ini_ is opened on folder/Setup.ini; Run reports the file's absence rather than failing here.
  explicit Checker(const std::filesystem::path& folder) : folder_(folder), ini_(folder / "Setup.ini") {}

  Report Run() {
    if (!ini_.Exists()) {
      Add("Setup.ini", "", "missing in " + folder_.string());
      return std::move(report_);
    }
    // The raw bytes are decoded into text_ so that Value can tell an absent key from an empty one,
    // separately from ini_'s own reads.
    std::ifstream in(ini_.Path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text_ = skin::DecodeIniBytes(bytes);

    // Must come before the sections, since FindFrame and CheckPictureSize compare against
    // mainSize_.
    mainSize_ = MainWindowSize();
    for (const skin::SkinSection& section : skin::SkinSections()) CheckSection(section);
    // Runs after every section, because it reads the sections_ and windowRects_ that CheckSection
    // fills.
    CheckTabsAndPages();
    CheckMenuPictures();
    CheckOptionalColours();
    return std::move(report_);
  }

 private:
  struct Section {
    std::string name;
    BaseKeySet base = BaseKeySet::None;
    // Stays an invalid QRect when unknown; AddControl and CheckPictureSize then skip the checks
    // that need it.
    QRect frame;  // where its controls must lie, in their own coordinates
    std::map<std::string, QRect> controls;
  };

  void Add(std::string section, std::string key, std::string message) {
    report_.problems.push_back({std::move(section), std::move(key), std::move(message)});
  }

  // Converts both UTF-8 names to UTF-16 to search text_; nullopt means FindIniValue did not find
  // the key.
  std::optional<std::u16string> Value(std::string_view section, std::string_view key) const {
    std::u16string value;
    const std::u16string s =
        QString::fromUtf8(section.data(), static_cast<int>(section.size())).toStdU16String();
    const std::u16string k = QString::fromUtf8(key.data(), static_cast<int>(key.size())).toStdU16String();
    if (!skin::FindIniValue(text_, s, k, value)) return std::nullopt;
    return value;
  }

  // Needs exactly four numbers and a positive width and height: "10,20,30" reports 3 numbers, and
  // "10,20,0,5" reports an empty rectangle. Either way it returns nullopt after adding the
  // problem.
  std::optional<QRect> Rect(std::string_view section, std::string_view key) {
    int32_t numbers[4] = {0, 0, 0, 0};
    const int count = ini_.ReadNumbers(section, key, numbers);
    if (count != 4) {
      Add(std::string(section), std::string(key),
          "needs x,y,width,height, has " + std::to_string(count) + " number(s)");
      return std::nullopt;
    }
    const QRect rect(numbers[0], numbers[1], numbers[2], numbers[3]);
    if (rect.width() <= 0 || rect.height() <= 0) {
      Add(std::string(section), std::string(key), "empty rectangle " + RectText(rect));
      return std::nullopt;
    }
    return rect;
  }

  // Decodes the picture a key names; reports a missing or undecodable file.
  std::optional<QImage> Picture(std::string_view section, std::string_view key) {
    // The raw value is kept only for messages; the file opened is the path ReadImagePath resolves.
    const std::string value = Utf8(ini_.ReadString(section, key));
    return PictureFile(std::string(section), std::string(key), value, ini_.ReadImagePath(section, key));
  }

  std::optional<QImage> PictureFile(const std::string& section, const std::string& key,
                                    const std::string& value, const std::filesystem::path& path) {
    // Counted before the file is looked for, so missing and undecodable pictures count as checked
    // too.
    ++report_.picturesChecked;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
      Add(section, key, "picture file \"" + value + "\" not found");
      return std::nullopt;
    }
    QImageReader reader(QString::fromStdString(path.string()));
    QImage image = reader.read();
    if (image.isNull()) {
      Add(section, key,
          "picture \"" + value + "\" cannot be decoded (" + reader.errorString().toStdString() + ")");
      return std::nullopt;
    }
    return image;
  }

  // Requires an exact match of both width and height.
  void ExpectSize(const std::string& section, const std::string& key, const QImage& image, QSize want,
                  const char* why) {
    if (image.size() != want)
      Add(section, key,
          "picture is " + SizeText(image.size()) + ", needs " + SizeText(want) + " (" + why + ")");
  }

  // Takes the first of the two pictures that decodes; it reports nothing, and nullopt skips every
  // main-window size check.
  std::optional<QSize> MainWindowSize() {
    for (std::string_view key : {skin::kBackGroundImage, skin::kNormalImage}) {
      const std::filesystem::path path = ini_.ReadImagePath(skin::kSectionMainWindow, key);
      QImage image(QString::fromStdString(path.string()));
      if (!image.isNull()) return image.size();
    }
    return std::nullopt;
  }

  void CheckSection(const skin::SkinSection& catalogue) {
    ++report_.sectionsChecked;
    Section section;
    section.name = std::string(catalogue.name);
    section.base = catalogue.base;
    // The macro manager is checked as a dialog whatever base the catalogue gives it.
    if (section.name == skin::kSectionMacroManagerDialog) section.base = BaseKeySet::Dialog;

    // Presence: a section without any of its keys is reported once.
    std::vector<std::string> keys = skin::ExpandedSectionKeys(catalogue.name);
    std::vector<std::string> present;
    for (const std::string& key : keys)
      if (Value(catalogue.name, key)) present.push_back(key);
    // A section with none of its keys gives one problem and is not stored, so the later page
    // checks skip it.
    if (present.empty()) {
      Add(section.name, "", "section missing");
      return;
    }
    for (const std::string& key : keys)
      if (!Value(catalogue.name, key)) Add(section.name, key, "missing");

    // The frame must exist before any rectangle, because AddControl tests each control against it.
    FindFrame(section);
    // Rectangles first: picture sizes may depend on them.
    for (const std::string& key : present)
      if (KindOf(key) != KeyKind::Image && KindOf(key) != KeyKind::Mask) CheckKey(section, key);
    for (const std::string& key : present)
      if (KindOf(key) == KeyKind::Image || KindOf(key) == KeyKind::Mask) CheckKey(section, key);
    // Overlaps can only be checked once every rectangle has been added; the section is then stored
    // for CheckTabsAndPages.
    CheckOverlaps(section);
    sections_[section.name] = std::move(section);
  }

  // Where the section's controls must lie; left empty when it cannot be
  // known, which skips the checks that need it.
  void FindFrame(Section& section) {
    // Its keys are not rectangles inside a window, so it gets no frame.
    if (section.name == skin::kSectionProductID) return;
    if (section.name == skin::kSectionMainWindow) {
      if (!mainSize_) return;
      section.frame = QRect(QPoint(0, 0), *mainSize_);
      return;
    }
    // An absent WindowsRect was already reported by the presence loop, so this returns without a
    // second problem.
    if (!Value(section.name, skin::kWindowsRect)) return;
    const std::optional<QRect> rect = Rect(section.name, skin::kWindowsRect);
    if (!rect) return;
    windowRects_[section.name] = *rect;
    // Dialog controls are in the dialog's own coordinates: a WindowsRect of 100,50,300,200 gives
    // the frame 0,0,300,200.
    if (section.base == BaseKeySet::Dialog) {
      section.frame = QRect(QPoint(0, 0), rect->size());
      return;
    }
    // Page controls are in main-window coordinates, so the page's frame is its rectangle, which
    // must itself fit inside the main window.
    section.frame = *rect;
    if (mainSize_ && !QRect(QPoint(0, 0), *mainSize_).contains(*rect))
      Add(section.name, std::string(skin::kWindowsRect),
          RectText(*rect) + " lies outside the main window " + SizeText(*mainSize_));
    return;
  }

  void CheckKey(Section& section, const std::string& key) {
    const std::string& name = section.name;
    switch (KindOf(key)) {
      case KeyKind::Flag: {
        int32_t flag = 0;
        if (ini_.ReadNumbers(name, key, {&flag, 1}) != 1) Add(name, key, "needs a number");
        return;
      }
      case KeyKind::Hex: {
        const std::u16string value = ini_.ReadString(name, key);
        // An empty value, or one that ParseHexNumber turns into 0, is reported.
        if (value.empty() || skin::ParseHexNumber(value) == 0)
          Add(name, key, "needs the product value in hexadecimal, has \"" + Utf8(value) + "\"");
        return;
      }
      case KeyKind::Rect: {
        if (key == skin::kWindowsRect) return;  // read with the frame
        const std::optional<QRect> rect = Rect(name, key);
        if (!rect) return;
        // This rectangle is only checked against the main window; it is not added as a control, so
        // it takes no part in the overlap checks.
        if (key == skin::kInMainWindowsRect) {
          if (mainSize_ && !QRect(QPoint(0, 0), *mainSize_).contains(*rect))
            Add(name, key, RectText(*rect) + " lies outside the main window " + SizeText(*mainSize_));
          return;
        }
        AddControl(section, key, *rect);
        // A prefix test. A chooser taller than 11 pixels overlaps its own twin: 10,20,30,12 spans
        // y 20 to 31, and its twin starts at 31.
        if (key.rfind("KeyDPILevel", 0) == 0)
          AddControl(section, key + " (display twin " + std::to_string(kDpiTwinShift) + " px below)",
                     rect->translated(0, kDpiTwinShift));
        return;
      }
      case KeyKind::Mask:
        if (ini_.ReadString(name, key).empty()) return;  // no mask: the window stays rectangular
        // A mask that is named is decoded and sized like any other picture.
        [[fallthrough]];
      case KeyKind::Image: {
        const std::optional<QImage> image = Picture(name, key);
        if (image) CheckPictureSize(section, key, *image);
        return;
      }
    }
  }

  void AddControl(Section& section, const std::string& key, const QRect& rect) {
    // Recorded even when outside the frame, so overlaps are still checked; a key met twice keeps
    // its last rectangle.
    section.controls[key] = rect;
    if (section.frame.isValid() && !section.frame.contains(rect))
      Add(section.name, key, RectText(rect) + " lies outside its window " + RectText(section.frame));
  }

  void CheckPictureSize(const Section& section, const std::string& key, const QImage& image) {
    const std::string& name = section.name;
    // The thumb must fit its bar in both width and height. If the bar's rectangle is missing or
    // bad, the check is skipped.
    if (key == skin::kSliderUpBKImage || key == skin::kSliderDownBKImage) {
      // Thumbs move inside their bar; the thumb for X is the "down" picture.
      const std::string bar(key == skin::kSliderDownBKImage ? skin::kSliderbar_CPI_X_Rect
                                                            : skin::kSliderbar_CPI_Y_Rect);
      const auto rect = section.controls.find(bar);
      if (rect != section.controls.end() &&
          (image.width() > rect->second.width() || image.height() > rect->second.height()))
        Add(name, key,
            "thumb is " + SizeText(image.size()) + ", larger than its bar " + SizeText(rect->second.size()));
      return;
    }
    if (key == skin::kMacroKeyDownImage || key == skin::kMacroKeyUpImage ||
        key == skin::kMacroKeyDelayImage) {
      ExpectSize(name, key, image, QSize(kListIconSize, kListIconSize), "list row icon");
      return;
    }
    if (key.rfind("KeyStartRecord", 0) == 0 || key.rfind("KeyStopRecord", 0) == 0) {
      // Cuts after "Record" (6 letters) and appends "Rect": a key KeyStopRecordHotImage gives
      // KeyStopRecordRect.
      const std::string rectKey = key.substr(0, key.find("Record") + 6) + "Rect";
      const auto rect = section.controls.find(rectKey);
      if (rect != section.controls.end())
        ExpectSize(name, key, image, rect->second.size(), "its button's size");
      return;
    }
    const bool isMask = key == skin::kBackGroundMaskImage;
    // A dialog or page without a known frame skips the size check. Sections with no base go on to
    // the main-window size.
    if (section.base != BaseKeySet::None && !section.frame.isValid()) return;
    if (section.base == BaseKeySet::Dialog) {
      ExpectSize(name, key, image, section.frame.size(), "the dialog's size");
      return;
    }
    // Only a page's mask must match the page; its other pictures fall through to the full-window
    // size.
    if (section.base == BaseKeySet::Page && isMask) {
      ExpectSize(name, key, image, section.frame.size(), "the window's size");
      return;
    }
    // The main window's pictures and the pages' full-window pictures.
    if (mainSize_) ExpectSize(name, key, image, *mainSize_, "full-window picture at the main window's size");
  }

  // Compares each unordered pair once and names the first in key order. QRect counts edges
  // inclusively, so 0,0,10,10 and 10,0,10,10 do not overlap, while 0,0,10,10 and 9,0,10,10 do.
  void CheckOverlaps(const Section& section) {
    for (auto a = section.controls.begin(); a != section.controls.end(); ++a)
      for (auto b = std::next(a); b != section.controls.end(); ++b)
        if (a->second.intersects(b->second) && !SharePlace(a->first, b->first))
          Add(section.name, a->first,
              "overlaps " + b->first + " (" + RectText(a->second) + " / " + RectText(b->second) + ")");
  }

  // Pages shown together must not cover each other, and no page may cover
  // a control of the main window.
  void CheckTabsAndPages() {
    // Pairs of pages that are on screen at the same time.
    const std::pair<std::string_view, std::string_view> together[] = {
        {skin::kSectionKeyDefineSettingPage, skin::kSectionMousePictruePage},
        {skin::kSectionAdvanceSettingPage, skin::kSectionSystemSettingPage}};
    for (const auto& [a, b] : together) {
      const auto ra = windowRects_.find(std::string(a)), rb = windowRects_.find(std::string(b));
      if (ra != windowRects_.end() && rb != windowRects_.end() && ra->second.intersects(rb->second))
        Add(std::string(a), std::string(skin::kWindowsRect),
            "overlaps " + std::string(b) + " (both shown on one tab)");
    }
    const auto main = sections_.find(std::string(skin::kSectionMainWindow));
    // The main window is absent only when its whole section was missing; there are then no
    // controls to test.
    if (main == sections_.end()) return;
    for (const skin::SkinSection& s : skin::SkinSections()) {
      // The apply-progress dialog is skipped although its base is Page.
      if (s.base != BaseKeySet::Page || s.name == skin::kSectionApplyProgressDialog) continue;
      const auto page = windowRects_.find(std::string(s.name));
      if (page == windowRects_.end()) continue;
      // Main-window controls and page rectangles share main-window coordinates, so they are
      // compared directly.
      for (const auto& [key, rect] : main->second.controls)
        if (page->second.intersects(rect))
          Add(std::string(s.name), std::string(skin::kWindowsRect), "covers the main window's " + key);
    }
  }

  // Optional keys may be missing; when there, each is a colour.
  void CheckOptionalColours() {
    for (const skin::SkinSection& section : skin::OptionalSkinSections())
      for (std::string_view key : section.keys) {
        if (!Value(section.name, key)) continue;
        int32_t rgb[4] = {};
        const int count = ini_.ReadNumbers(section.name, key, rgb);
        // 255,128,0 passes; 256,0,0 and 10,20 are both reported.
        const bool inRange =
            rgb[0] >= 0 && rgb[0] <= 255 && rgb[1] >= 0 && rgb[1] <= 255 && rgb[2] >= 0 && rgb[2] <= 255;
        if (count != 3 || !inRange)
          Add(std::string(section.name), std::string(key),
              "needs a colour R,G,B of three numbers 0-255 (the program's own colour is used)");
      }
  }

  void CheckMenuPictures() {
    // This folder name is used as written, both on disk and as the section of each problem.
    const std::string folder = "Defualt";
    for (const char* state : {"n", "o", "d"}) {
      // The backslash form is only the key and message text; the file opened is built with path
      // joins under folder_.
      const std::string main = folder + "\\button_menu_" + state + ".png";
      if (auto image = PictureFile(folder, main, main,
                                   folder_ / folder / (std::string("button_menu_") + state + ".png"))) {
        // The main menu must be exactly 128 wide and at least 374 high; sub menus below only need
        // the width.
        if (image->width() != kMenuWidth || image->height() < kMenuEntries * kMenuRowHeight)
          Add(folder, main,
              "picture is " + SizeText(image->size()) + ", needs " + std::to_string(kMenuWidth) +
                  " wide and at least " + std::to_string(kMenuEntries * kMenuRowHeight) + " high");
      }
      const std::string sub = folder + "\\sub_menu_" + state + ".png";
      if (auto image =
              PictureFile(folder, sub, sub, folder_ / folder / (std::string("sub_menu_") + state + ".png"))) {
        if (image->width() != kMenuWidth)
          Add(folder, sub,
              "picture is " + std::to_string(image->width()) + " wide, needs " + std::to_string(kMenuWidth) +
                  " like the main menu");
      }
    }
  }

  std::filesystem::path folder_;
  skin::CINIFile ini_;
  std::u16string text_;
  std::optional<QSize> mainSize_;
  // Holds only sections that were not reported missing.
  std::map<std::string, Section> sections_;
  // Holds only sections whose WindowsRect parsed as a valid rectangle, dialogs and pages alike.
  std::map<std::string, QRect> windowRects_;
  Report report_;
};

}  // namespace

// {"Main","Rect","missing"} gives "Main: Rect: missing". With an empty key it gives "Main:
// missing", and with an empty section the line starts with ": ".
std::string Problem::Line() const {
  std::string line = section;
  if (!key.empty()) line += ": " + key;
  return line + ": " + message;
}

// Builds a fresh Checker for each call, so no state is kept between folders.
Report CheckSkin(const std::filesystem::path& folder) { return Checker(folder).Run(); }

}  // namespace qm27::skincheck
