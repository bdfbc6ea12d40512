// The function menus on the default skin: what each choice reports, the
// sub-menus opened by hovering, where the columns open near the screen's
// edges and the colours the sub-menus draw.
#include "qm27/funcmenu/bmp_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <fstream>
#include <string>
#include <vector>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/lang/language_strings.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

using testing::DefaultSkin;
using testing::DefaultSkinFolder;
using testing::Pump;

// One message as the owner window got it; the defaulted equality lets ElementsAre compare whole
// reports.
struct Report {
  uint32_t message;
  WParam wParam;
  LParam lParam;
  friend bool operator==(const Report&, const Report&) = default;
};

// Lets gtest print a failing report in hex, the form the message and packed words are written in.
void PrintTo(const Report& r, std::ostream* os) {
  *os << std::hex << "{0x" << r.message << ", 0x" << r.wParam << ", 0x" << r.lParam << "}";
}

// The main window as the menu sees it: it keeps every message it gets.
class OwnerWindow : public win::Window<QWidget> {
 public:
  std::vector<Report> reports;

 protected:
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override {
    reports.push_back({message, wParam, lParam});
    return 0;
  }
};

// Names run "Macro A", "Macro B" and so on, wrapping after 26 letters, so 40 macros repeat names
// from the 27th on.
MacroStore StoreWith(int count) {
  MacroStore store{};
  for (int i = 0; i < count; ++i)
    store.macros[i].name.set(u"Macro " + std::u16string(1, char16_t(u'A' + i % 26)));
  store.macroCount.set(static_cast<uint32_t>(count));
  return store;
}

class FunctionMenuTest : public ::testing::Test {
 protected:
  // The language strings must be loaded first: the menu takes every entry text from them, and the
  // texts are checked not to be empty.
  void SetUp() override {
    ASSERT_TRUE(lang::LoadLanguageStrings(DefaultSkinFolder() / lang::kLanguageFileName));
    // Away from the menus: a pointer moved over a menu finds the menu's
    // window, not the owner's, under it.
    owner_.setGeometry(700, 500, 90, 90);
    owner_.show();
  }

  std::unique_ptr<CBmpMenu> Open(const MacroStore& store, QPoint at = QPoint(20, 20)) {
    auto menu = MakeFunctionMenu(DefaultSkin(), store, at);
    menu->Create(&owner_);
    return menu;
  }

  // Pump lets the menu handle the move, opening or closing a sub-menu, before the caller checks.
  static void Hover(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseMove(widget, widget->rect().center());
    Pump();
  }

  static void Click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    Pump();
  }

  // Clears the owner's reports, so each check sees only what happened since the last Take.
  std::vector<Report> Take() { return std::exchange(owner_.reports, {}); }

  OwnerWindow owner_;
};

TEST_F(FunctionMenuTest, HasTheTwentyTwoMajorsWithTheirTexts) {
  auto menu = Open(StoreWith(0));
  ASSERT_EQ(menu->EntryCount(), 22);
  EXPECT_EQ(menu->Owner(), &owner_);
  // 22 rows of 17 pixels give 374; entries 0 to 4 carry sub-menus, and entry 1 is the media entry.
  EXPECT_EQ(menu->size(), QSize(128, 374));
  for (int i = 0; i < 22; ++i) {
    EXPECT_EQ(menu->Entry(i).id, i + 1);
    EXPECT_EQ(menu->Entry(i).hasSubMenu, i < 5) << i;
    EXPECT_EQ(menu->EntryButton(i)->geometry(), QRect(0, 17 * i, 128, 17));
    EXPECT_FALSE(menu->Entry(i).text.isEmpty()) << i;
  }
  EXPECT_EQ(menu->EntryButton(1)->Caption(),
            QString::fromStdU16String(lang::LanguageText(lang::LanguageId::MAJOR_FUN_MEDIA)));
  EXPECT_EQ(menu->pos(), QPoint(20, 20));
}

