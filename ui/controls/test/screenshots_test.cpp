// Draws every control of a small skin in each of its states and writes the
// pictures to build/screenshots (or $QM27T_SCREENSHOT_DIR) for a person to
// look at; the checks make sure the states really look different.
#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "fixture_skin.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/bitmap_progress_bar.h"
#include "qm27/controls/d_marker.h"
#include "qm27/controls/list_box_ex.h"
#include "qm27/controls/page_dialog.h"
#include "qm27/controls/png_slider.h"

namespace qm27 {
namespace {

// One layout table: the skin file and the pictures both come from it.
enum class Kind { kButton, kSlider, kMarker, kProgress, kList };
// One control of the gallery page. key is the ini key its rectangle is written under and read back
// by GalleryPage::LoadSkin; kind picks how DrawPiece paints it into the page pictures.
struct Piece {
  const char* key;
  Kind kind;
  QRect rect;  // main-window coordinates
};
// The page's place in the main window. It is written as WindowsRect of [GalleryPage], and PageMask
// is drawn to its size.
const QRect kPageRect(20, 20, 480, 300);
// Every rectangle lies inside kPageRect, which spans 20..500 across and 20..320 down; the list,
// for example, ends at x 336 + 150 = 486 and y 210 + 96 = 306. The ini lines and the drawn
// pictures both come from this table, so moving an entry moves both.
const Piece kPieces[] = {
    {"KeyPushRect", Kind::kButton, QRect(56, 60, 120, 32)},
    {"KeyToggleRect", Kind::kButton, QRect(196, 60, 120, 32)},
    {"KeyTabRect", Kind::kButton, QRect(440, 60, 40, 140)},
    {"SliderRect", Kind::kSlider, QRect(56, 130, 260, 24)},
    {"MarkerRect", Kind::kMarker, QRect(56, 180, 260, 14)},
    {"ProgressRect", Kind::kProgress, QRect(56, 220, 260, 10)},
    {"ListRect", Kind::kList, QRect(336, 210, 150, 96)},
};
// The page rect plus a 20-pixel margin on each side: 20 + 480 + 20 = 520 and 20 + 300 + 20 = 340.
// Page pictures are drawn at this full size, so a piece's rect is also its place in them.
const QSize kMainSize(520, 340);

// Palette shared by the pictures and the checks: WholePage expects kPanel's exact value inside the
// page.
const QColor kWindow(0x14, 0x16, 0x1B), kPanel(0x1C, 0x1F, 0x26), kFace(0x26, 0x2A, 0x33),
    kBorder(0x32, 0x37, 0x43), kText(0xE8, 0xEA, 0xF0), kAccent(0xFF, 0x6A, 0x2B),
    kAccentHover(0xFF, 0x85, 0x52);

// Which state picture is drawn; the dialog uses only the first three.
enum class Look { kNormal, kOver, kDown, kDisabled };

// Integer mix per channel, 4 parts colour to 6 parts kPanel, truncated. For kFace's red 0x26 (38)
// over kPanel's 0x1C (28) it gives (152 + 168) / 10 = 32.
QColor Faded(QColor c) {  // 40 % over the panel
  return QColor((c.red() * 4 + kPanel.red() * 6) / 10, (c.green() * 4 + kPanel.green() * 6) / 10,
                (c.blue() * 4 + kPanel.blue() * 6) / 10);
}

// Paints one piece into a state picture, in the same coordinates as the piece's rect. Only buttons
// have their own look for every state: the slider changes only when disabled, the marker and
// progress bar only when down, and a list piece paints nothing, so the panel beneath shows.
void DrawPiece(QPainter& p, const Piece& piece, Look look) {
  // Half-pixel inset, so a 1-pixel antialiased pen falls on pixel centres inside the rect instead
  // of bleeding half onto its neighbours.
  const QRectF r = QRectF(piece.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  switch (piece.kind) {
    case Kind::kButton: {
      QColor fill = kFace, border = kBorder;
      // Each branch tests look on its own; look has one value, so at most one of them replaces the
      // defaults.
      if (look == Look::kOver) fill = kBorder, border = kAccentHover;
      if (look == Look::kDown) fill = kAccent, border = kAccent;
      if (look == Look::kDisabled) fill = Faded(kFace), border = Faded(kBorder);
      p.setPen(QPen(border, 1));
      p.setBrush(fill);
      p.drawRoundedRect(r, 5, 5);
      break;
    }
    case Kind::kSlider: {
      // A 4-pixel groove starting 8 pixels in from each end. For SliderRect it starts at x 64.5,
      // runs 243 pixels and is centred on y 142.
      const QRectF groove(r.left() + 8, r.center().y() - 2, r.width() - 16, 4);
      p.setPen(Qt::NoPen);
      p.setBrush(look == Look::kDisabled ? Faded(kBorder) : kBorder);
      p.drawRoundedRect(groove, 2, 2);
      break;
    }
    case Kind::kMarker:
      // Ten segments, one per marker value 0 to 9. With width 260 each step w is 26, and each
      // segment is 24 by 10 pixels starting one pixel into its step. All ten use the accent in the
      // down picture and the border colour in the others.
      for (int step = 0; step < 10; ++step) {
        const int w = piece.rect.width() / 10;
        const QRect seg(piece.rect.left() + step * w + 1, piece.rect.top() + 2, w - 2,
                        piece.rect.height() - 4);
        p.fillRect(seg, look == Look::kDown ? kAccent : kBorder);
      }
      break;
    case Kind::kProgress:
      p.setPen(Qt::NoPen);
      // The down picture holds the bar's filled look and every other picture its empty one;
      // GalleryPage hands the progress bar exactly the normal and down pictures.
      p.setBrush(look == Look::kDown ? kAccent : kFace);
      p.drawRoundedRect(r, 4, 4);
      break;
    case Kind::kList: break;
  }
}

QImage FullPicture(Look look) {
  QImage image(kMainSize, QImage::Format_RGB32);
  image.fill(kWindow);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kBorder, 1));
  p.setBrush(kPanel);
  // The page outline uses radius 8, the same radius as PageMask, so the mask follows the panel's
  // corners.
  p.drawRoundedRect(QRectF(kPageRect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  for (const Piece& piece : kPieces) DrawPiece(p, piece, look);
  return image;
}

// The slider thumb, 16 by 24: an accent rectangle on the same background colour the masks use
// outside their shapes.
QImage ThumbPicture() {
  QImage image(16, 24, QImage::Format_RGB32);
  image.fill(qRgb(255, 0, 255));
  QPainter p(&image);
  p.setPen(QPen(kAccentHover, 1));
  p.setBrush(kAccent);
  p.drawRect(QRect(2, 1, 11, 21));
  return image;
}

// Black where the page is; the four corners outside the radius-8 rounding keep the fill colour.
// WholePage expects those corners to show the window behind the page.
QImage PageMask() {  // rounded corners cut away
  QImage mask(kPageRect.size(), QImage::Format_RGB32);
  mask.fill(qRgb(255, 0, 255));
  QPainter p(&mask);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRect(QPoint(0, 0), kPageRect.size()), 8, 8);
  return mask;
}

// The warning dialog: its message is part of its pictures.
const QSize kDialogSize(300, 140);
// Button rects in dialog coordinates, side by side below the message: 60..140 and 160..240 across,
// 92..120 down, inside the 300 by 140 dialog. They are written as KeyOKRect and KeyCancleRect.
const QRect kDialogOk(60, 92, 80, 28), kDialogCancel(160, 92, 80, 28);

// Both buttons are drawn with the same look, so each picture holds either button in that state.
QImage DialogPicture(Look look) {
  QImage image(kDialogSize, QImage::Format_RGB32);
  image.fill(qRgb(255, 0, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1-pixel outline drawn half a pixel in, with radius 10 to match DialogMask.
  p.setPen(QPen(QColor(0xE5, 0x48, 0x4D), 1));
  p.setBrush(kPanel);
  p.drawRoundedRect(QRectF(0.5, 0.5, kDialogSize.width() - 1, kDialogSize.height() - 1), 10, 10);
  p.setPen(kText);
  QFont font = p.font();
  font.setPixelSize(15);
  p.setFont(font);
  p.drawText(QRect(20, 20, 260, 24), Qt::AlignCenter, "Restore the factory settings?");
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(QColor(0x90, 0x97, 0xA6));
  p.drawText(QRect(20, 48, 260, 20), Qt::AlignCenter, "All four profiles go back to defaults.");
  // Each button is drawn by the button branch of DrawPiece, plus its caption. The caption is white
  // on the down picture's accent fill and kText otherwise.
  for (const QRect& r : {kDialogOk, kDialogCancel}) {
    DrawPiece(p, Piece{"", Kind::kButton, r}, look);
    p.setPen(look == Look::kDown ? QColor(Qt::white) : kText);
    p.drawText(r, Qt::AlignCenter, r == kDialogOk ? "OK" : "Cancel");
  }
  return image;
}

QImage DialogMask() {
  QImage mask(kDialogSize, QImage::Format_RGB32);
  mask.fill(qRgb(255, 0, 255));
  QPainter p(&mask);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRect(QPoint(0, 0), kDialogSize), 10, 10);
  return mask;
}

// Writes a skin into a temporary folder: ten pictures under gallery/ and a Setup.ini whose
// [GalleryPage] and [GalleryWarning] sections point at them. The folder and everything in it go
// when the object is destroyed.
class ScreenshotSkin {
 public:
  ScreenshotSkin() {
    // A picture that does not save fails here, by name, rather than as a
    // page that does not load later.
    EXPECT_TRUE(QDir(dir_.path()).mkdir("gallery"));
    const struct {
      const char* file;
      QImage image;
    } pictures[] = {
        {"gallery/normal.png", FullPicture(Look::kNormal)},
        {"gallery/over.png", FullPicture(Look::kOver)},
        {"gallery/down.png", FullPicture(Look::kDown)},
        {"gallery/disabled.png", FullPicture(Look::kDisabled)},
        {"gallery/thumb.png", ThumbPicture()},
        {"gallery/mask.bmp", PageMask()},
        {"gallery/warn_n.png", DialogPicture(Look::kNormal)},
        {"gallery/warn_o.png", DialogPicture(Look::kOver)},
        {"gallery/warn_d.png", DialogPicture(Look::kDown)},
        {"gallery/warn_mask.bmp", DialogMask()},
    };
    // A failed save reports its full path and the constructor goes on, so every failing picture is
    // reported, not only the first.
    for (const auto& picture : pictures)
      EXPECT_TRUE(picture.image.save(dir_.filePath(picture.file)))
          << dir_.filePath(picture.file).toStdString();
    QFile ini(dir_.filePath("Setup.ini"));
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly)) << ini.fileName().toStdString();
    // For kPageRect this yields "WindowsRect=20,20,480,300" as the section's first key.
    QString text = QString("[GalleryPage]\nWindowsRect=%1,%2,%3,%4\n")
                       .arg(kPageRect.x())
                       .arg(kPageRect.y())
                       .arg(kPageRect.width())
                       .arg(kPageRect.height());
    // The picture keys hold paths relative to the skin folder, written with backslashes.
    text +=
        "NormalImage=gallery\\normal.png\nOverImage=gallery\\over.png\n"
        "DownImage=gallery\\down.png\nDisableImage=gallery\\disabled.png\n"
        "BackGroundMaskImage=gallery\\mask.bmp\nSliderThumbImage=gallery\\thumb.png\n"
        "Visable=1\n";
    // One line per piece, for example "SliderRect=56,130,260,24". LoadSkin reads these back
    // through CreateButton, CreateSlider, CreateMarker and ReadRect.
    for (const Piece& piece : kPieces)
      text += QString("%1=%2,%3,%4,%5\n")
                  .arg(piece.key)
                  .arg(piece.rect.x())
                  .arg(piece.rect.y())
                  .arg(piece.rect.width())
                  .arg(piece.rect.height());
    // The dialog sits at 200,200 with kDialogSize, which gives "WindowsRect=200,200,300,140".
    text += QString("[GalleryWarning]\nWindowsRect=200,200,%1,%2\n")
                .arg(kDialogSize.width())
                .arg(kDialogSize.height());
    text +=
        "NormalImage=gallery\\warn_n.png\nOverImage=gallery\\warn_o.png\n"
        "DownImage=gallery\\warn_d.png\nBackGroundMaskImage=gallery\\warn_mask.bmp\n"
        "Visable=1\n";
    text += QString("KeyOKRect=%1,%2,%3,%4\n")
                .arg(kDialogOk.x())
                .arg(kDialogOk.y())
                .arg(kDialogOk.width())
                .arg(kDialogOk.height());
    text += QString("KeyCancleRect=%1,%2,%3,%4\n")
                .arg(kDialogCancel.x())
                .arg(kDialogCancel.y())
                .arg(kDialogCancel.width())
                .arg(kDialogCancel.height());
    // The whole ini is written in one go. The QFile closes when the constructor returns, before
    // Ini() can open it.
    ini.write(text.toUtf8());
  }
  // Each call opens a new CINIFile on the same Setup.ini.
  skin::CINIFile Ini() const { return skin::CINIFile(dir_.filePath("Setup.ini").toStdString()); }

