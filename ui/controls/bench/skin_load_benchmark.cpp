// How long a skinned page takes to come up: decoding the full-window
// pictures, cutting a piece per control state, and shaping windows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "qm27/controls/page_dialog.h"
#include "qm27/controls/window_shape.h"

namespace qm27 {
namespace {

// The full-window picture size; the page's WindowsRect (200,60,740,520) ends at 940,580, inside
// it.
const QSize kMainSize(960, 620);
constexpr int kButtons = 90;  // the sensitivity page's count

QImage RoundedMask(QSize size) {
  QImage mask(size, QImage::Format_RGB32);
  mask.fill(qRgb(255, 0, 255));
  QPainter p(&mask);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRect(QPoint(0, 0), size), 24, 24);
  return mask;
}

// The lighter rectangles sit exactly at the Key rectangles written below, so each button's cut
// piece differs per state picture.
QImage Picture(QColor colour) {
  QImage image(kMainSize, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  for (int i = 0; i < kButtons; ++i)
    p.fillRect(QRect(220 + (i % 10) * 70, 80 + (i / 10) * 52, 62, 40), colour.lighter(140));
  return image;
}

class BenchSkin {
 public:
  BenchSkin() {
    QDir(dir_.path()).mkdir("p");
    Picture(QColor(0x26, 0x2A, 0x33)).save(dir_.filePath("p/n.png"));
    Picture(QColor(0x32, 0x37, 0x43)).save(dir_.filePath("p/o.png"));
    Picture(QColor(0xFF, 0x6A, 0x2B)).save(dir_.filePath("p/d.png"));
    // Magenta (full red and blue) is the colour MaskShape cuts away, leaving the black rounded
    // rectangle.
    RoundedMask(QSize(740, 520)).save(dir_.filePath("p/m.bmp"));
    QString text =
        "[Page]\nWindowsRect=200,60,740,520\nNormalImage=p\\n.png\n"
        "OverImage=p\\o.png\nDownImage=p\\d.png\nBackGroundMaskImage=p\\m.bmp\n"
        "Visable=1\n";
    // Ten keys per row, nine rows: Key89 sits at 850,496, ending at 912,536, inside both the page
    // and the pictures.
    for (int i = 0; i < kButtons; ++i)
      text += QString("Key%1=%2,%3,62,40\n").arg(i).arg(220 + (i % 10) * 70).arg(80 + (i / 10) * 52);
    QFile ini(dir_.filePath("Setup.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(text.toUtf8());
  }
  // A new CINIFile is built from the file on each call, so each benchmark iteration opens it
  // afresh.
  skin::CINIFile Ini() const { return skin::CINIFile(dir_.filePath("Setup.ini").toStdString()); }

 private:
  QTemporaryDir dir_;
};

class ButtonPage : public CPageDialog {
 public:
  ButtonPage(const skin::CINIFile& ini, QWidget* parent) : CPageDialog(ini, "Page", parent) {}

 protected:
  bool LoadSkin() override {
    if (!CPageDialog::LoadSkin()) return false;
    // Decoded once and shared by all the buttons, so the cost timed is one decode per state plus
    // ninety cuts.
    const SkinPictures pictures = LoadPictures();
    for (int i = 0; i < kButtons; ++i) CreateButton(QString("Key%1").arg(i).toStdString(), i, pictures);
    return true;
  }
};

void BM_MaskShape(benchmark::State& state) {
  const QImage mask = RoundedMask(kMainSize);
  for (auto _ : state) benchmark::DoNotOptimize(MaskShape(mask));
}
BENCHMARK(BM_MaskShape)->Unit(benchmark::kMillisecond);

void BM_PageWithNinetyButtons(benchmark::State& state) {
  // Built once outside the timed loop, so writing the pictures and the description is not
  // measured.
  BenchSkin skin;
  QWidget main;
  main.resize(kMainSize);
  for (auto _ : state) {
    // The page is destroyed at the end of each iteration, so tearing down its buttons is timed
    // too.
    ButtonPage page(skin.Ini(), &main);
    benchmark::DoNotOptimize(page.Create());
  }
}
BENCHMARK(BM_PageWithNinetyButtons)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm27

int main(int argc, char** argv) {
  // Set before QApplication exists so that widgets and pixmaps work without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