// Every choice, as the key define page reads it: the entry's identifier
// (major) in lParam's high word, the sub-entry's (minor) in its low word.
TEST_F(FunctionMenuTest, EveryChoiceReportsItsEntryAndIdentifiers) {
  // With three macros the macro sub-menu holds the manager and the three macros, the four minors
  // of the first list.
  auto menu = Open(StoreWith(3));
  // Sub-entry identifiers of the five sub-menus.
  const std::vector<std::vector<int>> minors = {{1, 2, 3, 4},
                                                {2, 3, 4, 5, 6, 7, 8, 9},
                                                {10, 11, 12},
                                                {13, 14, 15},
                                                {16, 17, 18, 19, 20, 21, 22, 23, 24, 25}};
  // Clicking an entry with a sub-menu reports nothing; any other reports 0x0501 with the entry
  // index in wParam's high word and its identifier in lParam's, e.g. entry 7 gives 0x70000 and
  // 0x80000.
  for (int i = 0; i < 22; ++i) {
    Click(menu->EntryButton(i));
    if (i < 5) {
      EXPECT_THAT(Take(), ::testing::IsEmpty()) << "entry " << i << " opens a sub-menu, it is not chosen";
      continue;
    }
    EXPECT_THAT(Take(), ::testing::ElementsAre(Report{0x0501, WParam(i) << 16, LParam(i + 1) << 16})) << i;
  }
  // Each sub-entry adds its row to wParam's low word and its minor to lParam's, e.g. entry 1, row
  // 4 gives 0x10004 and 0x20006.
  for (int i = 0; i < 5; ++i) {
    Hover(menu->EntryButton(i));
    CSubBmpMenu* sub = menu->OpenSubMenu();
    ASSERT_NE(sub, nullptr) << i;
    ASSERT_EQ(sub->EntryCount(), static_cast<int>(minors[i].size()));
    for (int j = 0; j < sub->EntryCount(); ++j) {
      Click(sub->EntryButton(j));
      const auto reports = Take();
      ASSERT_THAT(reports, ::testing::ElementsAre(Report{0x0501, (WParam(i) << 16) + WParam(j),
                                                         (LParam(i + 1) << 16) + minors[i][j]}))
          << i << "/" << j;
      // What the page makes of it.
      const int major = ChoiceMajor(reports[0].lParam), minor = ChoiceMinor(reports[0].lParam);
      EXPECT_EQ(major, i + 1);
      // On the macro entry, row 0 is the manager, so row j is macro j - 1; every other pair must
      // be a known minor of the catalogue.
      if (major == kMajorMacro && minor != kMinorMacroManager) {
        EXPECT_EQ(minor - kFirstMacroMinor, j - 1);  // macroIndex
      } else if (major != kMajorMacro) {
        EXPECT_NE(FindMinor(static_cast<uint8_t>(major), static_cast<uint8_t>(minor)), nullptr);
      }
    }
  }
}

TEST_F(FunctionMenuTest, MediaStopReportsItsPlaceAndCodes) {
  auto menu = Open(StoreWith(0));
  Hover(menu->EntryButton(1));
  ASSERT_NE(menu->OpenSubMenu(), nullptr);
  Click(menu->OpenSubMenu()->EntryButton(4));
  const auto reports = Take();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ChoiceEntryIndex(reports[0].wParam), 1);
  EXPECT_EQ(ChoiceSubIndex(reports[0].wParam), 4);
  EXPECT_EQ(ChoiceMajor(reports[0].lParam), kMajorMedia);
  EXPECT_EQ(ChoiceMinor(reports[0].lParam), kMinorMediaStop);
}

// Only one sub-menu is open at a time: hovering another entry with a sub-menu swaps it, an entry
// without one closes it.
TEST_F(FunctionMenuTest, HoveringOpensOneSubMenuAtATime) {
  auto menu = Open(StoreWith(2));
  Hover(menu->EntryButton(1));
  CSubBmpMenu* media = menu->OpenSubMenu();
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->OwnerEntry(), 1);
  EXPECT_TRUE(menu->Entry(1).subMenuOpen);
  // The column opens right of the 128-pixel menu at its entry's row, 17 pixels down for entry 1,
  // and its eight rows make 138 pixels.
  EXPECT_EQ(media->pos(), QPoint(20 + 128, 20 + 17));
  EXPECT_EQ(media->size(), QSize(128, 17 * 8 + 2));

  // Into the sub-menu: it stays.
  Hover(media->EntryButton(3));
  EXPECT_EQ(menu->OpenSubMenu(), media);

  // Another entry with a sub-menu: that one instead.
  Hover(menu->EntryButton(3));
  ASSERT_NE(menu->OpenSubMenu(), nullptr);
  EXPECT_EQ(menu->OpenSubMenu()->OwnerEntry(), 3);
  EXPECT_FALSE(menu->Entry(1).subMenuOpen);
  EXPECT_TRUE(menu->Entry(3).subMenuOpen);

  // An entry without one: none.
  Hover(menu->EntryButton(10));
  EXPECT_EQ(menu->OpenSubMenu(), nullptr);
  EXPECT_FALSE(menu->Entry(3).subMenuOpen);

  // Back on the macro entry: the manager and the two macros.
  Hover(menu->EntryButton(0));
  ASSERT_NE(menu->OpenSubMenu(), nullptr);
  ASSERT_EQ(menu->OpenSubMenu()->EntryCount(), 3);
  EXPECT_EQ(menu->OpenSubMenu()->EntryButton(1)->Caption(), "Macro A");
}

