// The window layer under every window of the program.
//
// Windows talk to each other with numbered messages carrying two
// parameters (see qm27/message.h). Here they are Qt widgets: a posted
// message is a custom event queued with QCoreApplication::postEvent, so it
// may come from any thread and arrives in order on the GUI thread; a sent
// message is delivered at once. Window<Base> gives any widget class a
// handler (OnMessage), timers by identifier, and the MessageTarget
// interface. The free functions cover what windows do to one another:
// capture the mouse, pass a press or a move on to the parent, move a
// frameless window with the mouse, show a message box.
#pragma once

#include <QEvent>
#include <QTimerEvent>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>

#include "qm27/msg/message.h"

namespace qm27::win {

// Message numbers of the window system that our windows use.
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmCaptureChanged = 0x0215;  // wParam unused, lParam = new owner
inline constexpr uint16_t kBnClicked = 0;              // command notification of a click

// Results of a modal run.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Timers the program runs.
inline constexpr unsigned kTimerMainWindow = 33;  // per-program switching, held buttons
inline constexpr unsigned kTimerHover = 63;       // key define page hover highlight

// A command notification's first parameter: control identifier in the low
// word, notification code in the high word.
constexpr WParam MakeCommandWParam(uint16_t id, uint16_t code) {
  return static_cast<WParam>(id) | (static_cast<WParam>(code) << 16);
}
constexpr uint16_t CommandId(WParam w) { return static_cast<uint16_t>(w & 0xFFFF); }
constexpr uint16_t CommandCode(WParam w) { return static_cast<uint16_t>((w >> 16) & 0xFFFF); }

// A window's handle as it travels in a message parameter. Receivers only
// compare it with the handles of windows they know.
inline LParam HandleOf(const QObject* window) { return reinterpret_cast<LParam>(window); }

// The event that carries a message.
class MessageEvent : public QEvent {
 public:
  MessageEvent(uint32_t message, WParam wParam, LParam lParam)
      : QEvent(EventType()), message_(message), wParam_(wParam), lParam_(lParam) {}
  static QEvent::Type EventType();

  uint32_t Message() const { return message_; }
  WParam WParamValue() const { return wParam_; }
  LParam LParamValue() const { return lParam_; }
  MessageResult Result() const { return result_; }
  void SetResult(MessageResult r) { result_ = r; }

 private:
  uint32_t message_;
  WParam wParam_;
  LParam lParam_;
  MessageResult result_ = 0;
};

// Queues a message for a window; any thread. False for a null target. The
// caller keeps the target alive while it may still post to it; events
// queued for a window that is then destroyed are dropped.
bool PostMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam);

// Delivers a message at once (GUI thread) and returns the handler's result;
// 0 for a null target or one without a handler.
MessageResult SendMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam);

// Our identifiers mapped to Qt's timer ids for one window.
class TimerTable {
 public:
  void Set(QObject* owner, unsigned id, int periodMs);
  bool Kill(QObject* owner, unsigned id);
  bool Running(unsigned id) const { return byId_.count(id) != 0; }
  // Our identifier for a Qt timer id, or 0 when the timer is not one of ours.
  unsigned IdFor(int qtTimerId) const;

 private:
  std::map<unsigned, int> byId_;
};

// Gives a widget class the message handler and timers of a window.
template <class Base>
class Window : public Base, public MessageTarget {
 public:
  using Base::Base;

  bool PostMessage(uint32_t message, WParam wParam, LParam lParam) override {
    return win::PostMessage(this, message, wParam, lParam);
  }
  MessageResult SendMessage(uint32_t message, WParam wParam, LParam lParam) override {
    return win::SendMessage(this, message, wParam, lParam);
  }

  // Starts (or restarts) timer `id`; each tick arrives as kWmTimer with the
  // identifier in wParam.
  void SetTimer(unsigned id, int periodMs) { timers_.Set(this, id, periodMs); }
  bool KillTimer(unsigned id) { return timers_.Kill(this, id); }
  bool TimerRunning(unsigned id) const { return timers_.Running(id); }

 protected:
  // The window's handler. Returns the message's result.
  virtual MessageResult OnMessage(uint32_t /*message*/, WParam /*wParam*/, LParam /*lParam*/) { return 0; }

  bool event(QEvent* e) override {
    if (e->type() == MessageEvent::EventType()) {
      auto* m = static_cast<MessageEvent*>(e);
      m->SetResult(OnMessage(m->Message(), m->WParamValue(), m->LParamValue()));
      return true;
    }
    if (e->type() == QEvent::Timer) {
      if (unsigned id = timers_.IdFor(static_cast<QTimerEvent*>(e)->timerId())) {
        OnMessage(kWmTimer, id, 0);
        return true;
      }
    }
    return Base::event(e);
  }

 private:
  TimerTable timers_;
};

// Mouse capture: one window at a time owns the mouse. A window that loses
// the capture is sent kWmCaptureChanged. ReleaseCapture only acts for the
// window that holds the capture, so a window told that it lost the capture
// cannot take it away from its successor. No pointer grab is taken: while a
// button is held Qt already delivers every move and the release to the
// pressed window, and leave events tell a hovered window that the pointer
// went elsewhere; a desktop-wide grab would only risk locking the pointer.
void SetCapture(QWidget* window);
void ReleaseCapture(QWidget* window);
QWidget* GetCapture();

// Passes a left press, or a mouse move, that `from` received at its own
// position `pos` on to its parent as a posted mouse event at the same spot
// in the parent's coordinates, with the same buttons and modifiers.
void PostLeftPressToParent(QWidget* from, QPoint pos, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers);
void PostMouseMoveToParent(QWidget* from, QPoint pos, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers);

// Starts moving `window`'s top-level window with the mouse, as a drag on a
// caption would: the window system moves it when it can, otherwise the
// window follows the pointer until the left button is released.
// `globalPress` is where the button went down.
void BeginWindowMove(QWidget* window, QPoint globalPress);

// A modal message box with an empty caption and an OK button.
void MessageBox(QWidget* parent, const QString& text);

// Sets the window's shape; an empty region restores the rectangle.
void ApplyWindowShape(QWidget* window, const QRegion& shape);

}  // namespace qm27::win
