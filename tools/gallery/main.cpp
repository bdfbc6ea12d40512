// qm27t-gallery: shows the skin's windows with live controls.
//   qm27t-gallery [--skin FOLDER] [--language FILE] [SCENE]
//                                   a list of scenes, or one scene
//   qm27t-gallery [--skin FOLDER] [--language FILE] --screenshot DIR
//                                   PNGs of every scene in every state
// The texts the program fills in (menu entries, button functions) come from
// FILE, by default the Language.xml beside the skin.
#include "gallery.h"

#include "qm27/lang/language_strings.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Offscreen, hovering a button asks for a mouse grab and shaping a dialog
// for a window mask, which that platform does not offer; the pictures need
// neither (nor a runtime folder), so those notices are left out of the
// screenshot run.
static void QuietOffscreenNotices(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.contains("This plugin does not support") || message.contains("XDG_RUNTIME_DIR")) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
  if (type == QtFatalMsg) std::abort();
}

int main(int argc, char** argv) {
  QString shotDir, scene, skin, language;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == "--screenshot" && i + 1 < argc) {
      shotDir = QString::fromLocal8Bit(argv[++i]);
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (arg == "--language" && i + 1 < argc) {
      language = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--skin" && i + 1 < argc) {
      skin = QString::fromLocal8Bit(argv[++i]);
    } else if (!arg.startsWith("-") && scene.isEmpty()) {
      scene = arg;
    } else {
      std::fprintf(stderr,
                   "usage: qm27t-gallery [--skin FOLDER] [--language FILE] [--screenshot DIR | SCENE]\n");
      return 64;
    }
  }
  if (!shotDir.isEmpty()) qInstallMessageHandler(QuietOffscreenNotices);
  QApplication app(argc, argv);
  const std::filesystem::path folder =
      skin.isEmpty() ? QCoreApplication::applicationDirPath().toStdString() : skin.toStdString();
  const std::filesystem::path languageFile = language.isEmpty()
                                                 ? folder / qm27::lang::kLanguageFileName
                                                 : std::filesystem::path(language.toStdString());
  if (!qm27::lang::LoadLanguageStrings(languageFile))
    std::fprintf(stderr, "qm27t-gallery: %s did not load; showing built-in English texts\n",
                 languageFile.string().c_str());

  if (!shotDir.isEmpty()) {
    QString error;
    const QStringList files = qm27::gallery::WriteScreenshots(folder, shotDir, error);
    if (!error.isEmpty()) {
      std::fprintf(stderr, "qm27t-gallery: %s\n", qPrintable(error));
      return 1;
    }
    std::printf("%lld pictures in %s\n", static_cast<long long>(files.size()), qPrintable(shotDir));
    return 0;
  }

  std::vector<std::unique_ptr<QWidget>> open;
  const auto show = [&](const QString& name) {
    std::unique_ptr<QWidget> window = qm27::gallery::BuildScene(name, folder);
    if (!window) return false;
    window->show();
    open.push_back(std::move(window));
    return true;
  };
  if (!scene.isEmpty()) {
    if (!show(scene)) {
      std::fprintf(stderr, "qm27t-gallery: no scene \"%s\"; scenes: %s\n", qPrintable(scene),
                   qPrintable(qm27::gallery::SceneNames().join(", ")));
      return 64;
    }
    return app.exec();
  }
  QListWidget list;
  list.setWindowTitle("QM27T skin gallery");
  list.addItems(qm27::gallery::SceneNames());
  QObject::connect(&list, &QListWidget::itemActivated, [&](QListWidgetItem* item) { show(item->text()); });
  list.resize(260, 360);
  list.show();
  return app.exec();
}
