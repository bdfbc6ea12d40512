// The apply: the debounced request, the pipeline and its progress dialog.
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>

#include <atomic>
#include <cstdio>
#include <thread>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/headless/headless_apply.h"
#include "qm27/image/device_programming.h"
#include "qm27/mainwindow/main_window.h"
#include "qm27/mainwindow/progress_dlg.h"

namespace qm27 {
namespace {

constexpr uint32_t kApplyDebounceMs = 100;

// Runs fn on a worker thread while the GUI thread keeps handling its events
// (repaints, the progress dialog's timer), and returns fn's result.
template <class Fn>
auto RunOffGuiThread(Fn fn) {
  decltype(fn()) result{};
  QEventLoop loop;
  std::thread worker([&] {
    result = fn();
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return result;
}

enum class DeviceStage { kDone, kImageFailed, kStateFailed };

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride: return true;
    default: return false;
  }
}

}  // namespace

// While the mouse is programmed the window repaints but takes no input, as
// nothing it edits may change under the apply.
class CQM27TUserToolsDlg::InputBlocker : public QObject {
 public:
  explicit InputBlocker(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type()) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == window_ || window_->isAncestorOf(widget);
  }

 private:
  QWidget* window_;
};

void CQM27TUserToolsDlg::RequestApply() {
  if (applying_) return;
  const uint32_t now = Now();
  if (applyNeverRun_ || now - lastApplyTick_ >= kApplyDebounceMs) {
    applyNeverRun_ = false;
    SetButtonsEnabled(false);
    Apply();
    SetButtonsEnabled(true);
  }
  // Taken after the apply, so a click queued while it ran does not start it again.
  lastApplyTick_ = Now();
}

void CQM27TUserToolsDlg::SetButtonsEnabled(bool enabled) {
  for (MainButton id : {kBtnOk, kBtnCancel, kBtnApply, kBtnDefault})
    if (CBitmapBtn* button = Button(id)) button->setEnabled(enabled);
}

QRect CQM27TUserToolsDlg::ProgressScreenRect() {
  skin::SkinRect r;
  ini_.ReadRect(kProgressDialogSection, "InMainWindowsRect", r);
  return QRect(mapToGlobal(QPoint(r.x, r.y)), QSize(r.width, r.height));
}

const MacroStore& CQM27TUserToolsDlg::MacrosForApply() {
  if (CHostedPage* page = FindPage(PageRole::kKeyDefine))
    if (const MacroStore* macros = page->WorkingMacros()) return *macros;
  // Without a page that keeps the store, the macro file is what the mouse gets.
  fallbackMacros_ = std::make_unique<MacroStore>();
  LoadMacroStore(*fallbackMacros_);
  return *fallbackMacros_;
}

void CQM27TUserToolsDlg::Apply() {
  if (!comm_->IsOpen()) return;
  applying_ = true;
  InputBlocker blocker(this);
  CHostedPage* keyDefine = FindPage(PageRole::kKeyDefine);
  if (keyDefine) keyDefine->StopHoverTimer();

  auto progress = std::make_unique<CProgressDlg>(ini_, this);
  const bool progressShown = ini_.Exists() && progress->Start(ProgressScreenRect());
  if (!ini_.Exists()) ShowMessage(QString::fromUtf8(kSkinFileErrorMessage));

  // Built into copies: a profile that does not fit leaves the image and state as they were.
  DeviceImage builtImage = *image_;
  DeviceState builtState = state_;
  const BuildResult built =
      BuildImage(profiles_.working, MacrosForApply(), profiles_.currentProfile, builtImage, builtState);
  if (built.ok) {
    *image_ = builtImage;
    state_ = builtState;
  }
  if (!built.ok) {
    progress->Finish();
    char text[128];
    std::snprintf(text, sizeof text, kNoSpaceMessageFormat, built.failedProfile);
    ShowMessage(QString::fromUtf8(text));
  } else {
    const DeviceStage stage = RunOffGuiThread([this] {
      if (!WriteImage(*comm_, *image_)) return DeviceStage::kImageFailed;
      if (!WriteState(*comm_, state_)) return DeviceStage::kStateFailed;
      return DeviceStage::kDone;
    });
    if (stage == DeviceStage::kImageFailed) {
      ShowMessage(QString::fromUtf8(kImageWriteFailedMessage));
    } else if (stage == DeviceStage::kStateFailed) {
      ShowMessage(QString::fromUtf8(kStateWriteFailedMessage));
    } else if (!ApplyPointerSettings(profiles_.current(), *pointerSystem_)) {
      ShowMessage(QString::fromUtf8(kPointerSettingsFailedMessage));
    } else {
      std::string saveError;
      const SlotFilesResult saved =
          SaveSlotFiles(profiles_.working, [&](const std::string& text) { saveError = text; });
      for (const WriteResult& write : saved.writes)
        if (!write.ok && saveError.empty()) saveError = write.error;
      // The mouse holds the profiles whether or not their files could be written.
      profiles_.applied = profiles_.working;
      if (keyDefine) keyDefine->TakeMacroSnapshot();
      if (!saved.ok()) ShowMessage(QString::fromStdString(saveError));
    }
  }
  progress->Finish();
  if (progressShown) progress->WaitClosed();
  lastProgress_ = std::move(progress);
  applying_ = false;

  BringToFront();
  if (keyDefine) keyDefine->StartHoverTimer();
  // What the mouse and the tray said meanwhile.
  for (const auto& [message, wParam, lParam] : std::exchange(deferred_, {}))
    PostMessage(static_cast<uint32_t>(message), wParam, static_cast<LParam>(lParam));
}

}  // namespace qm27
