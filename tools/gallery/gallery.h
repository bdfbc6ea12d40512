// The skin gallery: every window of the skin built from the skin folder
// with its live controls, for looking at and for screenshots.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

namespace qm27::gallery {

// States a screenshot shows every control in.
enum class Shot { Normal, Hover, Pressed, Checked, Disabled, Live };

const char* ShotName(Shot shot);
inline constexpr Shot kAllShots[] = {Shot::Normal,  Shot::Hover,    Shot::Pressed,
                                     Shot::Checked, Shot::Disabled, Shot::Live};

// The scenes: the main window with each tab's pages, the progress dialog
// over the main window, every dialog, and the function menu.
QStringList SceneNames();

// Builds one scene as a top-level widget from the skin in folder. Null for
// an unknown name.
std::unique_ptr<QWidget> BuildScene(const QString& name, const std::filesystem::path& folder);

// A picture of a built scene with every control in one state.
QImage Capture(QWidget& scene, Shot shot);

// Writes "<scene>-<state>.png" for every scene and state, and
// "main-background.png", into dir. Returns the files written; a message in
// error when something failed.
QStringList WriteScreenshots(const std::filesystem::path& skinFolder, const QString& dir, QString& error);

}  // namespace qm27::gallery
