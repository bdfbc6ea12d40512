// CProgressDlg: the skinned dialog an apply shows while it programs the
// mouse (skin section "ApplyProgressDialog"). Its bar climbs one step every
// 100 ms up to 89 and waits there; when the apply is over it shows 100 for
// 300 ms and closes. It runs on the GUI thread while the device work runs on
// a worker thread, so both it and the main window keep repainting.
#pragma once

#include <QRect>

#include <vector>

#include "qm27/controls/bitmap_progress_bar.h"
#include "qm27/controls/page_dialog.h"

namespace qm27 {

inline constexpr char kProgressDialogSection[] = "ApplyProgressDialog";
inline constexpr int kProgressStepMs = 100;
inline constexpr int kProgressLastStep = 89;
inline constexpr int kProgressFullShowMs = 300;

class CProgressDlg : public CPageDialog {
  Q_OBJECT

 public:
  CProgressDlg(const skin::CINIFile& ini, QWidget* owner);
  ~CProgressDlg() override;

  // Loads the skin, puts the dialog on `screenRect`, shows it above its
  // owner and starts the bar at 0. False when the skin did not load.
  bool Start(const QRect& screenRect);
  // The apply is over: the bar goes to 100, and the dialog closes 300 ms
  // later (at once when it never started).
  void Finish();
  bool Finished() const { return finished_; }
  bool Closed() const { return closed_; }
  // Runs the GUI thread's events until the dialog has closed.
  void WaitClosed();

  CBitmapProgressBar* Bar() const { return bar_; }
  // Every position the bar was set to, in order.
  const std::vector<int>& Positions() const { return positions_; }

 signals:
  void closedDown();

 protected:
  bool LoadSkin() override;
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

 private:
  void SetBar(int pos);
  void Step();
  void CloseDown();

  CBitmapProgressBar* bar_ = nullptr;
  int next_ = 0;
  bool finished_ = false;
  bool closed_ = false;
  std::vector<int> positions_;
};

}  // namespace qm27
