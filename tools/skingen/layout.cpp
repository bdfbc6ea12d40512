// The default skin's layout table.
//
// Main window 960 x 620: top bar 0-56 (brand, four profile slots), left rail
// 0-200 (four tabs), bottom bar 556-620 (profile file actions, Default,
// Apply, OK, Cancel), content 200-960 x 56-556 for the pages. Grid of 8 px,
// 16 px page padding, controls at least 28 px high where the format allows.
#include "qm27/skingen/skin_layout.h"
#include "qm27/skingen/skin_paint.h"
#include "qm27/comm/qm27_usb_comm.h"

#include <QPainter>

#include <cstdio>
#include <string>

namespace qm27::skingen {
namespace {

using namespace palette;

constexpr int kTopBar = 56;
// kRail is both the rail's width and the left edge of the content area. kLabelX is then 200 + 16 =
// 216.
constexpr int kRail = 200;
constexpr int kBottomBar = 64;
constexpr int kContentTop = kTopBar;
constexpr int kContentBottom = kMainHeight - kBottomBar;  // 556
constexpr int kPad = 16;
// Pages: labels in a column at the left, controls from here on.
constexpr int kLabelX = kRail + kPad;   // 216
constexpr int kControlX = kRail + 168;  // 368

// Fills one index into a key name, so Key("KeyConfigFile%dRect", 3) gives "KeyConfigFile3Rect".
// snprintf cuts anything past 63 characters.
std::string Key(const char* format, int a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}

// The two-index form: Key("KeyDPILevel%d_%d", 2, 5) gives "KeyDPILevel2_5".
std::string Key(const char* format, int a, int b) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Writes the rectangle in the skin's x,y,width,height form. For example, the progress dialog's
// QRect(280, 246, 400, 128) becomes "280,246,400,128".
std::string RectValue(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
         std::to_string(r.height());
}

// Sets only key, rect, look and text. steps, colour, icon, sharesPlaceWith and the own-picture
// keys keep their defaults, so callers set them on the returned copy.
Control Make(std::string key, QRect rect, Look look, QString text = {}) {
  Control c;
  c.key = std::move(key);
  c.rect = rect;
  c.look = look;
  c.text = std::move(text);
  return c;
}

Text Label(QRect rect, QString text, TextStyle style = TextStyle::Body,
           int align = Qt::AlignLeft | Qt::AlignVCenter) {
  return Text{rect, std::move(text), style, align};
}

// Page and dialog picture names: "Skin\<stem>_normal.png" and so on.
std::string File(const std::string& stem, const char* what, const char* ext = "png") {
  // For example, File("keys", "normal") gives "Skin\keys_normal.png", and File(stem, "mask",
  // "bmp") gives the .bmp mask name. The backslash is the separator as written into Setup.ini.
  return "Skin\\" + stem + "_" + what + "." + ext;
}

// NormalImage is always added; Over and Down only when asked. The pictures keep the order Normal,
// Over, Down.
void AddStatePictures(Window& w, const std::string& stem, bool over, bool down) {
  w.pictures.push_back({"NormalImage", File(stem, "normal"), PictureKind::Normal, {}});
  if (over) w.pictures.push_back({"OverImage", File(stem, "over"), PictureKind::Over, {}});
  if (down) w.pictures.push_back({"DownImage", File(stem, "down"), PictureKind::Down, {}});
}

// A page: its base keys and its pictures. Pages keep their rectangular
// shape, so their mask key is present and empty.
Window Page(std::string section, QRect rect, const std::string& stem, bool over = true) {
  Window w;
  w.section = std::move(section);
  w.frame = Frame::Page;
  w.rect = rect;
  // Every page gets a DownImage, but only pages built with over set get an OverImage.
  // MousePictruePage and ApplyProgressDialog pass false.
  AddStatePictures(w, stem, over, true);
  w.values.push_back({"BackGroundMaskImage", ""});
  w.values.push_back({"Visable", "1"});
  return w;
}

// A dialog: its base keys, rounded corners cut by its mask, OK and Cancel.
Window Dialog(std::string section, QSize size, const std::string& stem, QString okText, QString cancelText,
              Look okLook = Look::Accent) {
  Window w;
  w.section = std::move(section);
  w.frame = Frame::Dialog;
  // Placed over the middle of the main window; the program centres the
  // modal dialogs on their owner anyway.
  w.rect = QRect(QPoint((kMainWidth - size.width()) / 2, (kMainHeight - size.height()) / 2), size);
  w.rounded = true;
  AddStatePictures(w, stem, true, true);
  // Unlike a page, whose mask is an empty value, a dialog's mask is a real picture the skin ships.
  w.pictures.push_back({"BackGroundMaskImage", File(stem, "mask", "bmp"), PictureKind::Mask, {}});
  w.values.push_back({"Visable", "1"});
  // Both buttons sit 24 px above the bottom and 24 px in from the right, with 8 px between them.
  // For 448x184: y = 128, Cancel at x 328 and OK at 328 - 8 - 96 = 224.
  const int y = size.height() - 24 - 32;
  const int cancelX = size.width() - 24 - 96;
  w.controls.push_back(Make("KeyOKRect", QRect(cancelX - 8 - 96, y, 96, 32), okLook, okText));
  w.controls.push_back(Make("KeyCancleRect", QRect(cancelX, y, 96, 32), Look::Button, cancelText));
  return w;
}

// Draws a frame around a field the program places at rect, so the field
// reads as one even when the program's own control has no border.
void FieldFrame(QPainter& p, const QRect& rect) {
  // save and restore keep the antialiasing hint, pen and brush from reaching whatever decorate
  // draws next.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kBorderStrong, 1));
  p.setBrush(kField);
  // The frame grows 3.5 px outwards, so it lies around the field rather than under it. The half
  // pixel puts the 1 px pen on pixel centres.
  p.drawRoundedRect(QRectF(rect).adjusted(-3.5, -3.5, 3.5, 3.5), 5, 5);
  p.restore();
}

// ---------------------------------------------------------------- main window

Window MainWindow() {
  // The main window's rect is its whole 960x620 client area, so its controls use the same
  // coordinates as the pages.
  Window w;
  w.section = "MainWindow";
  w.frame = Frame::Main;
  w.rect = QRect(0, 0, kMainWidth, kMainHeight);
  w.rounded = true;
  // Only the main window carries a background picture and a disabled picture; pages and dialogs
  // get only the state pictures that AddStatePictures adds.
  w.pictures = {
      {"BackGroundImage", "Skin\\main_background.png", PictureKind::Background, {}},
      {"BackGroundMaskImage", "Skin\\main_mask.bmp", PictureKind::Mask, {}},
      {"NormalImage", "Skin\\main_normal.png", PictureKind::Normal, {}},
      {"OverImage", "Skin\\main_over.png", PictureKind::Over, {}},
      {"DownImage", "Skin\\main_down.png", PictureKind::Down, {}},
      {"DisableImage", "Skin\\main_disabled.png", PictureKind::Disabled, {}},
  };

  // Tabs, stacked in the rail.
  struct TabSpec {
    const char* key;
    const char* text;
    const char* icon;
  };
  const TabSpec tabs[] = {
      {"KeyKeyDefineSettingRect", "Buttons", "buttons"},
      {"KeySensitivitySettingRect", "Sensitivity", "sensitivity"},
      {"KeyLightSettingRect", "Lighting", "lighting"},
      {"KeyAdvanceSettingRect", "Advanced", "advanced"},
  };
  for (int i = 0; i < 4; ++i) {
    // Tab i sits at y = 72 + 52i, that is 72, 124, 176 and 228. Each is 48 high, which leaves 4 px
    // between tabs, and spans x 8..192 inside the 200 px rail.
    Control c = Make(tabs[i].key, QRect(8, kTopBar + 16 + i * 52, kRail - 16, 48), Look::Tab, tabs[i].text);
    c.icon = tabs[i].icon;
    w.controls.push_back(c);
  }

  // Profile slots, right of the top bar.
  for (int i = 0; i < 4; ++i)
    w.controls.push_back(Make(Key("KeyConfigFile%dRect", i + 1),
                              QRect(kMainWidth - 16 - 4 * 88 - 3 * 8 + i * 96, 12, 88, 32), Look::Button,
                              QString("Profile %1").arg(i + 1)));

  // Bottom bar: profile file actions at the left, window actions at the right.
  const int by = kContentBottom + 16;
  // The bottom bar row is at y = 556 + 16 = 572. The profile slots above sit at x = 960 - 16 - 352
  // - 24 + 96i = 568 + 96i, and both the last slot and Cancel end at 944, 16 px from the right
  // edge.
  w.controls.push_back(Make("KeyCreateConfigFileRect", QRect(16, by, 80, 32), Look::Button, "New"));
  w.controls.push_back(Make("KeyModifyConfigFileRect", QRect(104, by, 80, 32), Look::Button, "Edit"));
  w.controls.push_back(Make("KeyLoadConfigFileRect", QRect(192, by, 80, 32), Look::Button, "Load…"));
  w.controls.push_back(Make("KeySaveConfigFileRect", QRect(280, by, 80, 32), Look::Button, "Save…"));
  // Default, Apply, OK and Cancel step by 104 px from x 536, so Cancel ends at 848 + 96 = 944.
  w.controls.push_back(Make("KeyDefaultRect", QRect(536, by, 96, 32), Look::Button, "Default"));
  w.controls.push_back(Make("KeyApplyRect", QRect(640, by, 96, 32), Look::Accent, "Apply"));
  w.controls.push_back(Make("KeyOKRect", QRect(744, by, 96, 32), Look::Accent, "OK"));
  w.controls.push_back(Make("KeyCancelRect", QRect(848, by, 96, 32), Look::Button, "Cancel"));

  w.texts.push_back(Label(QRect(52, 0, 120, kTopBar), "QM27T", TextStyle::Brand));
  w.texts.push_back(Label(QRect(140, 0, 200, kTopBar), "Gaming mouse", TextStyle::Secondary));
  // The hint is bottom-aligned in a box at y 500..544, so it rests just above the bottom bar
  // whatever its line count.
  w.texts.push_back(Label(QRect(16, kContentBottom - 56, kRail - 32, 44),
                          "Changes reach the mouse\nwhen you press Apply.", TextStyle::Small,
                          Qt::AlignLeft | Qt::AlignBottom));
  return w;
}

// ---------------------------------------------------------------- pages

const QRect kContent(kRail, kContentTop, kMainWidth - kRail, kContentBottom - kContentTop);
// The mouse picture page and the key define page split the content area side by side at x 530. The
// advanced and system pages stack at y 236, both pairs together filling 200..960 x 56..556. The
// checker's test for pages of one tab overlapping relies on the stacked pair.
const QRect kMouseArea(kRail, kContentTop, 330, kContentBottom - kContentTop);
const QRect kKeysArea(kRail + 330, kContentTop, kMainWidth - kRail - 330, kContentBottom - kContentTop);
const QRect kAdvanceArea(kRail, kContentTop, kMainWidth - kRail, 180);
const QRect kSystemArea(kRail, kContentTop + 180, kMainWidth - kRail, kContentBottom - kContentTop - 180);

// Reads w.rect, so it must run after Page or Dialog has set the rectangle. The title goes at
// rect.y + 12 and the subtitle at rect.y + 34, and an empty subtitle adds no text.
void AddTitle(Window& w, const QString& title, const QString& subtitle) {
  const QRect r = w.rect;
  w.texts.push_back(
      Label(QRect(r.x() + kPad, r.y() + 12, r.width() - 2 * kPad, 24), title, TextStyle::Title));
  if (!subtitle.isEmpty())
    w.texts.push_back(
        Label(QRect(r.x() + kPad, r.y() + 34, r.width() - 2 * kPad, 18), subtitle, TextStyle::Secondary));
}

// Entry k names row k of the key define page; the row numbers drawn beside it start at 1.
const char* const kButtonNames[9] = {
    "Left button", "Right button", "Wheel button", "Side front",  "Side rear",
    "DPI up",      "DPI down",     "Fire button",  "Mode button",
};

Window KeyDefinePage() {
  Window w = Page("KeyDefineSettingPage", kKeysArea, "keys");
  AddTitle(w, "Button functions", "Click a button to choose what it does");
  for (int k = 0; k < 9; ++k) {
    // Row k sits at y = 120 + 48k, so row 8 is at 504 and ends at 536, above the content bottom of
    // 556. The row's control starts at x 530 + 168 = 698 and ends at 944.
    const int y = kContentTop + 64 + k * 48;
    w.controls.push_back(
        Make(Key("KeyWindowRect_%d", k), QRect(kKeysArea.x() + 168, y, 246, 32), Look::KeyRow));
    w.texts.push_back(Label(QRect(kKeysArea.x() + kPad, y + 4, 24, 24), QString::number(k + 1),
                            TextStyle::Small, Qt::AlignCenter));
    w.texts.push_back(Label(QRect(kKeysArea.x() + kPad + 32, y, 120, 32), kButtonNames[k]));
  }
  // Repeats the row formula of the loop above, so the badges stay behind the number labels only
  // while the two formulas agree.
  w.decorate = [](QPainter& p) {
    // Number badges behind the row numbers.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kBorderStrong, 1));
    p.setBrush(kFace);
    for (int k = 0; k < 9; ++k) {
      const int y = kContentTop + 64 + k * 48;
      // A 23 px circle, offset by half a pixel, inside the 24 px box of the row number.
      p.drawEllipse(QRectF(kKeysArea.x() + kPad + 0.5, y + 4.5, 23, 23));
    }
    p.restore();
  };
  return w;
}

Window MousePicturePage() {
  Window w = Page("MousePictruePage", kMouseArea, "mouse", false);
  for (int k = 0; k < 9; ++k) {
    // Each button rectangle is the bounding box of the painted button shape, rounded outwards to
    // whole pixels and grown 2 px on every side. Changing MouseButtonShape therefore moves the
    // keys with it.
    const QRect shape = MouseButtonShape(k).boundingRect().toAlignedRect();
    w.controls.push_back(Make(Key("KeyImageRect_%d", k), shape.adjusted(-2, -2, 2, 2), Look::MouseKey,
                              QString::number(k + 1)));
  }
  w.texts.push_back(
      Label(QRect(kMouseArea.x() + kPad, kContentBottom - 40, kMouseArea.width() - 2 * kPad, 24),
            "Point at a row to find its button", TextStyle::Small, Qt::AlignCenter));
  // Draws a cable from the top centre of the body up to y 64, then the body itself. The mouse
  // drawing becomes part of every state picture of the page.
  w.decorate = [](QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Cable.
    const QRectF body = MouseBodyShape().boundingRect();
    QPainterPath cable;
    cable.moveTo(body.center().x(), body.top());
    cable.cubicTo(body.center().x(), body.top() - 20, body.center().x() + 30, body.top() - 20,
                  body.center().x() + 26, kContentTop + 8);
    p.setPen(QPen(kBorderStrong, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    // Body with a soft rim light.
    p.setPen(QPen(kBorderStrong, 1.5));
    p.setBrush(kFace);
    p.drawPath(MouseBodyShape());
    // Accent strip on the palm.
    const QPointF c(body.center().x(), body.top() + body.height() * 0.80);
    p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 22, c.y()), QPointF(c.x() + 22, c.y()));
    p.restore();
  };
  return w;
}

// Shared by the sensitivity grid's value labels and the lighting page's DPI buttons, in the same
// order.
const char* const kDpiValues[6] = {"600", "1200", "2000", "4000", "6000", "8200"};

Window SensitivityPage() {
  Window w = Page("SensitivitySettingPage", kContent, "sensitivity");
  // The picture keys are bound as given: SliderUpBKImage to ThumbY and SliderDownBKImage to
  // ThumbX.
  w.pictures.push_back({"SliderUpBKImage", "Skin\\slider_thumb_y.png", PictureKind::ThumbY, {}});
  w.pictures.push_back({"SliderDownBKImage", "Skin\\slider_thumb_x.png", PictureKind::ThumbX, {}});
  AddTitle(w, "Sensitivity",
           "Six DPI levels; the DPI buttons of the mouse step through them. The dot marks the level in use.");

  // The grid: per level a selector, its name, and six value choosers. Each
  // chooser is an 11 px bar; the program places a display-only twin 11 px
  // below it, which shows the value's label.
  for (int level = 1; level <= 6; ++level) {
    // Level rows run at y = 120 + 40(level - 1), from 120 to 320.
    const int y = kContentTop + 64 + (level - 1) * 40;
    w.controls.push_back(Make(Key("KeyDPIRect_%d", level), QRect(kLabelX, y, 28, 28), Look::Radio));
    w.controls.push_back(Make(Key("KeyDPIEditRect_%d", level), QRect(kLabelX + 32, y, 104, 28), Look::Label,
                              QString("Level %1").arg(level)));
    for (int value = 1; value <= 6; ++value) {
      // Chooser (level, value) sits at x = 368 + 80(value - 1), 3 px below the row top. For level
      // 1 and value 1 this gives 368,123,72,11. Its label fills the 11 px band below, where the
      // program's display twin goes.
      const QRect chooser(kControlX + (value - 1) * 80, y + 3, 72, 11);
      w.controls.push_back(Make(Key("KeyDPILevel%d_%d", level, value), chooser, Look::Led));
      w.texts.push_back(
          Label(chooser.translated(0, 11), kDpiValues[value - 1], TextStyle::Small, Qt::AlignCenter));
    }
  }

  // Pointer factors: two stepped sliders with their marks, and the lock.
  const int sliderWidth = 6 * 80 - 8;
  // The bars span 6 * 80 - 8 = 472 px, the same width as the six choosers (368..840), at y 380 and
  // 440.
  const QRect xBar(kControlX, kContentTop + 324, sliderWidth, 28);
  const QRect yBar(kControlX, kContentTop + 384, sliderWidth, 28);
  w.controls.push_back(Make("Sliderbar_CPI_X_Rect", xBar, Look::SliderBar));
  w.controls.push_back(Make("Sliderbar_CPI_Y_Rect", yBar, Look::SliderBar));
  w.texts.push_back(Label(QRect(kLabelX, xBar.y(), 140, 28), "X speed"));
  w.texts.push_back(Label(QRect(kLabelX, yBar.y(), 140, 28), "Y speed"));
  static const char* const marks[11] = {"0.1", "0.2", "0.4", "0.6", "0.8", "1.0",
                                        "1.2", "1.4", "1.6", "1.8", "2.0"};
  for (const QRect& bar : {xBar, yBar}) {
    for (int i = 0; i <= 10; ++i) {
      // The 11 marks are spread over the bar less 7 px at each end, with integer division. For i =
      // 5: 368 + 7 + 458 * 5 / 10 = 604.
      const int cx = bar.x() + 7 + (bar.width() - 14) * i / 10;
      w.texts.push_back(
          Label(QRect(cx - 20, bar.bottom() + 2, 40, 16), marks[i], TextStyle::Small, Qt::AlignCenter));
    }
  }
  // The switch sits at x 864..944 and y 408..440, in the gap between the bottom of the X bar and
  // the top of the Y bar.
  w.controls.push_back(Make("Key_X_Y_SYN_Rect", QRect(kControlX + 6 * 80 + 16, kContentTop + 352, 80, 32),
                            Look::Switch, "X = Y"));
  w.texts.push_back(Label(QRect(kLabelX, kContentBottom - 44, 600, 28),
                          "1.0 moves the pointer as the sensor reports; lower is finer, higher is faster.",
                          TextStyle::Small));
  return w;
}

Window LightPage() {
  Window w = Page("LightSettingPage", kContent, "light");
  AddTitle(w, "Lighting", "One light setting per DPI value, shared by all profiles");
  int y = kContentTop + 64;
  // Captures y by reference, so each label goes on whatever row y holds at the moment of the call.
  auto row = [&](const char* label) { w.texts.push_back(Label(QRect(kLabelX, y, 140, 32), label)); };
  row("Light");
  w.controls.push_back(Make("KeyLightSwitchONRect", QRect(kControlX, y, 80, 32), Look::Button, "On"));
  w.controls.push_back(Make("KeyLightSwitchOFFRect", QRect(kControlX + 84, y, 80, 32), Look::Button, "Off"));
  y += 48;
  row("Effect");
  w.controls.push_back(
      Make("KeyLightEffectTypeFullRect", QRect(kControlX, y, 104, 32), Look::Button, "Steady"));
  w.controls.push_back(
      Make("KeyLightEffectTypeBreathingRect", QRect(kControlX + 108, y, 104, 32), Look::Button, "Breathing"));
  w.controls.push_back(
      Make("InterruptOrNotRect", QRect(kControlX + 236, y, 144, 32), Look::Switch, "Interrupt"));
  y += 48;
  row("Edit DPI value");
  const char* const dpiKeys[6] = {"KeyDPI600",  "KeyDPI1200", "KeyDPI2000",
                                  "KeyDPI4000", "KeyDPI6000", "KeyDPI8200"};
  // Six DPI buttons at a 76 px pitch, with the captions from kDpiValues.
  for (int i = 0; i < 6; ++i)
    w.controls.push_back(Make(dpiKeys[i], QRect(kControlX + i * 76, y, 72, 32), Look::Button, kDpiValues[i]));
  y += 48;
  row("Colour");
  struct Swatch {
    const char* key;
    QColor colour;
  };
  const Swatch swatches[7] = {
      {"KeyRedRect", QColor(255, 0, 0)},       {"KeyOrangeRect", QColor(255, 255, 0)},
      {"KeyGreenRect", QColor(0, 255, 0)},     {"KeyCyanRect", QColor(0, 255, 255)},
      {"KeyBlueRect", QColor(0, 0, 255)},      {"KeyPinkRect", QColor(255, 0, 255)},
      {"KeyWhiteRect", QColor(255, 255, 255)},
  };
  for (int i = 0; i < 7; ++i) {
    // Each swatch reaches 4 px past the 32 px row on every side, so 40x40 boxes at a 48 px pitch
    // leave 8 px between them.
    Control c = Make(swatches[i].key, QRect(kControlX + i * 48 - 4, y - 4, 40, 40), Look::Swatch);
    c.colour = swatches[i].colour;
    w.controls.push_back(c);
  }
  w.controls.push_back(
      Make("KeyCycleRect", QRect(kControlX + 7 * 48 - 4, y - 4, 96, 40), Look::Cycle, "Cycle"));
  y += 56;
  struct Timing {
    const char* key;
    const char* label;
  };
  const Timing timings[4] = {{"ChangeTimeRect", "Change time"},
                             {"StayTimeRect", "Stay time"},
                             {"OFFTimeRect", "Off time"},
                             {"StartTimeRect", "Start time"}};
  for (const Timing& t : timings) {
    row(t.label);
    // Timing rows start at y 320 and step by 44. The 24 px marker is moved down 4 px to centre it
    // in the 32 px row. The last row ends at 452 + 28 = 480.
    Control c = Make(t.key, QRect(kControlX, y + 4, 400, 24), Look::Marker);
    c.steps = 10;
    w.controls.push_back(c);
    w.texts.push_back(Label(QRect(kControlX + 412, y, 120, 32), "short  →  long", TextStyle::Small));
    y += 44;
  }
  return w;
}

Window AdvancePage() {
  // The page's rectangle is 200,56,760,180, the window the checker measures KeyRect_Restore
  // against.
  Window w = Page("AdvanceSettingPage", kAdvanceArea, "advance");
  AddTitle(w, "Performance", "");
  int y = kContentTop + 48;
  w.texts.push_back(Label(QRect(kLabelX, y, 140, 32), "Report rate"));
  const char* const rates[4][2] = {{"KeyRect_125HZ", "125 Hz"},
                                   {"KeyRect_250HZ", "250 Hz"},
                                   {"KeyRect_500HZ", "500 Hz"},
                                   {"KeyRect_1000HZ", "1000 Hz"}};
  for (int i = 0; i < 4; ++i)
    w.controls.push_back(Make(rates[i][0], QRect(kControlX + i * 92, y, 88, 32), Look::Button, rates[i][1]));
  y += 48;
  w.texts.push_back(Label(QRect(kLabelX, y, 140, 32), "Fire speed"));
  for (int i = 0; i < 5; ++i)
    w.controls.push_back(Make(Key("KeyRect_FireSpeed%d", i + 1), QRect(kControlX + i * 60, y, 56, 32),
                              Look::Button, QString::number(i + 1)));
  w.texts.push_back(Label(QRect(kControlX + 5 * 60 + 8, y, 120, 32), "slow  →  fast", TextStyle::Small));
  // Restore sits at x 960 - 16 - 160 = 784 and y 104, ending inside the page at 944 and 136. Its
  // caption goes 36 px lower.
  w.controls.push_back(Make("KeyRect_Restore", QRect(kMainWidth - kPad - 160, kContentTop + 48, 160, 32),
                            Look::Danger, "Restore defaults"));
  w.texts.push_back(Label(QRect(kMainWidth - kPad - 160, kContentTop + 84, 160, 32),
                          "all profiles and lighting", TextStyle::Small, Qt::AlignCenter));
  return w;
}

Window SystemPage() {
  Window w = Page("SystemSettingPage", kSystemArea, "system");
  AddTitle(w, "System pointer", "Applied to the desktop with the profile in use");
  struct Row {
    const char* key;
    const char* label;
    const char* low;
    const char* high;
  };
  const Row rows[4] = {
      {"Sliderbar_DoubleClickSpeed", "Double-click speed", "slow", "fast"},
      {"Sliderbar_MouseMoveSpeed", "Pointer speed", "slow", "fast"},
      {"Sliderbar_MouseWheelHorizontalSpeed", "Horizontal scroll", "1", "11"},
      {"Sliderbar_WheelVerticalSpeed", "Vertical scroll", "1 line", "11 lines"},
  };
  // Rows start 60 px into the system area, at 296, 340, 384 and 428.
  int y = kSystemArea.y() + 60;
  for (const Row& r : rows) {
    w.texts.push_back(Label(QRect(kLabelX, y, 150, 32), r.label));
    // Eleven steps, to match the low and high labels such as "1" and "11". The marker spans
    // 416..856, and the high label starts 8 px past it, at 864.
    Control c = Make(r.key, QRect(kControlX + 48, y + 4, 440, 24), Look::Marker);
    c.steps = 11;
    w.controls.push_back(c);
    w.texts.push_back(
        Label(QRect(kControlX, y, 44, 32), r.low, TextStyle::Small, Qt::AlignRight | Qt::AlignVCenter));
    w.texts.push_back(Label(QRect(kControlX + 48 + 448, y, 80, 32), r.high, TextStyle::Small));
    y += 44;
  }
  // The switches land at y 476..508, inside the area's bottom of 556.
  y += 4;
  w.controls.push_back(Make("KeyRect_MousePrecision", QRect(kControlX, y, 232, 32), Look::Switch,
                            "Enhance pointer precision"));
  w.controls.push_back(Make("KeyRect_MouseWhellOnePage", QRect(kControlX + 248, y, 240, 32), Look::Switch,
                            "Scroll a page per notch"));
  return w;
}

Window ProgressDialog() {
  // (960 - 400) / 2 = 280 and (620 - 128) / 2 = 246.
  const QRect rect((kMainWidth - 400) / 2, (kMainHeight - 128) / 2, 400, 128);
  // Built as a page, not with Dialog. It therefore uses main-window coordinates and full-window
  // pictures, has no Over picture, no mask and no OK or Cancel, and BuildSkin's field-frame pass
  // skips it.
  Window w = Page("ApplyProgressDialog", rect, "progress", false);
  // Writes the same rectangle a second time under InMainWindowsRect, in x,y,width,height form.
  w.values.push_back({"InMainWindowsRect", RectValue(rect)});
  w.texts.push_back(
      Label(QRect(rect.x() + 24, rect.y() + 20, 352, 24), "Applying settings", TextStyle::Heading));
  w.texts.push_back(Label(QRect(rect.x() + 24, rect.y() + 44, 352, 20),
                          "Writing to the mouse; keep it plugged in.", TextStyle::Secondary));
  w.controls.push_back(Make("ProgressBarRect", QRect(rect.x() + 24, rect.y() + 84, 352, 12), Look::Progress));
  // Captures rect by value, since the lambda outlives this function. It draws the panel with a 1
  // px border and a 3 px accent strip along the top.
  w.decorate = [rect](QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kBorderStrong, 1));
    p.setBrush(kPanel);
    p.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRect(QRect(rect.x(), rect.y(), rect.width(), 3));
    p.restore();
  };
  return w;
}