 private:
  // Constructed before the constructor body runs, so the folder exists for the first mkdir.
  QTemporaryDir dir_;
};

// The test page: the base class loads the [GalleryPage] section, and LoadSkin adds one control of
// each kind, kept in the public pointers for the tests.
class GalleryPage : public CPageDialog {
 public:
  GalleryPage(const skin::CINIFile& ini, QWidget* parent) : CPageDialog(ini, "GalleryPage", parent) {}
  // Null until LoadSkin has run; every test reads them after SetUp's Create has succeeded.
  CBitmapBtn* push = nullptr;
  CBitmapBtn* toggle = nullptr;
  CBitmapBtn* tab = nullptr;
  CPngHSliderBar* slider = nullptr;
  CDMarker* marker = nullptr;
  CBitmapProgressBar* progress = nullptr;
  CListBoxEx* list = nullptr;

 protected:
  // Returns false before any control is made when the base skin fails to load.
  bool LoadSkin() override {
    if (!CPageDialog::LoadSkin()) return false;
    // The state pictures come from the section, plus the disabled picture under DisableImage; the
    // three buttons and the slider get this same set.
    SkinPictures pictures = LoadPictures();
    pictures.disabled = LoadImageKey("DisableImage");
    // Control ids 1 to 6 follow the order in which the controls are made.
    push = CreateButton("KeyPushRect", 1, pictures);
    push->SetCaption("Apply");
    toggle = CreateButton("KeyToggleRect", 2, pictures);
    toggle->SetToggleMode(true);
    toggle->SetCaption("X/Y lock");
    // The tab is 40 wide and 140 tall; its caption uses kRotated270 and a 14-pixel font.
    tab = CreateButton("KeyTabRect", 3, pictures);
    tab->SetCaption("Lighting", 0, CBitmapBtn::kRotated270);
    tab->SetFontHeight(14);
    for (CBitmapBtn* b : {push, toggle, tab}) b->SetTextColors(kText, QColor(Qt::white));
    slider = CreateSlider("SliderRect", "SliderThumbImage", 4, pictures);
    marker = CreateMarker("MarkerRect", 5, pictures);
    // Ten values, 0 to 9, one for each segment of the marker pictures.
    marker->SetRange(0, 9);
    // progressRect is in main-window coordinates, as written to the ini. The geometry goes through
    // ToClient, while SetImages gets the untranslated rect together with the normal and down
    // pictures.
    const QRect progressRect = ReadRect("ProgressRect");
    progress = new CBitmapProgressBar(this);
    progress->setGeometry(ToClient(progressRect));
    progress->SetImages(progressRect, &pictures.normal, &pictures.down);
    progress->SetRange(0, 100);
    list = new CListBoxEx(this);
    list->Create(ToClient(ReadRect("ListRect")), 6);
    list->SetColors(0xFFFFFFu, 0xF9C80Eu);
    list->SetEditable(true);
    return true;
  }
};

// The build tree's screenshot folder, given at build time; the environment
// variable of the same name puts them elsewhere.
QString ScreenshotDir() {
  // An empty or unset variable falls back to the folder given at build time. mkpath's result is
  // not checked, so an unusable folder shows up as a failed save in SaveSheet.
  QString dir = qEnvironmentVariable("QM27T_SCREENSHOT_DIR");
  if (dir.isEmpty()) dir = QStringLiteral(QM27T_BUILD_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  return dir;
}

// A row of labelled pictures, written as one PNG.
void SaveSheet(const QString& name, const std::vector<std::pair<QString, QImage>>& shots) {
  // Each shot takes a slot of max(width, 90) plus an 8-pixel gap, after an 8-pixel margin. For
  // shots 120 and 40 wide the sheet is 8 + 128 + 98 = 234 wide. 30 extra rows below the tallest
  // image hold the labels.
  int width = 8, height = 0;
  for (const auto& [label, image] : shots) {
    width += std::max(image.width(), 90) + 8;
    height = std::max(height, image.height());
  }
  QImage sheet(width, height + 30, QImage::Format_RGB32);
  sheet.fill(QColor(0x40, 0x44, 0x4C));
  QPainter p(&sheet);
  p.setPen(Qt::white);
  int x = 8;
  for (const auto& [label, image] : shots) {
    // Images start 6 pixels down. Labels sit 8 pixels below the tallest image, in a 20-pixel line
    // as wide as the slot.
    p.drawImage(x, 6, image);
    p.drawText(QRect(x, height + 8, std::max(image.width(), 90), 20), Qt::AlignLeft, label);
    x += std::max(image.width(), 90) + 8;
  }
  // An ASSERT in a void helper ends only SaveSheet, not the calling test, which goes on to its own
  // checks.
  ASSERT_TRUE(sheet.save(ScreenshotDir() + "/" + name + ".png"));
}

// Each test gets a new window, skin and page. main_ is declared before skin_ and so outlives it;
// the page is a child of main_.
class ScreenshotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sized so the page's WindowsRect fits with its margin.
    main_.resize(kMainSize);
    page_ = new GalleryPage(skin_.Ini(), &main_);
    ASSERT_TRUE(page_->Create());
    main_.show();
    main_.activateWindow();
    // The tests start only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main_));
  }

