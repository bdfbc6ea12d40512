// qm27t-xshot FILE: saves the whole X screen as a PNG picture, for the
// end-to-end run under a virtual X server.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm27t-xshot FILE\n");
    return 64;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(argv[1])) {
    std::fprintf(stderr, "qm27t-xshot: cannot grab the screen into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
