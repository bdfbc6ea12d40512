/*
 * Exercises the window layer inside one QApplication that is made on first use and lives for the
 * whole process. Tests run the event loop by hand through processEvents or QTest waits, then check
 * what RecordingWindow and MouseLog captured. This shows which messages, timer ticks and mouse
 * events were delivered, and when.
 */
#include "qm27/qtwin/qtwin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

namespace qm27::win {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "qm27_qtwin_test";
  static char* argv[] = {name, nullptr};
  // The application is never deleted, and argc and argv are static because QApplication keeps
  // referring to them after construction.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

struct Received {
  uint32_t message;
  WParam wParam;
  LParam lParam;
  // Whether the handler ran on the application's thread; this matters for messages posted from
  // other threads.
  bool onGuiThread;
};

// A window that records every message it handles.
class RecordingWindow : public Window<QWidget> {
 public:
  using Window<QWidget>::Window;
  std::vector<Received> received;
  // OnMessage returns this value, so a test can check that SendMessage passes the handler's result
  // back.
  MessageResult result = 0;

 protected:
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override {
    received.push_back({message, wParam, lParam, QThread::currentThread() == qApp->thread()});
    return result;
  }
};

// Records the mouse events a window receives.
class MouseLog : public QWidget {
 public:
  using QWidget::QWidget;
  struct Event {
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    QPoint pos, globalPos;
  };
  std::vector<Event> events;

 protected:
  void mousePressEvent(QMouseEvent* e) override { Record(e); }
  void mouseMoveEvent(QMouseEvent* e) override { Record(e); }

 private:
  void Record(QMouseEvent* e) {
    events.push_back(
        {e->type(), e->button(), e->modifiers(), e->position().toPoint(), e->globalPosition().toPoint()});
  }
};

class QtWinTest : public ::testing::Test {
 protected:
  // Every test calls App first so that the application exists before any widget is built.
  void SetUp() override { App(); }
};

TEST_F(QtWinTest, MessagesPostedFromOtherThreadsArriveInOrderOnTheGuiThread) {
  RecordingWindow window;
  constexpr int kThreads = 3;
  constexpr int kPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&window, t] {
      for (int i = 0; i < kPerThread; ++i)
        ASSERT_TRUE(window.PostMessage(kMsgSliderPosition, static_cast<WParam>(t), static_cast<LParam>(i)));
    });
  for (auto& th : threads) th.join();
  // Nothing has been handled yet, because the GUI thread has not run its event loop since the
  // posts.
  EXPECT_TRUE(window.received.empty()) << "posted messages wait for the event loop";
  QCoreApplication::processEvents();

  ASSERT_EQ(window.received.size(), size_t{kThreads * kPerThread});
  std::vector<LParam> next(kThreads, 0);
  for (const auto& r : window.received) {
    EXPECT_EQ(r.message, kMsgSliderPosition);
    EXPECT_TRUE(r.onGuiThread);
    ASSERT_LT(r.wParam, WParam{kThreads});
    // next[t] is the lParam expected next from thread t: after 0, 1 and 2 from thread 1, only 3
    // may follow from it.
    EXPECT_EQ(r.lParam, next[r.wParam]++) << "thread " << r.wParam << " out of order";
  }
}

TEST_F(QtWinTest, SentMessageIsHandledAtOnceAndReturnsTheResult) {
  RecordingWindow window;
  window.result = 1;
  // A registered number takes the same path as the fixed ones.
  const uint32_t keyStatus = RegisterMessage("KEYSTATUS_MSG");
  ASSERT_NE(keyStatus, 0u);
  EXPECT_EQ(window.SendMessage(keyStatus, 0x100, 7), 1);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0].message, keyStatus);
  EXPECT_EQ(window.received[0].wParam, WParam{0x100});
  EXPECT_EQ(window.received[0].lParam, 7);
  // A null target gives 0 for a send and false for a post.
  EXPECT_EQ(SendMessage(nullptr, keyStatus, 0, 0), 0);
  EXPECT_FALSE(PostMessage(nullptr, keyStatus, 0, 0));
}

TEST_F(QtWinTest, CommandParametersCarryIdentifierAndCode) {
  constexpr WParam w = MakeCommandWParam(0x1234, 0x0005);
  EXPECT_EQ(w, WParam{0x00051234});
  EXPECT_EQ(CommandId(w), 0x1234);
  EXPECT_EQ(CommandCode(w), 0x0005);
}

TEST_F(QtWinTest, TimersTickWithTheirIdentifierUntilKilled) {
  RecordingWindow window;
  auto ticks = [&window](unsigned id) {
    int n = 0;
    for (const auto& r : window.received) n += r.message == kWmTimer && r.wParam == id;
    return n;
  };
  window.SetTimer(kTimerHover, 5);
  window.SetTimer(kTimerHover, 5);  // restarting replaces the timer
  window.SetTimer(kTimerMainWindow, 5);
  // Timers of 5 ms should tick at least three times each well within the 5 s limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks(kTimerHover) >= 3 && ticks(kTimerMainWindow) >= 3; }, 5000));
  for (const auto& r : window.received) EXPECT_EQ(r.message, kWmTimer);

  EXPECT_TRUE(window.KillTimer(kTimerHover));
  // The first kill removed the identifier, so a second kill finds nothing.
  EXPECT_FALSE(window.KillTimer(kTimerHover));
  EXPECT_FALSE(window.TimerRunning(kTimerHover));
  EXPECT_TRUE(window.TimerRunning(kTimerMainWindow));
  // A second timer left behind by the restart would keep ticking as 63.
  window.received.clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks(kTimerMainWindow) >= 3; }, 5000));
  EXPECT_EQ(ticks(kTimerHover), 0);

  window.KillTimer(kTimerMainWindow);
  window.received.clear();
  QTest::qWait(30);
  // With both timers killed, 30 ms of event loop must bring no ticks.
  EXPECT_TRUE(window.received.empty());
}