  void Hover(QWidget* w, QPoint pos) {
    // A synthetic move with no button held, sent straight to the widget. The callers send (-5,
    // -5), a point outside the widget, to move off again.
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
  }

  // Normal, hover, pressed, checked and disabled pictures of a button.
  std::vector<std::pair<QString, QImage>> ButtonStates(CBitmapBtn* b) {
    // Order matters here. The pointer moves off before the press, so the pressed shot is not also
    // hovered, and the release happens outside the button.
    std::vector<std::pair<QString, QImage>> shots;
    shots.emplace_back("normal", b->grab().toImage());
    Hover(b, QPoint(5, 5));
    shots.emplace_back("hover", b->grab().toImage());
    Hover(b, QPoint(-5, -5));
    QTest::mousePress(b, Qt::LeftButton);
    shots.emplace_back("pressed", b->grab().toImage());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-5, -5));
    // Checked and disabled are set directly and then undone, so the button ends unchecked and
    // enabled.
    b->SetCheck(1);
    shots.emplace_back("checked", b->grab().toImage());
    b->SetCheck(0);
    b->setEnabled(false);
    shots.emplace_back("disabled", b->grab().toImage());
    b->setEnabled(true);
    return shots;
  }

  test::RecordingWindow main_;
  ScreenshotSkin skin_;
  GalleryPage* page_ = nullptr;
};