// ---------------------------------------------------------------- dialogs

void AddDialogTitle(Window& w, const QString& title, const QString& hint) {
  // Dialog texts use the dialog's own coordinates: the title at 24,16 and the hint at 24,42.
  w.texts.push_back(Label(QRect(24, 16, w.rect.width() - 48, 28), title, TextStyle::Heading));
  if (!hint.isEmpty())
    w.texts.push_back(Label(QRect(24, 42, w.rect.width() - 48, 20), hint, TextStyle::Secondary));
}

Window ProfileDialog() {
  // 448x256, so OK and Cancel sit at y 256 - 56 = 200.
  Window w = Dialog("CreateProfileDialog", QSize(448, 256), "profile_dialog", "OK", "Cancel");
  AddDialogTitle(w, "Profile", "Name the profile and, if you like, the program that selects it");
  w.texts.push_back(Label(QRect(24, 70, 200, 18), "Name", TextStyle::Small));
  w.controls.push_back(Make("KeyEditModeNameRect", QRect(28, 92, 392, 24), Look::Edit));
  w.texts.push_back(
      Label(QRect(24, 126, 380, 18), "Switch to it while this program is in front", TextStyle::Small));
  w.controls.push_back(Make("KeyEditModeExcutionPathRect", QRect(28, 148, 292, 24), Look::Edit));
  w.controls.push_back(Make("KeyOpenModeExcutionPathRect", QRect(332, 144, 92, 32), Look::Button, "Browse…"));
  return w;
}

