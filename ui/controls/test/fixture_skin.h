// Shared pieces of the control tests: the application object, a window
// that records the messages it receives, and the fixture skin.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qm27/fs/testsupport.h"
#include "qm27/skin/ini_file.h"
#include "qm27/qtwin/qtwin.h"

namespace qm27 {
class CBitmapBtn;
class CPageDialog;
}  // namespace qm27

namespace qm27::test {

QApplication& App();

struct Message {
  uint32_t message;
  WParam wParam;
  LParam lParam;
};

// A plain parent window that keeps every message it gets.
class RecordingWindow : public win::Window<QWidget> {
 public:
  using Window::Window;
  std::vector<Message> messages;
  std::vector<Message> Take(uint32_t message);

 protected:
  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override {
    messages.push_back({message, wParam, lParam});
    return 0;
  }
};

// Size of the fixture's full-window pictures.
inline constexpr int kMainWidth = 320;
inline constexpr int kMainHeight = 200;

// The blue value that marks each state picture.
enum StateBlue : int { kNormalBlue = 0x10, kOverBlue = 0x80, kDownBlue = 0xF0, kDisabledBlue = 0x50 };

// A full-window picture whose pixel (x, y) is (x & 255, y & 255, blue).
QImage CodedPicture(int blue, int width = kMainWidth, int height = kMainHeight);
inline QRgb CodedPixel(int x, int y, int blue) { return qRgb(x & 255, y & 255, blue); }

// A copy of test/data/ in a temporary folder with its pictures drawn.
// Tests start with ASSERT_TRUE(skin.Made()), which names the step that
// failed, so a broken fixture never shows up as a missing control later.
class FixtureSkin {
 public:
  FixtureSkin();
  ::testing::AssertionResult Made() const;
  skin::CINIFile Ini() const;
  QString Path(const QString& relative) const;

 private:
  void Check(bool done, const std::string& step);

  qm27::testing::TempFolder dir_;
  std::string problem_;
};

// Runs a dialog modally with `action` called once it is up. A dialog still
// open after `guard` is closed with kGuardResult and fails the test, so a
// dialog that never closes cannot hang the run.
inline constexpr int kGuardResult = -1;
int RunModal(CPageDialog& dialog, std::function<void()> action,
             std::chrono::milliseconds guard = std::chrono::seconds(20));

// Clicks a button that must be there: a missing one (a skin that did not
// load) fails the test and closes the dialog instead of crashing the run.
void ClickButton(CPageDialog& dialog, CBitmapBtn* button, const char* name);
// Whether the dialog's OK and Cancel buttons are there; when not, the test
// fails and the dialog closes.
bool ButtonsUp(CPageDialog& dialog);

}  // namespace qm27::test