TEST_F(ScreenshotsTest, Buttons) {
  for (auto [name, button] :
       {std::pair{"button_push", page_->push}, std::pair{"button_toggle", page_->toggle},
        std::pair{"button_rotated_caption", page_->tab}}) {
    const auto shots = ButtonStates(button);
    SaveSheet(name, shots);
    // Every state looks different, except that pressed and checked share
    // the down picture, and a toggle shows the down picture only once it is
    // checked, on release.
    auto same = [button](const QString& a, const QString& b) {
      return (a == "pressed" && b == "checked") || (button->ToggleMode() && a == "normal" && b == "pressed");
    };
    // Each unordered pair is compared once, earlier shot first, so same only needs the names in
    // ButtonStates's order. Five shots give ten pairs: nine are compared for push and tab, eight
    // for the toggle.
    for (size_t i = 0; i < shots.size(); ++i) {
      for (size_t j = i + 1; j < shots.size(); ++j) {
        if (same(shots[i].first, shots[j].first)) continue;
        EXPECT_NE(shots[i].second, shots[j].second)
            << name << ": " << shots[i].first.toStdString() << " = " << shots[j].first.toStdString();
      }
    }
  }
}

TEST_F(ScreenshotsTest, Slider) {
  CPngHSliderBar* s = page_->slider;
  // The thumb is a widget of its own, so the press and the drag go to it in its own coordinates;
  // (8, 12) is the centre of the 16 by 24 thumb picture.
  CPngHSlider* thumb = s->Thumb();
  std::vector<std::pair<QString, QImage>> shots;
  s->SetPos(0);
  shots.emplace_back("pos 0", s->grab().toImage());
  s->SetPos(5);
  shots.emplace_back("pos 5", s->grab().toImage());
  QTest::mousePress(thumb, Qt::LeftButton, {}, QPoint(8, 12));
  QTest::mouseMove(thumb, QPoint(40, 12));
  shots.emplace_back("dragging", s->grab().toImage());
  QTest::mouseRelease(thumb, Qt::LeftButton, {}, QPoint(8, 12));
  s->SetPos(10);
  shots.emplace_back("pos 10", s->grab().toImage());
  s->Enable(false);
  shots.emplace_back("disabled", s->grab().toImage());
  SaveSheet("slider", shots);
  // Only neighbouring shots up to pos 10 are compared; the disabled shot is kept for viewing.
  EXPECT_NE(shots[0].second, shots[1].second);
  EXPECT_NE(shots[1].second, shots[2].second);
  EXPECT_NE(shots[2].second, shots[3].second);
}