Window ShortcutDialog() {
  Window w = Dialog("AssignAShortcutDialg", QSize(448, 248), "shortcut_dialog", "OK", "Cancel");
  AddDialogTitle(w, "Assign a shortcut", "Press the key, then choose its modifiers");
  w.texts.push_back(Label(QRect(24, 70, 200, 18), "Key", TextStyle::Small));
  w.controls.push_back(Make("KeyEditRect", QRect(28, 92, 392, 24), Look::Edit));
  const char* const mods[4][2] = {
      {"KeyCtrlRect", "Ctrl"}, {"KeyShiftRect", "Shift"}, {"KeyAltRect", "Alt"}, {"KeyWinRect", "Win"}};
  for (int i = 0; i < 4; ++i)
    w.controls.push_back(Make(mods[i][0], QRect(24 + i * 72, 136, 64, 32), Look::Button, mods[i][1]));
  w.controls.push_back(Make("KeyUnUseRect", QRect(312, 136, 112, 32), Look::Button, "No modifiers"));
  return w;
}

Window ProgramDialog() {
  // The 448x196 size here is what the checker demands of this dialog's pictures.
  Window w = Dialog("AssignAProgramToExecutonDialg", QSize(448, 196), "program_dialog", "OK", "Cancel");
  AddDialogTitle(w, "Assign a program", "The button starts this program");
  w.controls.push_back(Make("KeyEditRect", QRect(28, 88, 292, 24), Look::Edit));
  w.controls.push_back(Make("KeyOpenProgramPathRect", QRect(332, 84, 92, 32), Look::Button, "Browse…"));
  return w;
}

