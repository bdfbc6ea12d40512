// The function menu of the key define page: a skinned pop-up column of the
// 22 major functions (CBmpMenu); entries with minor functions open a second
// column beside them while the pointer rests on them (CSubBmpMenu).
//
// The key define page opens it and reads the choice:
//
//   menu_ = MakeFunctionMenu(ini, macroStore, FunctionMenuAnchor(*keyButton));
//   menu_->Create(page);          // shows it; choices go to page->window()
//   ...
//   // in the owner's OnMessage:
//   if (message == kMsgFunctionChosen) { int major = ChoiceMajor(lParam), minor = ChoiceMinor(lParam); }
//
// Reports (posted messages):
//  - kMsgFunctionChosen (0x0501) to the menu's owner: a main entry without a
//    sub-menu gives wParam = entry index << 16 and lParam = identifier << 16;
//    a sub-entry gives wParam = (entry index << 16) + sub-entry index and
//    lParam = (entry identifier << 16) + sub-entry identifier. The main
//    entries' identifiers are the majors and the sub-entries' the minors
//    (macro index + 2 for a macro, 1 for the macro manager), so the owner
//    reads major and minor straight from lParam.
//  - kMsgSubMenuChosen (0x0500) from a sub-menu to its main menu: wParam as
//    above, lParam = the sub-entry's identifier; the main menu relays it.
// Destroying the CBmpMenu closes both columns.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "qm27/macro/macro_store.h"
#include "qm27/msg/message.h"
#include "qm27/qtwin/qtwin.h"
#include "qm27/skin/ini_file.h"

namespace qm27 {

class CBitmapBtn;
class CSubBmpMenu;

inline constexpr uint32_t kMsgSubMenuChosen = kMsgMenuChoice;      // 0x0500, sub-menu to main menu
inline constexpr uint32_t kMsgFunctionChosen = kMsgMenuSubChoice;  // 0x0501, main menu to its owner

// Both columns: rows of 17 pixels, at most 41 of them.
inline constexpr int kMenuEntryHeight = 17;
inline constexpr int kMaxMenuEntries = 41;
// Longest entry text (the entry record keeps 259 characters and a terminator).
inline constexpr int kMenuTextMaxLength = 259;

constexpr WParam MenuChoiceWParam(int entryIndex, int subIndex) {
  return (static_cast<WParam>(entryIndex & 0xFFFF) << 16) | static_cast<WParam>(subIndex & 0xFFFF);
}
constexpr LParam MenuChoiceLParam(int entryId, int subId) {
  return (static_cast<LParam>(entryId & 0xFFFF) << 16) | static_cast<LParam>(subId & 0xFFFF);
}
constexpr int ChoiceEntryIndex(WParam w) { return static_cast<int>((w >> 16) & 0xFFFF); }
constexpr int ChoiceSubIndex(WParam w) { return static_cast<int>(w & 0xFFFF); }
constexpr int ChoiceMajor(LParam l) { return static_cast<int>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF); }
constexpr int ChoiceMinor(LParam l) { return static_cast<int>(static_cast<uintptr_t>(l) & 0xFFFF); }

// One entry: a main entry, or (text and identifier only) a sub-entry.
struct tagBMPMENUINFO {
  QString text;  // at most kMenuTextMaxLength characters
  bool hasSubMenu = false;
  bool subMenuOpen = false;
  int32_t id = 0;
  std::vector<tagBMPMENUINFO> subEntries;
};

// The colours a sub-menu draws its own pictures in. A skin may set them in
// section "FunctionMenu" as "R,G,B": "SubMenuEdgeColor" (the outer ring),
// "SubMenuFaceColor" (the rows) and "SubMenuHighlightColor" (the row under
// the pointer; without the key, the edge colour). Missing or malformed keys
// keep these values.
struct SubMenuColours {
  QColor edge{245, 141, 7};
  QColor face{51, 51, 51};
  QColor highlight{245, 141, 7};
};
SubMenuColours ReadSubMenuColours(const skin::CINIFile& ini);

// A sub-menu's normal and highlight pictures for `entries` rows, `width` wide:
// the normal one the face inside a one-pixel edge; the highlight one the
// same with the highlight colour from two pixels in.
QImage SubMenuNormalPicture(const SubMenuColours& colours, int width, int entries);
QImage SubMenuHighlightPicture(const SubMenuColours& colours, int width, int entries);

// Where a sub-menu of `entries` rows wanted at `wanted` goes: moved up to end
// at the bottom of the screen's work area when it would run past it (but
// never above the area's top); no horizontal correction.
QPoint SubMenuPosition(QPoint wanted, int entries, const QRect& screenArea);