TEST_F(ScreenshotsTest, Marker) {
  CDMarker* m = page_->marker;
  std::vector<std::pair<QString, QImage>> shots;
  for (int v : {0, 4, 9}) {
    m->SetValue(v);
    shots.emplace_back(QString("value %1").arg(v), m->grab().toImage());
  }
  // Drags from x 10 to x 140. MarkerRect's 260 pixels hold ten values in 26-pixel steps, so 140
  // falls in the step from 130 to 155, which is value 5, the value the final check expects.
  QTest::mousePress(m, Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseMove(m, QPoint(140, 5));
  shots.emplace_back("dragging", m->grab().toImage());
  QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(140, 5));
  SaveSheet("marker", shots);
  EXPECT_NE(shots[0].second, shots[1].second);
  EXPECT_NE(shots[1].second, shots[2].second);
  EXPECT_EQ(m->GetValue(), 5);
}

TEST_F(ScreenshotsTest, ProgressBar) {
  CBitmapProgressBar* bar = page_->progress;
  std::vector<std::pair<QString, QImage>> shots;
  // The pairs 0 and 45, and 89 and 100, are compared, so even the last 11 percent must show a
  // change.
  for (int v : {0, 45, 89, 100}) {
    bar->SetPos(v);
    shots.emplace_back(QString("%1 %").arg(v), bar->grab().toImage());
  }
  SaveSheet("progress_bar", shots);
  EXPECT_NE(shots[0].second, shots[1].second);
  EXPECT_NE(shots[2].second, shots[3].second);
}

