/*
 * Tests the role-to-section table, the page factory, the default hosted-page calls, Escape
 * handling and lookups through the host. Each test writes a throwaway skin holding only the page's
 * section. It uses a page that records its binding and a host that keeps pages in a map and counts
 * resets. The application object is made on first use and shared by all tests.
 */
#include "qm27/pagehost/page_host.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "qm27/fs/testsupport.h"

namespace qm27 {
namespace {

// Made once and never deleted; argc and argv are static because QApplication keeps referring to
// them for its whole lifetime.
QApplication& App() {
  static int argc = 1;
  static char name[] = "qm27_pagehost_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// A skin with one page section: a 40 x 30 page at (10, 20) of a 100 x 80 window.
class PageSkin {
 public:
  explicit PageSkin(PageRole role) {
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    picture.save(QString::fromStdString((folder_.path() / "normal.png").string()));
    // Create later reads WindowsRect as x, y, width, height, which is why the factory test expects
    // QRect(10, 20, 40, 30).
    std::ofstream(folder_.path() / "Setup.ini")
        << "[" << PageSection(role) << "]\n"
        << "WindowsRect=10,20,40,30\nNormalImage=normal.png\nVisable=1\n";
  }
  skin::CINIFile Ini() const { return skin::CINIFile(folder_.path() / "Setup.ini"); }

 private:
  testing::TempFolder folder_;
};

// A page that records what its host calls on it.
class RecordingPage : public CHostedPage {
 public:
  RecordingPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
      : CHostedPage(ini, PageRole::kSensitivity, host, parent) {}
  // Only stores the binding, so the test can compare the pointers and the profile number it was
  // given.
  void Bind(const PageBinding& binding) override { bound = binding; }
  PageBinding bound;
};

class Host : public IPageHost {
 public:
  QWidget* HostWindow() override { return &window; }
  // A role never put into `pages` gives null, which the lookup test relies on for kMousePicture.
  CHostedPage* FindPage(PageRole role) override {
    auto it = pages.find(role);
    return it == pages.end() ? nullptr : it->second;
  }
  const ProfileSet& WorkingProfiles() const override { return profiles; }
  // Only counts calls, so a test can see that a page's request reached the host.
  void ResetAllProfilesAndRefresh() override { ++resets; }

  QWidget window;
  std::map<PageRole, CHostedPage*> pages;
  ProfileSet profiles{};
  int resets = 0;
};

TEST(PageHost, EveryRoleHasItsOwnSkinSection) {
  const std::map<PageRole, std::string> expected = {
      {PageRole::kMousePicture, "MousePictruePage"},      {PageRole::kLight, "LightSettingPage"},
      {PageRole::kSensitivity, "SensitivitySettingPage"}, {PageRole::kKeyDefine, "KeyDefineSettingPage"},
      {PageRole::kAdvance, "AdvanceSettingPage"},         {PageRole::kSystem, "SystemSettingPage"}};
  std::set<std::string> seen;
  // Each role must map to its listed name, and the set must end up with one entry per role, so no
  // two roles share a section.
  for (PageRole role : kPageRoles) {
    EXPECT_EQ(PageSection(role), expected.at(role));
    seen.insert(PageSection(role));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kPageRoleCount));
}

TEST(PageHost, FactoryMakesAChildPageOfItsRoleThatLoadsItsSection) {
  App();
  PageSkin skin(PageRole::kSensitivity);
  Host host;
  // Taking the address of MakePage<RecordingPage> checks that the template fits the PageFactory
  // signature.
  const PageFactory factory = &MakePage<RecordingPage>;
  CHostedPage* page = factory(skin.Ini(), host, &host.window);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentWidget(), &host.window);
  EXPECT_EQ(page->Role(), PageRole::kSensitivity);
  EXPECT_EQ(page->Section(), "SensitivitySettingPage");
  EXPECT_EQ(&page->Host(), &host);
  // The section written by PageSkin must load, and the page then takes that section's rectangle as
  // its geometry.
  ASSERT_TRUE(page->Create());
  EXPECT_EQ(page->geometry(), QRect(10, 20, 40, 30));
}

TEST(PageHost, BindReachesThePageAndTheOtherCallsDefaultToNothing) {
  App();
  PageSkin skin(PageRole::kSensitivity);
  Host host;
  // MakePage<RecordingPage> makes a RecordingPage, so the downcast reaches the recorded binding.
  auto* page = static_cast<RecordingPage*>(MakePage<RecordingPage>(skin.Ini(), host, &host.window));
  ProfileRecord record{};
  LightTable lights{};
  // Calls go through the base reference to check that Bind dispatches to the override.
  CHostedPage& hosted = *page;
  hosted.Bind({&record, &lights, 2});
  EXPECT_EQ(page->bound.profile, &record);
  EXPECT_EQ(page->bound.lightTable, &lights);
  EXPECT_EQ(page->bound.currentProfile, 2);
  // These five calls are the base defaults; the test only needs them to return, and it needs
  // WorkingMacros to be null.
  hosted.CloseMenuAndReleaseButtons();
  hosted.OnMenuChoice(1, 2);
  hosted.StopHoverTimer();
  hosted.StartHoverTimer();
  hosted.TakeMacroSnapshot();
  EXPECT_EQ(hosted.WorkingMacros(), nullptr);
}

TEST(PageHost, EscapeLeavesThePageShown) {
  App();
  PageSkin skin(PageRole::kSensitivity);
  Host host;
  // The window is shown first because a child counts as visible only when its ancestors are shown.
  host.window.show();
  CHostedPage* page = MakePage<RecordingPage>(skin.Ini(), host, &host.window);
  ASSERT_TRUE(page->Create());
  ASSERT_TRUE(page->isVisible());
  auto* child = new QWidget(page);
  child->setFocusPolicy(Qt::StrongFocus);
  child->show();
  child->setFocus();
  // A QDialog normally closes on Escape; the page must stay up whether the key goes to a focused
  // child or to the page itself.
  QTest::keyClick(child, Qt::Key_Escape);
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_TRUE(page->isVisible());
}

TEST(PageHost, PagesReachEachOtherAndTheWindowThroughTheHost) {
  App();
  PageSkin skin(PageRole::kSensitivity);
  Host host;
  CHostedPage* page = MakePage<RecordingPage>(skin.Ini(), host, &host.window);
  // Registering the page is what lets FindPage return it; the picture page is left out, so its
  // lookup gives null.
  host.pages[PageRole::kSensitivity] = page;
  EXPECT_EQ(page->Host().FindPage(PageRole::kSensitivity), page);
  EXPECT_EQ(page->Host().FindPage(PageRole::kMousePicture), nullptr);
  EXPECT_EQ(page->Host().HostWindow(), &host.window);
  page->Host().ResetAllProfilesAndRefresh();
  EXPECT_EQ(host.resets, 1);
}

}  // namespace
}  // namespace qm27
