// The apply's progress dialog on the default skin.
#include <gtest/gtest.h>

#include <cstdlib>

#include "qm27/mainwindow/progress_dlg.h"
#include "window_harness.h"

namespace qm27 {
namespace {

// The skin comes from $QM27T_RUNTIME_DIR, else from the current folder.
skin::CINIFile DefaultSkin() {
  const char* runtime = std::getenv("QM27T_RUNTIME_DIR");
  return skin::CINIFile(std::filesystem::path(runtime ? runtime : ".") / "Setup.ini");
}

TEST(ProgressDialog, ClimbsInStepsThenShows100BeforeItCloses) {
  test::App();
  QWidget owner;
  CProgressDlg dialog(DefaultSkin(), &owner);
  const QRect place(100, 80, 400, 128);
  ASSERT_TRUE(dialog.Start(place));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.geometry(), place);
  EXPECT_EQ(dialog.Bar()->GetPos(), 0);
  // Waits until the timer has moved the bar at least three steps past 0 before finishing.
  ASSERT_TRUE(test::WaitFor([&] { return dialog.Bar()->GetPos() >= 3; }));
  test::SaveScreenshot(dialog, "progress-climbing");

  dialog.Finish();
  EXPECT_EQ(dialog.Bar()->GetPos(), 100);
  EXPECT_FALSE(dialog.Closed());  // 100 stays on show for a moment
  dialog.WaitClosed();
  EXPECT_TRUE(dialog.Closed());
  EXPECT_FALSE(dialog.isVisible());
  const std::vector<int>& positions = dialog.Positions();
  // Each recorded step is one more than the one before, except the last pair, where Finish jumps
  // to 100; the loop's bound stops before that pair.
  for (size_t i = 0; i + 1 < positions.size() - 1; ++i) EXPECT_EQ(positions[i + 1], positions[i] + 1);
  EXPECT_EQ(positions.back(), 100);
}

// Without Setup.ini the dialog can't start, and Finish then closes it at once instead of holding
// 100 on show.
TEST(ProgressDialog, WithoutItsSkinItNeverShowsAndClosesAtOnce) {
  test::App();
  QWidget owner;
  CProgressDlg dialog(skin::CINIFile("/nonexistent/Setup.ini"), &owner);
  EXPECT_FALSE(dialog.Start(QRect(0, 0, 10, 10)));
  EXPECT_FALSE(dialog.isVisible());
  dialog.Finish();
  EXPECT_TRUE(dialog.Closed());
}

}  // namespace
}  // namespace qm27
