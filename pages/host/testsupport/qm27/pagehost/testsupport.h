// Test helpers for the pages of the main window: the default skin drawn at
// build time, a host window that keeps the data the pages are bound to, real
// clicks and drags on the skinned controls, and screenshots for a person to
// look at. The application object comes from test_application.h or from the
// test program itself.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/d_marker.h"
#include "qm27/controls/png_slider.h"
#include "qm27/fs/testsupport.h"
#include "qm27/light/light.h"
#include "qm27/pagehost/page_host.h"
#include "qm27/profile/profile.h"
#include "qm27/skin/ini_file.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27::testing {

// The folder the default skin is drawn into at build time (beside the programs).
inline std::filesystem::path DefaultSkinFolder() {
  const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
  return runtime ? runtime : ".";
}

inline skin::CINIFile DefaultSkin() { return skin::CINIFile(DefaultSkinFolder() / "Setup.ini"); }

// Delivers the posted messages, including those posted while delivering
// (a slider's thumb posts to its bar, which posts on to the page).
inline void Pump() {
  for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents();
}

// The main window as far as a page sees it: a plain window holding the
// profiles and the light table, and the services of IPageHost. Presses the
// pages pass on are recorded.
class FakeHost : public IPageHost {
 public:
  class Window : public QWidget {
   public:
    struct Press {
      QPoint pos;
      Qt::MouseButtons buttons;
      Qt::KeyboardModifiers modifiers;
    };
    std::vector<Press> presses;

   protected:
    void mousePressEvent(QMouseEvent* event) override {
      presses.push_back({event->position().toPoint(), event->buttons(), event->modifiers()});
    }
  };

  explicit FakeHost(const skin::CINIFile& ini = DefaultSkin()) : ini_(ini) {
    for (int slot = 0; slot < kProfileCount; ++slot)
      profiles[static_cast<size_t>(slot)] = DefaultProfile(slot);
    const auto mainPicture = ini_.ReadImagePath(skin::kSectionMainWindow, skin::kNormalImage);
    const QSize size = QImageReader(QString::fromStdString(mainPicture.string())).size();
    window.resize(size.isValid() ? size : QSize(960, 620));
    window.setStyleSheet("background: #14161b");
    window.show();
  }
  ~FakeHost() override {
    // The pages go before the data they are bound to.
    for (auto& [role, page] : pages) delete page;
  }

  QWidget* HostWindow() override { return &window; }
  CHostedPage* FindPage(PageRole role) override {
    auto it = pages.find(role);
    return it == pages.end() ? nullptr : it->second;
  }
  const ProfileSet& WorkingProfiles() const override { return profiles; }
  void ResetAllProfilesAndRefresh() override {
    ++resets;
    // The user's default file is looked for in a folder of the test's own.
    ResetAllProfiles(profiles, lights, programFolder.path());
    BindAll();
  }

  // Creates a page of the window, loads its skin and binds it.
  template <class Page>
  Page* AddPage() {
    auto* page = new Page(ini_, *this, &window);
    pages[page->Role()] = page;
    EXPECT_TRUE(page->Create()) << page->Section();
    page->Bind(Binding());
    return page;
  }

  PageBinding Binding() { return {&profiles[static_cast<size_t>(current)], &lights, current}; }
  void BindAll() {
    for (auto& [role, page] : pages) page->Bind(Binding());
  }
  ProfileRecord& Current() { return profiles[static_cast<size_t>(current)]; }

  Window window;
  ProfileSet profiles{};
  LightTable lights{};
  int current = 0;
  int resets = 0;
  TempFolder programFolder;
  std::map<PageRole, CHostedPage*> pages;

 private:
  skin::CINIFile ini_;
};

// A skin folder whose Setup.ini has no sections: pages load nothing from it.
class EmptySkin {
 public:
  EmptySkin() { std::ofstream(folder_.path() / "Setup.ini") << "; nothing\n"; }
  skin::CINIFile Ini() const { return skin::CINIFile(folder_.path() / "Setup.ini"); }

 private:
  TempFolder folder_;
};

// A page of `host` made from a skin without its section: it creates no
// controls, and binding it and passing it messages must still be safe.
template <class Page>
Page* AddUnskinnedPage(FakeHost& host, const skin::CINIFile& ini) {
  auto* page = new Page(ini, host, &host.window);
  host.pages[page->Role()] = page;
  EXPECT_FALSE(page->Create());
  page->Bind(host.Binding());
  win::SendMessage(page, kWmCommand, 0, 0);
  win::SendMessage(page, kMsgSliderPosition, 3, 0);
  win::SendMessage(page, kMsgMarkerValue, 3, 0);
  return page;
}

