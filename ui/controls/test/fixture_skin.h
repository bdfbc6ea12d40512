// Shared pieces of the control tests: the application object, a window
// that records the messages it receives, and the fixture skin.
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <vector>

#include "qm27/skin/ini_file.h"
#include "qm27/qtwin/qtwin.h"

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
class FixtureSkin {
 public:
  FixtureSkin();
  skin::CINIFile Ini() const;
  QString Path(const QString& relative) const;

 private:
  QTemporaryDir dir_;
};

}  // namespace qm27::test