TEST_F(ScreenshotsTest, ListBox) {
  CListBoxEx* list = page_->list;
  QTemporaryDir icons;
  const QColor colours[] = {QColor(0, 150, 0), QColor(200, 60, 0), QColor(40, 90, 220)};
  // Three 16 by 16 icons, each a coloured disc on black, saved into a folder that lives until the
  // test ends.
  for (int i = 0; i < 3; ++i) {
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::black);
    QPainter p(&icon);
    p.setBrush(colours[i]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(3, 3, 10, 10));
    // The painter ends before the image is saved, so the disc is in the file.
    p.end();
    icon.save(icons.filePath(QString("icon%1.png").arg(i)));
  }
  list->SetIconPaths(icons.filePath("icon0.png"), icons.filePath("icon1.png"), icons.filePath("icon2.png"));
  list->AddItem("Macro1", CListBoxEx::kText);
  list->AddItem("A up", CListBoxEx::kIconA);
  list->AddItem("A down", CListBoxEx::kIconB);
  list->AddItem("120 ms", CListBoxEx::kIconC);
  list->AddItem("Indented", CListBoxEx::kIndentedText);
  // Row 2 is "A down", the selected row in the first shot.
  list->setCurrentRow(2);
  std::vector<std::pair<QString, QImage>> shots;
  shots.emplace_back("selected row", list->grab().toImage());
  // Moves over the centre of row 0 on the viewport, the widget that takes the list's mouse events.
  Hover(list->viewport(), list->visualItemRect(list->item(0)).center());
  shots.emplace_back("hover row 0", list->grab().toImage());
  // Editing is cancelled before the list is disabled, so the disabled shot shows no editor.
  list->StartEdit(0);
  shots.emplace_back("editing", list->grab().toImage());
  list->CancelEdit();
  list->setEnabled(false);
  shots.emplace_back("disabled", list->grab().toImage());
  SaveSheet("list_box", shots);
  // The editing and disabled shots must differ from the selected one; the hover shot is kept for
  // viewing.
  EXPECT_NE(shots[0].second, shots[2].second);
  EXPECT_NE(shots[0].second, shots[3].second);
}