// The light table the mouse starts with: on, steady, default colours, middle times.
inline LightTable DefaultLightTable() {
  LightTable table{};
  for (int k = 0; k < kDpiValueCount; ++k) {
    LightEntry& e = table.entries[k];
    e.control = kLightOnBit;
    SetLightColour(e, DefaultTableColour(k));
    e.changeTime = 0x14;
    e.offStayTime = 0x11;
    e.startTime = 0x04;
  }
  return table;
}

// The bytes that differ between two copies of a record, as
// "position:old>new" in hex, separated by blanks; "" when none differ.
template <class Record>
std::string ChangedBytes(const Record& before, const Record& after) {
  const auto* a = reinterpret_cast<const uint8_t*>(&before);
  const auto* b = reinterpret_cast<const uint8_t*>(&after);
  std::string out;
  char piece[32];
  for (size_t i = 0; i < sizeof(Record); ++i) {
    if (a[i] == b[i]) continue;
    std::snprintf(piece, sizeof piece, "%s%zu:%02X>%02X", out.empty() ? "" : " ", i, a[i], b[i]);
    out += piece;
  }
  return out;
}

// A child control of a page by its identifier; null when there is none.
template <class Control>
Control* FindControl(const QWidget& page, int id) {
  for (Control* control : page.findChildren<Control*>())
    if (control->Id() == id) return control;
  return nullptr;
}

// Runs a dialog modally with `action` once it is up; a dialog still open
// after the guard time is closed and fails the test.
inline int RunModal(CPageDialog& dialog, const std::function<void()>& action) {
  QTimer::singleShot(0, &dialog, action);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] {
    ADD_FAILURE() << dialog.Section() << " was still open";
    dialog.done(-1);
  });
  guard.start(std::chrono::seconds(20));
  return dialog.DoModal();
}

// A left click in the middle of a button, with its command delivered.
inline void Click(QWidget* control) {
  ASSERT_NE(control, nullptr);
  QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  Pump();
}

// A marker dragged from its left end to page x coordinate `pageX` and let go there.
inline void DragMarkerTo(CDMarker* marker, int pageX) {
  ASSERT_NE(marker, nullptr);
  const int y = marker->height() / 2;
  QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(1, y));
  QTest::mouseMove(marker, QPoint(pageX - marker->x(), y));
  QTest::mouseRelease(marker, Qt::LeftButton, {}, QPoint(pageX - marker->x(), y));
  Pump();
}

// A marker let go in the middle of step `step` of its `steps` equal steps.
inline void DragMarkerToStep(CDMarker* marker, int step, int steps) {
  ASSERT_NE(marker, nullptr);
  DragMarkerTo(marker, marker->x() + (2 * step + 1) * marker->width() / (2 * steps));
}

// A slider's thumb dragged and let go with the pointer at page x `pageX`.
inline void DragThumbTo(CPngHSliderBar* bar, int pageX) {
  ASSERT_NE(bar, nullptr);
  CPngHSlider* thumb = bar->Thumb();
  const QPoint grip = thumb->rect().center();
  // The pointer in the thumb's own coordinates, which move with the thumb.
  auto underPointer = [&] { return QPoint(pageX - bar->x() - thumb->x(), grip.y()); };
  QTest::mousePress(thumb, Qt::LeftButton, {}, grip);
  QTest::mouseMove(thumb, underPointer());
  QTest::mouseRelease(thumb, Qt::LeftButton, {}, underPointer());
  Pump();
}

// The page x coordinate of slider position `pos` on a bar whose track is its rectangle.
inline int SliderPosX(const CPngHSliderBar* bar, int pos, int maximum = 10) {
  return bar->x() + bar->width() * pos / maximum;
}

// Saves a picture of a widget as <name>.png in $QM27T_SCREENSHOT_DIR, or in
// "screenshots" beside the build's program folder. Returns the file written.
inline QString SaveScreenshot(QWidget& widget, const QString& name) {
  QString dir = qEnvironmentVariable("QM27T_SCREENSHOT_DIR");
  if (dir.isEmpty()) dir = QString::fromStdString(DefaultSkinFolder().string()) + "/../screenshots";
  QDir().mkpath(dir);
  const QString file = QDir(dir).absoluteFilePath(name + ".png");
  EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
  return file;
}

}  // namespace qm27::testing
