// qm27t-skingen FOLDER: draws the default skin into FOLDER (Setup.ini, the
// pictures it names, the menu pictures and the tray icons).
#include "qm27/skingen/skin_writer.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

// The painter needs no runtime folder; Qt's notice about a missing one is
// left out of the build output.
static void QuietRuntimeNotice(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.contains("XDG_RUNTIME_DIR")) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
  if (type == QtFatalMsg) std::abort();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm27t-skingen FOLDER\n");
    return 64;
  }
  // Painting text needs the font database, not a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietRuntimeNotice);
  QGuiApplication app(argc, argv);
  std::string error;
  if (!qm27::skingen::WriteSkin(argv[1], error)) {
    std::fprintf(stderr, "qm27t-skingen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