// Forty macros plus the manager make 41 rows, 41 * 17 + 2 = 699 pixels; opened 60 pixels too low,
// the column is moved up by those 60.
TEST_F(FunctionMenuTest, FortyMacrosFillTheMacroSubMenuMovedUpToEndAtTheScreenHeight) {
  // Low on the screen: the 699-pixel column would run past its bottom.
  const QRect area = ScreenWorkArea(QPoint(20, 300));
  ASSERT_GE(area.height(), 699) << "the test screen is too low for the column";
  const int top = area.y() + area.height() - 699 + 60;
  auto menu = Open(StoreWith(40), QPoint(20, top));
  Hover(menu->EntryButton(0));
  CSubBmpMenu* sub = menu->OpenSubMenu();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->EntryCount(), 41);
  EXPECT_EQ(sub->height(), 699);
  EXPECT_EQ(sub->pos(), QPoint(20 + 128, area.y() + area.height() - 699));
  EXPECT_EQ(sub->geometry().bottom() + 1, area.y() + area.height());
  Click(sub->EntryButton(40));
  // Row 40 is the 40th macro: wParam 40 is entry 0 with row 40, and minor 41 is kFirstMacroMinor
  // plus 39.
  EXPECT_THAT(Take(), ::testing::ElementsAre(Report{0x0501, 40, (1 << 16) + 41}));
}

// The menu takes its size from the picture: at 100 pixels, rows 0 to 4 fill 85, row 5 keeps the
// last 15 and later rows get no height.
TEST_F(FunctionMenuTest, AShortPictureCutsTheLastEntries) {
  qm27::testing::TempFolder folder;
  QImage shortColumn(128, 100, QImage::Format_RGB32);
  shortColumn.fill(Qt::darkGray);
  const QString path = QString::fromStdString((folder.path() / "short.png").string());
  ASSERT_TRUE(shortColumn.save(path));
  CBmpMenu menu;
  ASSERT_TRUE(menu.SetMainImages(path, path, path, path));
  for (int i = 0; i < 22; ++i) ASSERT_TRUE(menu.AddEntry(QString::number(i), i + 1));
  menu.Create(&owner_);
  EXPECT_EQ(menu.size(), QSize(128, 100));
  EXPECT_EQ(menu.EntryButton(4)->geometry(), QRect(0, 68, 128, 17));
  EXPECT_EQ(menu.EntryButton(5)->geometry(), QRect(0, 85, 128, 15));
  EXPECT_EQ(menu.EntryButton(6)->height(), 0);
  EXPECT_EQ(menu.EntryButton(21)->height(), 0);
}

// A menu and each of its sub-menus take kMaxMenuEntries entries; an empty text or an entry index
// past the end is refused, and a long text is cut to kMenuTextMaxLength.
TEST_F(FunctionMenuTest, EntriesAndTextsHaveTheirLimits) {
  CBmpMenu menu;
  for (int i = 0; i < kMaxMenuEntries; ++i) EXPECT_TRUE(menu.AddEntry("e", i + 1));
  EXPECT_FALSE(menu.AddEntry("one too many", 99));
  EXPECT_EQ(menu.EntryCount(), kMaxMenuEntries);
  for (int i = 0; i < kMaxMenuEntries; ++i) EXPECT_TRUE(menu.AddSubEntry(0, "s", i + 1));
  EXPECT_FALSE(menu.AddSubEntry(0, "one too many", 99));
  EXPECT_FALSE(menu.AddSubEntry(kMaxMenuEntries, "no such entry", 1));
  EXPECT_FALSE(menu.AddEntry(QString(), 1));
  CBmpMenu other;
  other.AddEntry(QString(300, QChar('x')), 1);
  EXPECT_EQ(other.Entry(0).text.size(), kMenuTextMaxLength);
}

// Once its sub-entries are cleared, the profile entry is reported like any plain entry: index 2,
// identifier 3.
TEST_F(FunctionMenuTest, AnEntryWithoutSubEntriesIsChosenDirectly) {
  auto menu = Open(StoreWith(0));
  menu->ClearSubEntries(2);  // the profile sub-menu
  EXPECT_FALSE(menu->Entry(2).hasSubMenu);
  Hover(menu->EntryButton(2));
  EXPECT_EQ(menu->OpenSubMenu(), nullptr);
  Click(menu->EntryButton(2));
  EXPECT_THAT(Take(), ::testing::ElementsAre(Report{0x0501, WParam(2) << 16, LParam(3) << 16}));
}

