/*
 * Implements the window layer. Messages travel as MessageEvent objects, queued by postEvent or
 * dispatched at once by sendEvent, and Window<Base>::event turns them, along with ticks of timers
 * kept in a TimerTable, into OnMessage calls. Mouse capture is one process-wide guarded pointer
 * that SetCapture and ReleaseCapture hand over, telling the old owner with a sent
 * kWmCaptureChanged. Forwarded mouse input is re-posted to the parent in its coordinates. A window
 * move falls back to a WindowFollower filter on the whole application when the window system
 * cannot move the window.
 */
#include "qm27/qtwin/qtwin.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWindow>

namespace qm27::win {

QEvent::Type MessageEvent::EventType() {
  // The function-local static registers the type once, on first use, so every MessageEvent carries
  // the one type that Window::event compares against.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool PostMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam) {
  if (!target) return false;
  // postEvent takes ownership of the heap event, and Qt deletes it after delivery.
  QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam));
  return true;
}

MessageResult SendMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam) {
  if (!target) return 0;
  // The event lives on the stack because sendEvent returns only after the handler has stored its
  // result; a target that is not a Window leaves it at 0.
  MessageEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(target, &event);
  return event.Result();
}

void TimerTable::Set(QObject* owner, unsigned id, int periodMs) {
  // Killing first makes a restart replace the old Qt timer rather than leave it ticking under the
  // same identifier. startTimer returns 0 on failure, and then the identifier stays absent.
  Kill(owner, id);
  if (int qtId = owner->startTimer(periodMs)) byId_[id] = qtId;
}

bool TimerTable::Kill(QObject* owner, unsigned id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return false;
  owner->killTimer(it->second);
  byId_.erase(it);
  return true;
}

unsigned TimerTable::IdFor(int qtTimerId) const {
  for (const auto& [id, qtId] : byId_)
    if (qtId == qtTimerId) return id;
  // 0 sends the tick on to the base class, so a timer set with identifier 0 never arrives as
  // kWmTimer.
  return 0;
}

namespace {

QPointer<QWidget>& CaptureOwner() {
  // QPointer turns null when its widget is destroyed, which is how capture ends with its window.
  static QPointer<QWidget> owner;
  return owner;
}

void PostMouseToParent(QEvent::Type type, QWidget* from, QPoint pos, Qt::MouseButton button,
                       Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  QWidget* parent = from ? from->parentWidget() : nullptr;
  if (!parent) return;
  // Going through global coordinates handles any nesting: a child at (30,40) in its parent maps
  // (5,6) to (35,46).
  const QPoint global = from->mapToGlobal(pos);
  const QPoint local = parent->mapFromGlobal(global);
  QCoreApplication::postEvent(parent, new QMouseEvent(type, local, global, button, buttons, modifiers));
}

// Moves a top-level window with the pointer where the window system cannot.
class WindowFollower : public QObject {
 public:
  WindowFollower(QWidget* window, QPoint offset) : window_(window), offset_(offset) {
    // A filter on the application sees mouse events of every object, so the drag continues when
    // the pointer leaves the window.
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        // A move with the left button already up also ends the drag, covering a release this
        // filter did not see.
        if (!(me->buttons() & Qt::LeftButton)) {
          Finish();
        } else if (window_) {
          // offset is the press point minus the window's position, so the grabbed spot stays under
          // the pointer: a press at (110,110) on a window at (100,100) gives (10,10), and the
          // pointer at (140,130) moves the window to (130,120).
          window_->move(me->globalPosition().toPoint() - offset_);
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) Finish();
        break;
      default: break;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  void Finish() {
    qApp->removeEventFilter(this);
    // deleteLater, not delete, because Finish runs inside this object's own eventFilter.
    deleteLater();
  }

  QPointer<QWidget> window_;
  QPoint offset_;
};

}  // namespace

void SetCapture(QWidget* window) {
  QPointer<QWidget>& owner = CaptureOwner();
  if (owner == window) return;
  QPointer<QWidget> previous = owner;
  owner = window;
  // The old owner is sent the new owner's handle only after owner changed, so if its handler calls
  // ReleaseCapture it no longer matches and nothing happens.
  if (previous) SendMessage(previous, kWmCaptureChanged, 0, HandleOf(window));
}

void ReleaseCapture(QWidget* window) {
  QPointer<QWidget>& owner = CaptureOwner();
  if (!owner || owner != window) return;
  QPointer<QWidget> previous = owner;
  owner = nullptr;
  // lParam 0 tells the old owner that nobody holds the capture now.
  SendMessage(previous, kWmCaptureChanged, 0, 0);
}

QWidget* GetCapture() { return CaptureOwner(); }

void PostLeftPressToParent(QWidget* from, QPoint pos, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers) {
  // The left button is added to the held buttons, as a real press event reports it.
  PostMouseToParent(QEvent::MouseButtonPress, from, pos, Qt::LeftButton, buttons | Qt::LeftButton, modifiers);
}

void PostMouseMoveToParent(QWidget* from, QPoint pos, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers) {
  PostMouseToParent(QEvent::MouseMove, from, pos, Qt::NoButton, buttons, modifiers);
}

void BeginWindowMove(QWidget* window, QPoint globalPress) {
  if (!window) return;
  QWidget* top = window->window();
  if (QWindow* handle = top->windowHandle(); handle && handle->startSystemMove()) return;
  // startSystemMove returns false where the platform cannot move the window; the follower then
  // deletes itself when the drag ends.
  new WindowFollower(top, globalPress - top->pos());
}

void MessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(parent);
  box.setWindowTitle(QString());
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void ApplyWindowShape(QWidget* window, const QRegion& shape) {
  if (!window) return;
  if (shape.isEmpty())
    window->clearMask();
  else
    window->setMask(shape);
  window->update();
}

}  // namespace qm27::win