TEST_F(QtWinTest, CaptureMovesBetweenWindowsAndOnlyItsOwnerReleasesIt) {
  RecordingWindow first, second;
  SetCapture(&first);
  EXPECT_EQ(GetCapture(), &first);
  SetCapture(&second);
  EXPECT_EQ(GetCapture(), &second);
  ASSERT_EQ(first.received.size(), 1u);
  EXPECT_EQ(first.received[0].message, kWmCaptureChanged);
  // The loser is told the handle of the window that took the capture.
  EXPECT_EQ(first.received[0].lParam, HandleOf(&second));

  ReleaseCapture(&first);  // no longer the owner: nothing happens
  EXPECT_EQ(GetCapture(), &second);
  // A release by a non-owner sends nothing to the owner either.
  EXPECT_TRUE(second.received.empty());

  ReleaseCapture(&second);
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(second.received.size(), 1u);
  EXPECT_EQ(second.received[0].message, kWmCaptureChanged);
  EXPECT_EQ(second.received[0].lParam, 0);
}

TEST_F(QtWinTest, CaptureEndsWithItsWindow) {
  auto* window = new RecordingWindow;
  SetCapture(window);
  delete window;
  // The QPointer holding the capture nulls itself when the window is destroyed.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(QtWinTest, PressAndMovePassedToTheParentAtTheSameSpot) {
  MouseLog parent;
  parent.resize(200, 100);
  parent.setMouseTracking(true);  // moves without a button reach tracking windows only
  QWidget child(&parent);
  // With the child at (30,40), child point (5,6) must reach the parent as (35,46) and (7,8) as
  // (37,48).
  child.setGeometry(30, 40, 50, 20);

  PostLeftPressToParent(&child, QPoint(5, 6), Qt::LeftButton, Qt::ControlModifier);
  PostMouseMoveToParent(&child, QPoint(7, 8), Qt::NoButton, Qt::NoModifier);
  EXPECT_TRUE(parent.events.empty()) << "both are posted, not sent";
  QCoreApplication::processEvents();

  ASSERT_EQ(parent.events.size(), 2u);
  EXPECT_EQ(parent.events[0].type, QEvent::MouseButtonPress);
  EXPECT_EQ(parent.events[0].button, Qt::LeftButton);
  EXPECT_EQ(parent.events[0].modifiers, Qt::ControlModifier);
  // The press keeps its Control modifier along with the shifted position.
  EXPECT_EQ(parent.events[0].pos, QPoint(35, 46));
  EXPECT_EQ(parent.events[1].type, QEvent::MouseMove);
  EXPECT_EQ(parent.events[1].pos, QPoint(37, 48));
  EXPECT_EQ(parent.events[1].globalPos, child.mapToGlobal(QPoint(7, 8)));
}

TEST_F(QtWinTest, WindowFollowsThePointerWhileTheLeftButtonIsHeld) {
  QWidget window;
  window.setWindowFlags(Qt::FramelessWindowHint);
  window.setGeometry(100, 100, 120, 80);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint startPos = window.pos();

  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
  // The press at (10,10) and a later move to (40,30) differ by (30,20), so the window must shift
  // by exactly that much.
  BeginWindowMove(&window, window.mapToGlobal(QPoint(10, 10)));
  QTest::mouseMove(&window, QPoint(40, 30));
  EXPECT_EQ(window.pos(), startPos + QPoint(30, 20));
  // Releasing the left button ends the drag, so the next move must leave the window where it is.
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(10, 10));
  const QPoint endPos = window.pos();
  QTest::mouseMove(&window, QPoint(60, 60));  // button up: the window stays
  EXPECT_EQ(window.pos(), endPos);
}

TEST_F(QtWinTest, MessageBoxHasAnEmptyCaption) {
  QString title = "unset", text;
  // MessageBox blocks in exec, so a zero-delay timer runs inside the box's own event loop. It
  // reads the caption and text, then accepts the box so that exec returns.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  // Non-ASCII text must pass through unchanged.
  MessageBox(nullptr, QString::fromUtf8(" 设置鼠标属性失败！"));
  EXPECT_EQ(title, QString());
  EXPECT_EQ(text, QString::fromUtf8(" 设置鼠标属性失败！"));
}

TEST_F(QtWinTest, WindowShapeIsAppliedAndCleared) {
  QWidget window;
  window.resize(10, 10);
  QRegion shape(0, 0, 10, 10);
  // Cutting a one-pixel hole at (3,3) lets the test tell an applied mask from the plain rectangle.
  shape -= QRegion(3, 3, 1, 1);
  ApplyWindowShape(&window, shape);
  EXPECT_FALSE(window.mask().contains(QPoint(3, 3)));
  EXPECT_TRUE(window.mask().contains(QPoint(4, 3)));
  ApplyWindowShape(&window, QRegion());
  // An empty region clears the mask, so mask() reports empty again.
  EXPECT_TRUE(window.mask().isEmpty());
}

}  // namespace
}  // namespace qm27::win

// The desktop's font library keeps caches for the life of the process;
// LeakSanitizer reports them at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