// The QPointer turns null when the sub-menu is destroyed with its menu; pumping afterwards shows
// that no report posted to the gone menu reaches the owner.
TEST_F(FunctionMenuTest, ClosingTheMenuClosesItsSubMenu) {
  auto menu = Open(StoreWith(1));
  Hover(menu->EntryButton(4));
  QPointer<CSubBmpMenu> sub = menu->OpenSubMenu();
  ASSERT_FALSE(sub.isNull());
  EXPECT_TRUE(sub->isVisible());
  menu.reset();
  EXPECT_TRUE(sub.isNull());
  // A report still on its way to a menu that is gone goes nowhere.
  Pump();
  EXPECT_THAT(Take(), ::testing::IsEmpty());
}

// The column is rows * 17 + 2 tall and moved up only when it passes the area's bottom: 382 + 699 =
// 1081, so y becomes 381.
TEST(SubMenuPosition, MovedUpToEndAtTheScreenHeight) {
  const QRect screen(0, 0, 1920, 1080);
  EXPECT_EQ(SubMenuPosition(QPoint(300, 100), 41, screen), QPoint(300, 100));  // 100 + 699 fits
  EXPECT_EQ(SubMenuPosition(QPoint(300, 381), 41, screen), QPoint(300, 381));  // ends exactly at 1080
  EXPECT_EQ(SubMenuPosition(QPoint(300, 382), 41, screen), QPoint(300, 381));
  EXPECT_EQ(SubMenuPosition(QPoint(1900, 900), 41, screen), QPoint(1900, 381));  // no horizontal correction
  EXPECT_EQ(SubMenuPosition(QPoint(300, 1000), 8, screen), QPoint(300, 1080 - 138));
  // A screen lower than the column: it starts at the top.
  EXPECT_EQ(SubMenuPosition(QPoint(300, 200), 41, QRect(0, 0, 800, 600)), QPoint(300, 0));
  // A second screen below the first.
  EXPECT_EQ(SubMenuPosition(QPoint(10, 2000), 41, QRect(0, 1080, 1920, 1080)), QPoint(10, 2160 - 699));
}

// The anchor is the button's bottom-left corner, moved 128 left when the menu would pass the right
// edge and up by 375 from the bottom when it would pass the bottom, e.g. 706 + 375 = 1081 gives
// 331.
TEST(FunctionMenuAnchor, NearTheRightAndBottomEdges) {
  const QRect screen(0, 0, 1920, 1080);
  struct Case {
    QRect button;
    QPoint anchor;
  };
  const Case cases[] = {
      {QRect(100, 100, 120, 30), QPoint(100, 130)},
      {QRect(1792, 100, 120, 30), QPoint(1792, 130)},  // 1792 + 128 = 1920 still fits
      {QRect(1793, 100, 120, 30), QPoint(1665, 130)},  // 128 further left
      {QRect(100, 675, 120, 30), QPoint(100, 705)},    // 705 + 375 = 1080 fits
      {QRect(100, 676, 120, 30), QPoint(100, 331)},    // 375 higher
      {QRect(1850, 1000, 60, 30), QPoint(1722, 655)},  // both
  };
  for (const Case& c : cases)
    EXPECT_EQ(FunctionMenuAnchor(c.button, screen), c.anchor) << c.button.x() << "," << c.button.y();
}

// The same rule on a real window in the work area's corner, then back at its top-left, where the
// anchor is the button's bottom-left.
TEST_F(FunctionMenuTest, AButtonNearTheScreensCornerOpensTheMenuUpAndLeft) {
  const QRect area = ScreenWorkArea(QPoint(1, 1));
  QWidget window;
  window.setGeometry(area.x() + area.width() - 200, area.y() + area.height() - 100, 200, 100);
  auto* button = new QWidget(&window);
  button->setGeometry(150, 40, 40, 20);
  window.show();
  const QPoint corner = button->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(FunctionMenuAnchor(*button), QPoint(corner.x() - 128, corner.y() + 20 - 375));
  button->move(0, 0);
  window.move(area.topLeft());
  EXPECT_EQ(FunctionMenuAnchor(*button), button->mapToGlobal(QPoint(0, 20)));
}