Window MacroDialog() {
  Window w = Dialog("MacroManagerDialog", QSize(640, 448), "macro_dialog", "OK", "Cancel");
  AddDialogTitle(w, "Macros", "Record key sequences; a button plays them back");
  w.texts.push_back(Label(QRect(24, 66, 200, 18), "Macros", TextStyle::Small));
  w.controls.push_back(Make("MacroNameListRect", QRect(28, 90, 192, 256), Look::List));
  w.controls.push_back(Make("KeyNewRect", QRect(24, 358, 96, 32), Look::Button, "New"));
  w.controls.push_back(Make("KeyDeleteRect", QRect(128, 358, 96, 32), Look::Button, "Delete"));
  w.texts.push_back(Label(QRect(244, 66, 200, 18), "Key sequence", TextStyle::Small));
  w.controls.push_back(Make("KeySequenceListRect", QRect(248, 90, 224, 288), Look::List));

  Control start = Make("KeyStartRecordRect", QRect(496, 86, 120, 32), Look::OwnImages, "Record");
  start.sharesPlaceWith = "KeyStopRecordRect";
  start.ownNormalKey = "KeyStartRecordNormalImage";
  start.ownOverKey = "KeyStartRecordOverImage";
  start.ownDownKey = "KeyStartRecordDownImage";
  // Stop takes start's rectangle, and each names the other in sharesPlaceWith, which is what lets
  // the two overlap.
  Control stop = Make("KeyStopRecordRect", start.rect, Look::OwnImages, "Stop");
  stop.sharesPlaceWith = "KeyStartRecordRect";
  stop.ownNormalKey = "KeyStopRecordNormalImage";
  stop.ownOverKey = "KeyStopRecordOverImage";
  stop.ownDownKey = "KeyStopRecordDownImage";
  w.controls.push_back(start);
  w.controls.push_back(stop);
  // Only reads the keys of the local copies already pushed above. The address comparison picks the
  // file stem, and each picture records the control key it belongs to.
  for (const Control* c : {&start, &stop}) {
    const std::string stem = c == &start ? "record_start" : "record_stop";
    w.pictures.push_back({c->ownNormalKey, "Skin\\" + stem + "_normal.png", PictureKind::OwnNormal, c->key});
    w.pictures.push_back({c->ownOverKey, "Skin\\" + stem + "_over.png", PictureKind::OwnOver, c->key});
    w.pictures.push_back({c->ownDownKey, "Skin\\" + stem + "_down.png", PictureKind::OwnDown, c->key});
  }
  w.controls.push_back(Make("KeyDelayOnOffRect", QRect(496, 134, 128, 32), Look::Switch, "Delays"));
  w.controls.push_back(Make("KeyLoopTimesOnOffRect", QRect(496, 182, 128, 32), Look::Switch, "Repeat"));
  w.controls.push_back(Make("EditMacroLoopRect", QRect(500, 234, 48, 24), Look::Edit));
  w.texts.push_back(Label(QRect(556, 230, 70, 32), "times", TextStyle::Small));
  w.texts.push_back(Label(QRect(496, 270, 124, 80), "Clicks on this\nwindow are\nrecorded too.",
                          TextStyle::Small, Qt::AlignLeft | Qt::AlignTop));
  // The three macro-sequence icons are section pictures, not tied to any control.
  w.pictures.push_back({"MacroKeyDownImage", "Skin\\macro_key_down.png", PictureKind::IconKeyDown, {}});
  w.pictures.push_back({"MacroKeyUpImage", "Skin\\macro_key_up.png", PictureKind::IconKeyUp, {}});
  w.pictures.push_back({"MacroKeyDelayImage", "Skin\\macro_delay.png", PictureKind::IconDelay, {}});
  // The lists in the dark palette: rows on the field colour, the chosen row
  // in the accent.
  const auto rgb = [](const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
  };
  w.values.push_back({"ListBackgroundColor", rgb(kField)});
  w.values.push_back({"ListHighlightColor", rgb(kAccent)});
  w.values.push_back({"ListTextColor", rgb(kText)});
  w.values.push_back({"ListHighlightTextColor", rgb(kOnAccent)});
  w.values.push_back({"ListDisabledColor", rgb(kPanel)});
  return w;
}