// Where the key define page opens the menu for a button: its bottom-left
// corner, 128 pixels further left when the menu would pass the right edge of
// the screen's work area, 375 pixels higher when it would pass the bottom.
QPoint FunctionMenuAnchor(const QRect& buttonOnScreen, const QRect& screenArea);
// The work area (the screen without panels) of the screen at a point.
QRect ScreenWorkArea(QPoint at);
// The same rule for a button widget as it stands on its screen.
QPoint FunctionMenuAnchor(const QWidget& button);

class CBmpMenu : public win::Window<QWidget> {
  Q_OBJECT

 public:
  CBmpMenu();
  ~CBmpMenu() override;

  // The main column's normal, over and down pictures (the fourth is the
  // disabled one); the sub-menus' four, of which they use the width.
  // Returns whether the normal picture loaded.
  bool SetMainImages(const QString& normal, const QString& over, const QString& down, const QString& fourth);
  bool SetSubMenuImages(const QString& normal, const QString& over, const QString& down,
                        const QString& fourth);
  void SetSubMenuColours(const SubMenuColours& colours) { colours_ = colours; }
  const SubMenuColours& Colours() const { return colours_; }

  // Top-left corner on the screen.
  void SetPosition(int x, int y) { position_ = QPoint(x, y); }
  QPoint Position() const { return position_; }

  // Appends a main entry; refused (false) past kMaxMenuEntries. Texts
  // longer than the record holds are cut.
  bool AddEntry(const QString& text, int id);
  // Appends a sub-entry to main entry `entry`, which then has a sub-menu.
  bool AddSubEntry(int entry, const QString& text, int id);
  // Removes the sub-entries of `entry`; it has no sub-menu any more.
  void ClearSubEntries(int entry);

  // Creates the column as a pop-up of `parent`'s window and shows it.
  // Choices are posted to `owner`, by default parent's top-level window.
  void Create(QWidget* parent, QObject* owner = nullptr);

  int EntryCount() const { return static_cast<int>(entries_.size()); }
  const tagBMPMENUINFO& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }
  CBitmapBtn* EntryButton(int index) const;
  // The open sub-menu, or null.
  CSubBmpMenu* OpenSubMenu() const { return subMenu_.get(); }
  QObject* Owner() const { return owner_; }

 protected:
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void TrackPointer(QPoint global);
  void OpenSubMenuOf(int entry);
  void CloseSubMenu();
  void ReportMainEntry(int entry);

  std::vector<tagBMPMENUINFO> entries_;
  std::array<QImage, 4> mainImages_;
  std::array<QImage, 4> subImages_;
  SubMenuColours colours_;
  QPoint position_;
  std::vector<CBitmapBtn*> buttons_;
  std::unique_ptr<CSubBmpMenu> subMenu_;
  QPointer<QObject> owner_;
};

class CSubBmpMenu : public win::Window<QWidget> {
  Q_OBJECT

 public:
  // ownerEntry: the index of the main entry whose sub-entries it shows (the
  // list stays the main menu's).
  CSubBmpMenu(int ownerEntry, const std::vector<tagBMPMENUINFO>& entries, const SubMenuColours& colours);
  ~CSubBmpMenu() override;

  // The main menu's four sub-menu pictures cut at `rect`; only the first's
  // width is used.
  void SetImages(const QRect& rect, const std::array<QImage, 4>& pictures);
  // Top-left corner on the screen, moved up to end at the bottom of the work area.
  void SetPosition(int x, int y);
  QPoint Position() const { return position_; }
  // Creates the column beside `mainMenu`, which receives its choices, and shows it.
  void Create(CBmpMenu* mainMenu);

  int OwnerEntry() const { return ownerEntry_; }
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  CBitmapBtn* EntryButton(int index) const;
  const QImage& NormalPicture() const { return normal_; }
  const QImage& HighlightPicture() const { return highlight_; }

 protected:
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int ownerEntry_;
  const std::vector<tagBMPMENUINFO>& entries_;
  SubMenuColours colours_;
  int width_ = 128;
  QPoint position_;
  QImage normal_, highlight_;
  std::vector<CBitmapBtn*> buttons_;
  QPointer<CBmpMenu> mainMenu_;
};

// The key define page's menu, not yet created: the "Defualt" pictures of
// the skin folder, the skin's sub-menu colours, the 22 major functions with
// the language file's texts, their sub-menus, and under the macro entry the
// macro manager followed by the store's macros (at most 40).
std::unique_ptr<CBmpMenu> MakeFunctionMenu(const skin::CINIFile& ini, const MacroStore& macros, QPoint at);

}  // namespace qm27