TEST_F(ScreenshotsTest, WholePage) {
  // A mixed state, push unchecked and toggle checked, so the page shot shows both pictures.
  page_->push->SetCheck(0);
  page_->toggle->SetCheck(1);
  page_->slider->SetPos(7);
  page_->marker->SetValue(6);
  page_->progress->SetPos(60);
  page_->list->AddItem("Macro1", CListBoxEx::kText);
  page_->list->AddItem("Macro2", CListBoxEx::kText);
  const QImage shot = main_.grab().toImage();
  SaveSheet("page", {{"page in its window", shot}});
  // (21, 21) lies outside the page's radius-8 corner, so it must match (2, 2), the window outside
  // the page. (40, 30) lies inside the panel, which must show kPanel exactly.
  EXPECT_EQ(shot.pixel(kPageRect.x() + 1, kPageRect.y() + 1), shot.pixel(2, 2))
      << "the page's mask cuts its rounded corner";
  EXPECT_EQ(shot.pixel(kPageRect.x() + 20, kPageRect.y() + 10), kPanel.rgb());
}

TEST_F(ScreenshotsTest, WarningDialog) {
  // Built from the [GalleryWarning] section of the same skin, with main_ as parent.
  CWarningDlg dialog(skin_.Ini(), "GalleryWarning", &main_);
  std::vector<std::pair<QString, QImage>> shots;
  // The dialog's shape shows as the sheet's colour around its corners.
  auto shot = [&dialog] {
    QImage image(dialog.size(), QImage::Format_RGB32);
    image.fill(QColor(0x40, 0x44, 0x4C));
    QPainter p(&image);
    p.setClipRegion(dialog.mask());
    dialog.render(&p);
    return image;
  };
  // The callback returns early until test::ButtonsUp holds. The release on Cancel is the last
  // step, and the run's result must be kIdCancel.
  const int result = test::RunModal(dialog, [&] {
    if (!test::ButtonsUp(dialog)) return;
    shots.emplace_back("normal", shot());
    Hover(dialog.OkButton(), QPoint(5, 5));
    shots.emplace_back("OK hover", shot());
    Hover(dialog.OkButton(), QPoint(-5, -5));
    QTest::mousePress(dialog.CancelButton(), Qt::LeftButton);
    shots.emplace_back("Cancel pressed", shot());
    QTest::mouseRelease(dialog.CancelButton(), Qt::LeftButton);  // ends with Cancel
  });
  EXPECT_EQ(result, win::kIdCancel);
  // Exactly three shots means the callback got past ButtonsUp once; the sheet and the comparisons
  // need all three.
  ASSERT_EQ(shots.size(), 3u);
  SaveSheet("warning_dialog", shots);
  EXPECT_NE(shots[0].second, shots[1].second);
  EXPECT_NE(shots[0].second, shots[2].second);
}

}  // namespace
}  // namespace qm27