// Without the function menu section every colour keeps its default, and the highlight follows the
// edge.
TEST(SubMenuColours, AbsentKeysGiveTheProgramsOwnColours) {
  qm27::testing::TempFolder folder;
  const auto ini = folder.path() / "Setup.ini";
  std::ofstream(ini) << "[Other]\nKey=1\n";
  const SubMenuColours colours = ReadSubMenuColours(skin::CINIFile(ini));
  EXPECT_EQ(colours.edge, QColor(245, 141, 7));
  EXPECT_EQ(colours.face, QColor(51, 51, 51));
  EXPECT_EQ(colours.highlight, QColor(245, 141, 7));

  // The pictures for three rows are 53 tall; the highlight picture reads edge, face, highlight
  // from each side, at x 0, 1, 2 and 127, 126, 125.
  const QImage normal = SubMenuNormalPicture(colours, 128, 3);
  const QImage highlight = SubMenuHighlightPicture(colours, 128, 3);
  ASSERT_EQ(normal.size(), QSize(128, 53));
  EXPECT_EQ(normal.pixelColor(0, 0), QColor(245, 141, 7));
  EXPECT_EQ(normal.pixelColor(127, 52), QColor(245, 141, 7));
  EXPECT_EQ(normal.pixelColor(1, 1), QColor(51, 51, 51));
  EXPECT_EQ(normal.pixelColor(64, 26), QColor(51, 51, 51));
  EXPECT_EQ(highlight.pixelColor(0, 26), QColor(245, 141, 7));
  EXPECT_EQ(highlight.pixelColor(1, 26), QColor(51, 51, 51));
  EXPECT_EQ(highlight.pixelColor(2, 26), QColor(245, 141, 7));
  EXPECT_EQ(highlight.pixelColor(125, 26), QColor(245, 141, 7));
  EXPECT_EQ(highlight.pixelColor(126, 26), QColor(51, 51, 51));
}

TEST(SubMenuColours, ASkinSetsThemAndMalformedValuesAreIgnored) {
  qm27::testing::TempFolder folder;
  const auto ini = folder.path() / "Setup.ini";
  // Spaces after the commas are accepted, while two numbers are not a colour.
  std::ofstream(ini) << "[FunctionMenu]\nSubMenuEdgeColor=10, 20, 30\nSubMenuFaceColor=1,2\n";
  SubMenuColours colours = ReadSubMenuColours(skin::CINIFile(ini));
  EXPECT_EQ(colours.edge, QColor(10, 20, 30));
  EXPECT_EQ(colours.face, QColor(51, 51, 51));       // two numbers: not a colour
  EXPECT_EQ(colours.highlight, QColor(10, 20, 30));  // follows the edge

  // Writing again truncates the file; 256 is out of range, so the edge falls back, while the
  // highlight keeps its own value.
  std::ofstream(ini) << "[FunctionMenu]\nSubMenuEdgeColor=256,0,0\nSubMenuHighlightColor=0,0,255\n";
  colours = ReadSubMenuColours(skin::CINIFile(ini));
  EXPECT_EQ(colours.edge, QColor(245, 141, 7));
  EXPECT_EQ(colours.highlight, QColor(0, 0, 255));
}

TEST(SubMenuColours, TheDefaultSkinSetsColoursOfItsOwn) {
  const SubMenuColours colours = ReadSubMenuColours(DefaultSkin());
  EXPECT_NE(colours.face, QColor(51, 51, 51));
  EXPECT_NE(colours.edge, QColor(245, 141, 7));
  // The rows stay dark, as the rest of the skin.
  EXPECT_LT(colours.face.lightness(), 64);
}

// Both columns are painted onto one picture at their places relative to the menu, then saved to a
// screenshots folder beside the skin folder, which mkpath creates when missing.
TEST_F(FunctionMenuTest, ScreenshotOfTheMenuWithItsMediaSubMenu) {
  auto menu = Open(StoreWith(2), QPoint(0, 0));
  Hover(menu->EntryButton(1));
  CSubBmpMenu* sub = menu->OpenSubMenu();
  ASSERT_NE(sub, nullptr);
  Hover(sub->EntryButton(3));
  // Both columns as they stand on the screen, on the window's dark ground.
  QWidget canvas;
  canvas.setFixedSize(menu->width() + sub->width(), menu->height());
  QImage picture(canvas.size(), QImage::Format_RGB32);
  picture.fill(QColor(0x14, 0x16, 0x1B));
  QPainter painter(&picture);
  painter.drawPixmap(menu->pos(), menu->grab());
  painter.drawPixmap(sub->pos() - menu->pos(), sub->grab());
  painter.end();
  const QString dir = QString::fromStdString((DefaultSkinFolder() / ".." / "screenshots").string());
  QDir().mkpath(dir);
  EXPECT_TRUE(picture.save(dir + "/menu-with-sub-menu.png"));
}

}  // namespace
}  // namespace qm27
