// The layout of the default skin: every window, every control rectangle and
// every text the pictures carry, in one table. The painter draws the
// pictures from it and the writer turns it into Setup.ini, so the file and
// the pictures cannot disagree.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace qm27::skingen {

inline constexpr int kMainWidth = 960;
inline constexpr int kMainHeight = 620;

// Where a window's rectangles live and how big its pictures are.
enum class Frame {
  Main,    // the main window: pictures at its size, rectangles in its client area
  Page,    // a page: full-window pictures, rectangles in main-window coordinates
  Dialog,  // a dialog: pictures at its own size, rectangles in its own client area
  Values,  // a section of plain values, no window
};

// How a control is drawn. The look decides what each state picture shows.
enum class Look {
  Button,     // push button or one segment of a choice; checked/pressed = accent fill
  Accent,     // the call to action (Apply, OK): accent fill at rest
  Danger,     // a destructive command: danger outline, danger fill when pressed
  Tab,        // a rail tab: icon and label, accent bar when checked
  Radio,      // a round selector
  Led,        // a slim indicator bar that lights up when chosen
  Swatch,     // a light colour: the colour itself, ringed when chosen
  Cycle,      // the colour-cycle choice: a rainbow swatch
  Switch,     // an on/off switch with its label
  KeyRow,     // a key define button: the program draws the caption over it
  MouseKey,   // one button of the mouse picture
  Label,      // a display-only button that shows a fixed text
  Marker,     // a stepped slider: empty steps at rest, filled steps pressed
  SliderBar,  // the track of a slider; the thumb is a picture of its own
  Progress,   // a progress bar: empty track at rest, filled track pressed
  Edit,       // a text field the program places over a drawn frame
  List,       // a list the program places over a drawn frame
  OwnImages,  // a button with picture files of its own (record start and stop)
};

// The four pictures a window cuts its controls from.
enum class State { Normal, Over, Down, Disabled };

// Text styles of the pictures.
enum class TextStyle { Title, Heading, Body, Secondary, Small, Brand, DangerTitle };

struct Control {
  std::string key;  // the skin key of the rectangle, index already filled in
  QRect rect;       // pages: main-window coordinates; dialogs: their own
  Look look = Look::Button;
  QString text;   // label drawn into the pictures (empty for KeyRow)
  QColor colour;  // Swatch: the light colour
  int steps = 0;  // Marker: number of positions
  QString icon;   // Tab: icon name
  // Controls that the program shows one at a time at the same place
  // (record start and stop) name each other here; they may overlap.
  std::string sharesPlaceWith;
  // Record start/stop: the keys of its own three pictures.
  std::string ownNormalKey, ownOverKey, ownDownKey;
};

struct Text {
  QRect rect;
  QString text;
  TextStyle style = TextStyle::Body;
  int align = 0x0001 | 0x0080;  // Qt::AlignLeft | Qt::AlignVCenter
};

// One picture the skin ships and the key that names it.
enum class PictureKind {
  Background,  // the main window's background
  Normal,
  Over,
  Down,
  Disabled,
  Mask,    // BMP window shape
  ThumbX,  // slider thumbs
  ThumbY,
  IconKeyDown,  // macro sequence icons, 16 x 16, black is transparent
  IconKeyUp,
  IconDelay,
  OwnNormal,  // a button's own pictures: normal, over, down
  OwnOver,
  OwnDown,
};

struct PictureKey {
  std::string key;   // skin key ("NormalImage", ...)
  std::string file;  // value as written into Setup.ini, '\' separated
  PictureKind kind;
  std::string control;  // OwnNormal/OwnOver/OwnDown: the control's key
};

struct Window {
  std::string section;
  Frame frame = Frame::Page;
  QRect rect;  // "WindowsRect"; the main window's is its client area
  std::vector<Control> controls;
  std::vector<Text> texts;
  std::vector<PictureKey> pictures;
  // Further keys written as they are ("InMainWindowsRect", "Visable", ...).
  std::vector<std::pair<std::string, std::string>> values;
  bool rounded = false;  // dialogs: rounded corners and a mask picture
  // Drawing that belongs to the window's background in every picture
  // (the mouse body, field frames, slider tracks ...).
  std::function<void(QPainter&)> decorate;
};

// The whole default skin: the main window, the pages, the progress dialog
// and the dialogs, in the order Setup.ini lists them.
const std::vector<Window>& DefaultSkin();

// The window with this section name, or nullptr.
const Window* FindWindow(const std::string& section);

// Palette of the default skin.
namespace palette {
inline const QColor kWindow{0x14, 0x16, 0x1B};
inline const QColor kPanel{0x1C, 0x1F, 0x26};
inline const QColor kFace{0x26, 0x2A, 0x33};
inline const QColor kFaceHover{0x30, 0x35, 0x40};
inline const QColor kBorder{0x32, 0x37, 0x43};
inline const QColor kBorderStrong{0x4A, 0x51, 0x60};
inline const QColor kText{0xE8, 0xEA, 0xF0};
inline const QColor kTextSecondary{0x90, 0x97, 0xA6};
inline const QColor kAccent{0xFF, 0x6A, 0x2B};
inline const QColor kAccentHover{0xFF, 0x85, 0x52};
inline const QColor kAccentPressed{0xB8, 0x46, 0x14};
inline const QColor kAccentDark{0x3A, 0x24, 0x1A};  // accent-tinted face for white captions
inline const QColor kDanger{0xE5, 0x48, 0x4D};
inline const QColor kOnAccent{0x14, 0x16, 0x1B};
inline const QColor kField{0x11, 0x13, 0x17};
}  // namespace palette

}  // namespace qm27::skingen
