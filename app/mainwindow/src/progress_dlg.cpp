/*
 * Pop-up progress bar shown during an apply. Start shows it over a given screen rectangle, and a
 * timer moves the bar up one point per tick until kProgressLastStep, where the timer stops. Finish
 * jumps to 100 and keeps the bar shown for kProgressFullShowMs; then CloseDown hides the dialog,
 * sets closed_ and emits closedDown, which WaitClosed's local event loop waits for. Every position
 * set is recorded in positions_.
 */
#include "qm27/mainwindow/progress_dlg.h"

#include <QEventLoop>
#include <QTimer>

namespace qm27 {
namespace {

// The ids let OnMessage tell the stepping timer from the closing timer in the WM_TIMER it
// receives.
constexpr unsigned kTimerProgressStep = 1;
constexpr unsigned kTimerProgressClose = 2;

}  // namespace

CProgressDlg::CProgressDlg(const skin::CINIFile& ini, QWidget* owner)
    : CPageDialog(ini, kProgressDialogSection, owner, PageKind::kPopup) {
  // Shown without taking activation from the window underneath.
  setAttribute(Qt::WA_ShowWithoutActivating);
}

CProgressDlg::~CProgressDlg() = default;

bool CProgressDlg::LoadSkin() {
  if (!CPageDialog::LoadSkin()) return false;
  const SkinPictures pictures = LoadPictures();
  const QRect rect = ReadRect("ProgressBarRect");
  bar_ = new CBitmapProgressBar(this);
  bar_->setGeometry(ToClient(rect));
  bar_->SetImages(rect, &pictures.normal, &pictures.down);
  bar_->SetRange(0, 100);
  bar_->show();
  return true;
}

bool CProgressDlg::Start(const QRect& screenRect) {
  if (!Create()) {
    hide();
    return false;
  }
  setGeometry(screenRect);
  show();
  raise();
  SetBar(0);
  next_ = 1;
  SetTimer(kTimerProgressStep, kProgressStepMs);
  return true;
}

void CProgressDlg::Finish() {
  // finished_ makes a repeated Finish a no-op.
  if (finished_) return;
  finished_ = true;
  KillTimer(kTimerProgressStep);
  // With no bar (skin not loaded) or a hidden dialog there is no 100 to show, so the dialog closes
  // at once.
  if (!bar_ || !isVisible()) {
    CloseDown();
    return;
  }
  SetBar(100);
  SetTimer(kTimerProgressClose, kProgressFullShowMs);
}

void CProgressDlg::WaitClosed() {
  // Once closedDown has been emitted it will not come again, so waiting for it would block.
  if (closed_) return;
  QEventLoop loop;
  connect(this, &CProgressDlg::closedDown, &loop, &QEventLoop::quit);
  loop.exec();
}

MessageResult CProgressDlg::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == win::kWmTimer && wParam == kTimerProgressStep) {
    Step();
    return 0;
  }
  if (message == win::kWmTimer && wParam == kTimerProgressClose) {
    CloseDown();
    return 0;
  }
  return CPageDialog::OnMessage(message, wParam, lParam);
}

void CProgressDlg::SetBar(int pos) {
  if (!bar_) return;
  bar_->SetPos(pos);
  positions_.push_back(pos);
}

void CProgressDlg::Step() {
  if (next_ > kProgressLastStep) {
    // Waiting at 89 needs no wake-ups until the apply ends.
    KillTimer(kTimerProgressStep);
    return;
  }
  SetBar(next_++);
}

void CProgressDlg::CloseDown() {
  KillTimer(kTimerProgressClose);
  KillTimer(kTimerProgressStep);
  hide();
  closed_ = true;
  emit closedDown();
}

}  // namespace qm27