// A warning: icon, a one-line title and a short explanation in the picture.
Window Warning(std::string section, const std::string& stem, QString title, QString text, QString okText,
               QString cancelText, Look okLook) {
  // The title and text start at x 84, clear of the warning triangle drawn at x 26..70.
  Window w = Dialog(std::move(section), QSize(448, 184), stem, okText, cancelText, okLook);
  w.texts.push_back(Label(QRect(84, 20, 340, 28), title, TextStyle::DangerTitle));
  w.texts.push_back(Label(QRect(84, 50, 340, 60), text, TextStyle::Secondary,
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
  // This decorate survives BuildSkin's field pass, because warnings have no Edit or List controls.
  w.decorate = [](QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath triangle;
    triangle.moveTo(48, 22);
    triangle.lineTo(70, 60);
    triangle.lineTo(26, 60);
    triangle.closeSubpath();
    p.setPen(QPen(kDanger, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(kDanger.red(), kDanger.green(), kDanger.blue(), 40));
    p.drawPath(triangle);
    p.setPen(QPen(kDanger, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(48, 36), QPointF(48, 48));
    p.drawPoint(QPointF(48, 54));
    p.restore();
  };
  return w;
}

std::vector<Window> BuildSkin() {
  // Windows are pushed in the order Setup.ini lists its sections.
  std::vector<Window> skin;
  skin.push_back(MainWindow());
  Window product;
  product.section = "ProductID";
  // A Values section has no rect, controls or pictures, only its key and value pairs.
  product.frame = Frame::Values;
  char value[16];
  // The main window shows itself only for a mouse whose version reply
  // carries this value: the one the mouse (and the virtual mouse) reports.
  std::snprintf(value, sizeof value, "%08X", static_cast<unsigned>(kMouseProductValue));
  product.values.push_back({"ProductID", value});
  skin.push_back(product);
  // The sub-menus draw their own rows: in the skin's panel and accent colours.
  Window menu;
  menu.section = "FunctionMenu";
  menu.frame = Frame::Values;
  const auto rgb = [](const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
  };
  // Same R,G,B form as the macro list colours.
  menu.values.push_back({"SubMenuEdgeColor", rgb(kBorderStrong)});
  menu.values.push_back({"SubMenuFaceColor", rgb(kFace)});
  menu.values.push_back({"SubMenuHighlightColor", rgb(kAccent)});
  skin.push_back(menu);
  skin.push_back(KeyDefinePage());
  skin.push_back(MousePicturePage());
  skin.push_back(SensitivityPage());
  skin.push_back(LightPage());
  skin.push_back(AdvancePage());
  skin.push_back(SystemPage());
  skin.push_back(ProgressDialog());
  skin.push_back(ProfileDialog());
  skin.push_back(ShortcutDialog());
  skin.push_back(ProgramDialog());
  skin.push_back(MacroDialog());
  skin.push_back(Warning("RestoreWarningDialog", "warning_restore", "Restore the factory settings?",
                         "All four profiles and the lighting go back to their defaults. "
                         "The mouse keeps its settings until you apply.",
                         "Restore", "Cancel", Look::Danger));
  skin.push_back(Warning("SingleKeyWarningDialog", "warning_left_button",
                         "One button must stay the left button",
                         "Without a left click the mouse would be hard to use. "
                         "Give another button the left click first.",
                         "OK", "Close", Look::Accent));
  skin.push_back(Warning("MacroListDeleteWarningDialog", "warning_macro_in_use", "This macro is in use",
                         "A button of one of the four profiles plays it. "
                         "Give that button another function first.",
                         "OK", "Close", Look::Accent));
  skin.push_back(Warning("MacroListRenameWarningDialog", "warning_macro_name", "That name is taken",
                         "Another macro has this name (capitals do not count). "
                         "The old name stays.",
                         "OK", "Close", Look::Accent));
  // The field frames belong to the dialogs' backgrounds.
  for (Window& w : skin) {
    // Only Frame::Dialog windows get field frames, which leaves out ApplyProgressDialog since it
    // is built as a page.
    if (w.frame != Frame::Dialog) continue;
    std::vector<QRect> fields;
    for (const Control& c : w.controls)
      if (c.look == Look::Edit || c.look == Look::List) fields.push_back(c.rect);
    if (fields.empty()) continue;
    // Assignment replaces any decorate set earlier. Only dialogs with Edit or List controls reach
    // it, and none of those sets a decorate before this point. The lambda holds fields by value.
    w.decorate = [fields](QPainter& p) {
      for (const QRect& r : fields) FieldFrame(p, r);
    };
  }
  return skin;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the references and pointers
// handed out stay valid. Initialising a function-local static is thread-safe.
const std::vector<Window>& DefaultSkin() {
  static const std::vector<Window> skin = BuildSkin();
  return skin;
}

// A linear search that returns the first window with that section name, or nullptr when none has
// it.
const Window* FindWindow(const std::string& section) {
  for (const Window& w : DefaultSkin())
    if (w.section == section) return &w;
  return nullptr;
}

}  // namespace qm27::skingen
