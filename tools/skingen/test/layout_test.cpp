// The layout table against the rules the windows rely on.
#include "qm27/skingen/skin_layout.h"
#include "qm27/skingen/skin_paint.h"
#include "qm27/skingen/skin_writer.h"
#include "qm27/comm/qm27_usb_comm.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdio>
#include <set>

namespace qm27::skingen {
namespace {

// Dialog controls are placed relative to the dialog's own top-left corner, so a dialog's frame is
// its size at the origin; every other frame is the window's rect as it stands. For example, a
// dialog at (100, 50) sized 300x200 is checked against (0, 0, 300, 200).
QRect Frame(const Window& w) {
  return w.frame == Frame::Dialog ? QRect(QPoint(0, 0), w.rect.size()) : w.rect;
}

// QRect::contains with a rectangle needs the whole control inside the frame, so a control that
// only touches or crosses the edge fails.
TEST(SkinLayout, EveryControlLiesInsideItsWindow) {
  for (const Window& w : DefaultSkin())
    for (const Control& c : w.controls) EXPECT_TRUE(Frame(w).contains(c.rect)) << w.section << " " << c.key;
}

// Each unordered pair is checked once, since j starts after i.
TEST(SkinLayout, NoTwoControlsOfAWindowOverlap) {
  for (const Window& w : DefaultSkin())
    for (size_t i = 0; i < w.controls.size(); ++i)
      for (size_t j = i + 1; j < w.controls.size(); ++j) {
        const Control& a = w.controls[i];
        const Control& b = w.controls[j];
        // Overlap is allowed only when the earlier control of the pair names the later one in
        // sharesPlaceWith.
        if (a.sharesPlaceWith == b.key) continue;
        EXPECT_FALSE(a.rect.intersects(b.rect)) << w.section << ": " << a.key << " / " << b.key;
      }
}

TEST(SkinLayout, PagesOfOneTabDoNotOverlap) {
  EXPECT_FALSE(FindWindow("KeyDefineSettingPage")->rect.intersects(FindWindow("MousePictruePage")->rect));
  EXPECT_FALSE(FindWindow("AdvanceSettingPage")->rect.intersects(FindWindow("SystemSettingPage")->rect));
}

TEST(SkinLayout, DpiChooserTwinsSitBelowTheirChooser) {
  // The page puts a display-only twin 11 px below each chooser.
  const Window* page = FindWindow("SensitivitySettingPage");
  for (const Control& c : page->controls) {
    // rfind with position 0 is a starts-with test, so only controls whose key begins with
    // KeyDPILevel count as choosers.
    if (c.key.rfind("KeyDPILevel", 0) != 0) continue;
    // A chooser at y 40 with height 11 spans rows 40 to 50, so its twin spans 51 to 61 and cannot
    // cover the chooser itself; a taller chooser would overlap its own twin.
    const QRect twin = c.rect.translated(0, 11);
    EXPECT_LE(c.rect.height(), 11) << c.key;
    // The chooser is skipped by address, and its twin is compared against every other control on
    // the page.
    for (const Control& other : page->controls)
      if (&other != &c) {
        EXPECT_FALSE(twin.intersects(other.rect)) << c.key << " twin / " << other.key;
      }
  }
}

TEST(SkinLayout, MouseButtonRectanglesHoldTheirShapes) {
  const Window* page = FindWindow("MousePictruePage");
  // The first nine controls of this page are the mouse buttons, in the same order as the indexes
  // MouseButtonShape takes.
  for (int k = 0; k < 9; ++k) {
    const Control& c = page->controls[static_cast<size_t>(k)];
    EXPECT_TRUE(QRectF(c.rect).contains(MouseButtonShape(k).boundingRect())) << k;
  }
}

TEST(SkinLayout, SetupIniNamesEveryKeyOnce) {
  const std::string ini = SetupIniText();
  for (const Window& w : DefaultSkin()) {
    // The set is per window, so a key may repeat across windows; controls and pictures share one
    // set, and insert reports false on a duplicate.
    std::set<std::string> keys;
    for (const Control& c : w.controls) EXPECT_TRUE(keys.insert(c.key).second) << w.section << c.key;
    for (const PictureKey& p : w.pictures) EXPECT_TRUE(keys.insert(p.key).second) << w.section << p.key;
    EXPECT_NE(ini.find("[" + w.section + "]"), std::string::npos);
  }
  char product[32];
  // The value is zero-padded to eight upper-case hex digits, with newlines on both sides so that
  // only a whole line matches; 0x1234 gives "\nProductID=00001234\n", 21 characters, well inside
  // the buffer.
  std::snprintf(product, sizeof product, "\nProductID=%08X\n", static_cast<unsigned>(kMouseProductValue));
  EXPECT_NE(ini.find(product), std::string::npos);
}

TEST(SkinLayout, StatesOfAButtonDiffer) {
  // The offscreen platform is set only when none is chosen, so painting runs without a display;
  // the application object lives for the whole test.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 0;
  QGuiApplication app(argc, nullptr);
  const Window* main = FindWindow("MainWindow");
  const QImage normal = PaintWindow(*main, State::Normal);
  const QImage over = PaintWindow(*main, State::Over);
  const QImage down = PaintWindow(*main, State::Down);
  const QImage disabled = PaintWindow(*main, State::Disabled);
  // Each control's rectangle is cut out of the four full-window paintings; normal, over and down
  // must differ pairwise, and disabled must differ from normal.
  for (const Control& c : main->controls) {
    const QImage n = normal.copy(c.rect), o = over.copy(c.rect), d = down.copy(c.rect),
                 x = disabled.copy(c.rect);
    EXPECT_NE(n, o) << c.key;
    EXPECT_NE(n, d) << c.key;
    EXPECT_NE(o, d) << c.key;
    EXPECT_NE(n, x) << c.key;
  }
}

TEST(SkinLayout, EveryInteractiveControlShowsItsStates) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 0;
  QGuiApplication app(argc, nullptr);
  for (const Window& w : DefaultSkin()) {
    // Only pages and dialogs are checked here, and the disabled state is not painted for them.
    if (w.frame != Frame::Page && w.frame != Frame::Dialog) continue;
    const QImage normal = PaintWindow(w, State::Normal);
    const QImage over = PaintWindow(w, State::Over);
    const QImage down = PaintWindow(w, State::Down);
    for (const Control& c : w.controls) {
      const QImage n = normal.copy(c.rect), o = over.copy(c.rect), d = down.copy(c.rect);
      switch (c.look) {
        case Look::Label:      // display only
        case Look::SliderBar:  // its thumb moves, the track stays
        case Look::Edit:
        case Look::List:
        case Look::OwnImages:  // pictures of its own
          break;
        // These looks only need their pressed picture to differ from the normal one.
        case Look::MouseKey:  // only the highlight shows
        case Look::Marker:
        case Look::Progress: EXPECT_NE(n, d) << w.section << " " << c.key; break;
        default:
          EXPECT_NE(n, o) << w.section << " " << c.key;
          EXPECT_NE(n, d) << w.section << " " << c.key;
          EXPECT_NE(o, d) << w.section << " " << c.key;
      }
    }
  }
}

}  // namespace
}  // namespace qm27::skingen
