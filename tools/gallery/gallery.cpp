/*
 * Builds each window of a skin as a live Qt widget tree, reading rectangles and pictures from the
 * folder's Setup.ini and the control list from the skingen layout tables. GalleryPage fills a page
 * or dialog, GalleryMain lays pages over the main background, and GalleryMenu draws the function
 * menu with one sub-menu. The Specs table names every scene, and BuildScene picks which class to
 * build from it. Capture puts every control of a built scene into one state, grabs the picture and
 * then returns the scene to rest. WriteScreenshots runs Capture for every scene and every shot.
 */
#include "gallery.h"

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/bitmap_progress_bar.h"
#include "qm27/controls/d_marker.h"
#include "qm27/controls/list_box_ex.h"
#include "qm27/controls/page_dialog.h"
#include "qm27/controls/png_slider.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/skin/ini_file.h"
#include "qm27/lang/language_strings.h"
#include "qm27/skin/skin_catalogue.h"
#include "qm27/skingen/skin_layout.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace qm27::gallery {
namespace {

using skingen::Control;
using skingen::Look;

// Goes through the path's native narrow string, so the result depends on how std::filesystem
// encodes that path on the platform.
QString ToQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Texts the program fills in at run time, from the language file when it
// loaded, else these English ones.
QString Text(lang::LanguageId id, const char* fallback) {
  const std::u16string& text = lang::LanguageText(id);
  // An empty language text, whether missing or not loaded, falls back to the English literal.
  return text.empty() ? QString::fromUtf8(fallback) : QString::fromStdU16String(text);
}

using L = lang::LanguageId;

// The factory functions of the nine buttons.
QString SampleFunction(int button) {
  // Button 8 and any index past 8 land on the default case.
  switch (button) {
    case 0: return Text(L::MAJOR_FUN_LEFT_MOUSE_KEY, "Left button");
    case 1: return Text(L::MAJOR_FUN_RIGHT_MOUSE_KEY, "Right button");
    case 2: return Text(L::MAJOR_FUN_MIDDLE_MOUSE_KEY, "Middle button");
    case 3: return Text(L::MAJOR_FUN_FORWARD_MOUSE_KEY, "Forward button");
    case 4: return Text(L::MAJOR_FUN_BACKWARD_MOUSE_KEY, "Back button");
    case 5: return Text(L::MINOR_FUN_DPI_PLUS, "DPI up");
    case 6: return Text(L::MINOR_FUN_DPI_MINUS, "DPI down");
    case 7: return Text(L::MAJOR_FUN_FIRE_KEY, "Fire key");
    default: return Text(L::MINOR_FUN_CONFIGFILE_CIRCLE, "Cycle profiles");
  }
}

// The 22 main entries, in menu order.
QString MenuEntry(int index) {
  static const char* const fallback[22] = {
      "Macro",        "Media",         "Profile switch", "DPI switch",    "Apps & browser", "Left button",
      "Right button", "Middle button", "Double click",   "Shortcut…",     "Disabled",       "Forward button",
      "Back button",  "Scroll up",     "Scroll down",    "Scroll left",   "Scroll right",   "Launch program…",
      "Fire key",     "Combo key",     "Super key",      "Show this tool"};
  // Relies on the 22 menu ids being consecutive from MAJOR_FUN_MACRO; index must be 0 to 21, or
  // fallback is read out of bounds.
  return Text(static_cast<L>(static_cast<int>(L::MAJOR_FUN_MACRO) + index), fallback[index]);
}

// The media sub-menu, minors 2 to 9 in code order.
QString MediaEntry(int index) {
  static const char* const fallback[8] = {"Media player", "Previous track", "Next track", "Play/Pause",
                                          "Stop",         "Mute",           "Volume up",  "Volume down"};
  // Relies on the same consecutive-id rule from MINOR_FUN_MEDIA_OPEN_PLAYER; index must be 0 to 7.
  return Text(static_cast<L>(static_cast<int>(L::MINOR_FUN_MEDIA_OPEN_PLAYER) + index), fallback[index]);
}

QRect ReadRect(const skin::CINIFile& ini, const std::string& section, const std::string& key,
               QRect fallback) {
  // r starts as the layout's rectangle, so whatever ReadRect leaves unchanged keeps the layout
  // value.
  skin::SkinRect r{fallback.x(), fallback.y(), fallback.width(), fallback.height()};
  ini.ReadRect(section, key, r);
  return QRect(r.x, r.y, r.width, r.height);
}

QImage LoadKey(const skin::CINIFile& ini, const std::string& section, std::string_view key) {
  // A key whose path does not load gives a null QImage; callers check isNull or pass it on as is.
  return QImage(ToQString(ini.ReadImagePath(section, key)));
}

// A page or dialog of the skin with the controls its section names.
class GalleryPage : public CPageDialog {
 public:
  // Keeps a reference to the layout, so the skingen::Window must outlive the page.
  GalleryPage(const skin::CINIFile& ini, const skingen::Window& layout, QWidget* parent, PageKind kind)
      : CPageDialog(ini, layout.section, parent, kind), layout_(layout) {}

  void Init() { OnInitDialog(); }

 protected:
  bool LoadSkin() override {
    // The base skin is loaded first, before this page's pictures and controls are read.
    if (!CPageDialog::LoadSkin()) return false;
    normal_ = LoadImageKey(skin::kNormalImage);
    over_ = LoadImageKey(skin::kOverImage);
    down_ = LoadImageKey(skin::kDownImage);
    // A skin without a hover picture reuses the pressed picture for hover.
    if (over_.isNull()) over_ = down_;
    // Controls get ids from 100 in layout order, each added control taking the next one.
    int id = 100;
    for (const Control& c : layout_.controls) {
      // Dialogs skip their OK and Cancel keys here; the two buttons behind OkButton and
      // CancelButton are named after those keys below, so findChild by key, as the Live shot uses,
      // still reaches them.
      if (Kind() == PageKind::kDialog && (c.key == skin::kKeyOKRect || c.key == skin::kKeyCancleRect))
        continue;
      AddControl(c, id++);
    }
    if (OkButton()) OkButton()->setObjectName(QString::fromStdString(std::string(skin::kKeyOKRect)));
    if (CancelButton())
      CancelButton()->setObjectName(QString::fromStdString(std::string(skin::kKeyCancleRect)));
    return true;
  }

  // Nothing ends a gallery window: OK and Cancel only show their looks.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  // Page rectangles are mapped through ToClient; dialog rectangles are used as read.
  QRect Place(const QRect& r) const { return Kind() == PageKind::kPage ? ToClient(r) : r; }

  // The widget is placed at Place(r), while SetImages receives the unmapped skin rect r; the
  // normal picture doubles as the disabled one.
  CBitmapBtn* Button(const QString& name, const QRect& r, int id, const QImage& over, const QImage& down) {
    auto* button = new CBitmapBtn(this, id);
    button->setObjectName(name);
    button->Create(Place(r), id);
    button->SetImages(r, &normal_, &over, &down, &normal_);
    return button;
  }

  void AddControl(const Control& c, int id) {
    const std::string& section = layout_.section;
    // Every control reads its rect from the ini under its own key, with the layout rect as the
    // fallback.
    const QRect r = gallery::ReadRect(Ini(), section, c.key, c.rect);
    const QString name = QString::fromStdString(c.key);
    switch (c.look) {
      case Look::Edit: {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(Place(r));
        edit->setFrame(false);
        edit->setFocusPolicy(Qt::ClickFocus);  // no blinking cursor in the pictures
        edit->setStyleSheet(
            "QLineEdit { background: #111317; color: #E8EAF0; selection-background-color: #FF6A2B; }"
            "QLineEdit:disabled { color: #5B6270; }");
        QFont font("DejaVu Sans");
        font.setPixelSize(13);
        edit->setFont(font);
        // Sample texts are chosen by key, and the shortcut key box only in the
        // AssignAShortcutDialg section; any other edit shows the program path.
        edit->setText(c.key == "KeyEditRect" && section == "AssignAShortcutDialg" ? "F5"
                      : c.key == "EditMacroLoopRect"                              ? "3"
                      : c.key == "KeyEditModeNameRect"                            ? "Shooter"
                                                                                  : "/usr/bin/steam");
        return;
      }
      case Look::List: {
        auto* list = new CListBoxEx(this);
        list->setObjectName(name);
        list->Create(Place(r), id);
        list->SetColors(0xFFFFFFu, 0xF9C80Eu);
        // Only the key-sequence list gets the three macro icons from the skin and the mixed icon
        // rows; every other list shows plain macro names.
        if (c.key == "KeySequenceListRect") {
          list->SetIconPaths(ToQString(Ini().ReadImagePath(section, skin::kMacroKeyUpImage)),
                             ToQString(Ini().ReadImagePath(section, skin::kMacroKeyDownImage)),
                             ToQString(Ini().ReadImagePath(section, skin::kMacroKeyDelayImage)));
          list->AddItem("LCtrl", CListBoxEx::kIconB);
          list->AddItem("52 ms", CListBoxEx::kIconC);
          list->AddItem("C", CListBoxEx::kIconB);
          list->AddItem("84 ms", CListBoxEx::kIconC);
          list->AddItem("C", CListBoxEx::kIconA);
          list->AddItem("LCtrl", CListBoxEx::kIconA);
        } else {
          for (const char* macro : {"Reload", "Grenade", "Build wall"})
            list->AddItem(macro, CListBoxEx::kText);
        }
        return;
      }
      case Look::SliderBar: {
        // The X slider takes the "down" background picture and thumb alignment 0; every other
        // slider takes the "up" picture and alignment 1.
        const bool x = c.key == skin::kSliderbar_CPI_X_Rect;
        auto* bar = new CPngHSliderBar(this);
        bar->setObjectName(name);
        bar->CreateWithPicture(LoadKey(Ini(), section, x ? skin::kSliderDownBKImage : skin::kSliderUpBKImage),
                               Place(r), id);
        bar->SetTrack(Place(r));
        bar->SetRange(0, 10);
        bar->SetThumbAlignment(x ? 0 : 1);
        bar->SetBackground(r, &normal_);
        bar->SetPos(5);
        return;
      }
      case Look::Marker: {
        auto* marker = new CDMarker(this);
        marker->setObjectName(name);
        marker->Create(Place(r), id);
        // A marker with 6 steps gets the range 0 to 5 and starts at 6 / 3 = 2. The steps property
        // lets Reset restore this value and the Checked shot move the marker to its last step.
        marker->SetRange(0, c.steps - 1);
        marker->SetImages(r, &normal_, &down_);
        marker->SetValue(c.steps / 3);
        marker->setProperty("steps", c.steps);
        return;
      }
      case Look::Progress: {
        auto* bar = new CBitmapProgressBar(this);
        bar->setObjectName(name);
        bar->setGeometry(Place(r));
        bar->SetRange(0, 100);
        bar->SetImages(r, &normal_, &down_);
        bar->SetPos(60);
        // Unlike the controls made through Create, the progress bar is shown explicitly here.
        bar->show();
        return;
      }
      case Look::OwnImages: {
        auto* button = new CBitmapBtn(this, id);
        button->setObjectName(name);
        button->Create(Place(r), id);
        const QString normal = ToQString(Ini().ReadImagePath(section, c.ownNormalKey));
        button->LoadImages(normal, ToQString(Ini().ReadImagePath(section, c.ownOverKey)),
                           ToQString(Ini().ReadImagePath(section, c.ownDownKey)), normal);
        // The stop-record button starts hidden, so Visible leaves it out of the hover composite.
        if (c.key == skin::kKeyStopRecordRect) button->hide();
        return;
      }
      case Look::MouseKey: {
        // Mouse keys use the pressed picture for hover too, and press feedback is turned off.
        CBitmapBtn* button = Button(name, r, id, down_, down_);
        button->SetPressFeedback(false);
        return;
      }
      case Look::Led: {
        Button(name, r, id, over_, down_);
        // The display-only twin the sensitivity page puts below each chooser.
        CBitmapBtn* twin = Button(name + "-twin", r.translated(0, 11), id + 1000, over_, down_);
        twin->SetFontHeight(10);
        return;
      }
      case Look::KeyRow: {
        CBitmapBtn* button = Button(name, r, id, over_, down_);
        // The key's last character picks the function: "KeyImageRect_0" gives "Left button". A
        // non-digit gives digitValue -1 and falls to "Cycle profiles".
        const int k = name.back().digitValue();
        button->SetCaption(SampleFunction(k));
        return;
      }
      // Every other look becomes a plain bitmap button using the page's three pictures.
      default: Button(name, r, id, over_, down_); return;
    }
  }

  const skingen::Window& layout_;
  QImage normal_, over_, down_;
};

// The main window: its background, its buttons and the pages of one tab.
class GalleryMain : public QWidget {
 public:
  GalleryMain(const skin::CINIFile& ini, const QStringList& pages, QWidget* parent = nullptr)
      : QWidget(parent) {
    const std::string section(skin::kSectionMainWindow);
    background_ = QPixmap::fromImage(LoadKey(ini, section, skin::kBackGroundImage));
    // Without a background picture, the window takes the skingen default main size.
    setFixedSize(background_.isNull() ? QSize(skingen::kMainWidth, skingen::kMainHeight)
                                      : background_.size());
    const QImage normal = LoadKey(ini, section, skin::kNormalImage);
    const QImage over = LoadKey(ini, section, skin::kOverImage);
    const QImage down = LoadKey(ini, section, skin::kDownImage);
    const QImage disabled = LoadKey(ini, section, skin::kDisableImage);
    // Main-window buttons are numbered from 1 in layout order.
    int id = 1;
    for (const Control& c : skingen::FindWindow(section)->controls) {
      const QRect r = ReadRect(ini, section, c.key, c.rect);
      auto* button = new CBitmapBtn(this, id);
      button->setObjectName(QString::fromStdString(c.key));
      button->Create(r, id++);
      button->SetImages(r, &normal, &over, &down, &disabled);
    }
    // Each page listed in the spec becomes a child GalleryPage over the background, and Init runs
    // its OnInitDialog.
    for (const QString& page : pages) {
      const skingen::Window* layout = skingen::FindWindow(page.toStdString());
      auto* widget = new GalleryPage(ini, *layout, this, PageKind::kPage);
      widget->Init();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
  }

 private:
  QPixmap background_;
};

// The function menu: the main column from the "Defualt" pictures with the
// program's captions, and one sub-menu drawn by the menu code in the skin's colours.
class GalleryMenu : public QWidget {
 public:
  explicit GalleryMenu(const std::filesystem::path& folder, QWidget* parent = nullptr) : QWidget(parent) {
    // Pictures are read from the skin's "Defualt" subfolder, spelled as it stands.
    const auto picture = [&](const char* name) { return QImage(ToQString(folder / "Defualt" / name)); };
    const QImage n = picture("button_menu_n.png"), o = picture("button_menu_o.png"),
                 d = picture("button_menu_d.png");
    const int width = n.isNull() ? 128 : n.width();
    // The window is two columns wide plus 16 pixels for the sub-menu. The fallback height 374
    // equals 22 rows of 17 pixels.
    setFixedSize(2 * width + 16, n.isNull() ? 374 : n.height());
    for (int i = 0; i < 22; ++i) {
      const QRect r(0, 17 * i, width, 17);
      auto* button = new CBitmapBtn(this, i + 1);
      button->setObjectName(QString("entry%1").arg(i + 1));
      button->Create(r, i + 1);
      button->SetImages(r, &n, &o, &d, &n);
      button->SetCaption(MenuEntry(i), 5, CBitmapBtn::kLeft);
    }
    // Sub-menu of "Media", beside its entry.
    const int count = 8;
    const SubMenuColours colours = ReadSubMenuColours(skin::CINIFile(folder / "Setup.ini"));
    // Both sub-menu pictures are generated from the skin's colours at the menu width, tall enough
    // for count rows.
    const QImage normal = SubMenuNormalPicture(colours, width, count);
    const QImage highlight = SubMenuHighlightPicture(colours, width, count);
    for (int i = 0; i < count; ++i) {
      const QRect r(0, 17 * i, width, 17);
      auto* button = new CBitmapBtn(this, 100 + i);
      button->setObjectName(QString("sub%1").arg(i + 1));
      // Each sub-entry is shifted one column right and one row down, so sub i sits at y = 17 * (i
      // + 1), level with the "Media" entry at index 1. The picture rect r stays unshifted.
      button->Create(r.translated(width, 17), 100 + i);
      button->SetImages(r, &normal, &highlight, &highlight, &normal);
      button->SetCaption(MediaEntry(i), 5, CBitmapBtn::kLeft);
    }
  }

 protected:
  // The menu has no background picture; the panel colour fills the space the buttons leave.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), skingen::palette::kPanel); }
};

struct SceneSpec {
  const char* name;
  // Empty for main-window and menu scenes; for dialog scenes it names the dialog section, and for
  // the rest the names go in pages.
  const char* window;  // page sections shown in the main window, or a dialog section
  bool dialog;
  QStringList pages;
  // Matched against object names, which are the skin keys, or entryN and subN in the menu.
  QStringList liveChecked;  // buttons checked in the "live" picture
};

const std::vector<SceneSpec>& Specs() {
  // The order here sets the order of SceneNames, of the scene list and of the screenshot run. The
  // 14 scenes times 6 shots plus the background make 85 files.
  static const std::vector<SceneSpec> specs = {
      {"main-buttons",
       "",
       false,
       {"MousePictruePage", "KeyDefineSettingPage"},
       {"KeyKeyDefineSettingRect", "KeyConfigFile1Rect", "KeyImageRect_0"}},
      {"main-sensitivity",
       "",
       false,
       {"SensitivitySettingPage"},
       {"KeySensitivitySettingRect", "KeyConfigFile1Rect", "KeyDPIRect_2", "KeyDPILevel1_1", "KeyDPILevel2_2",
        "KeyDPILevel3_3", "KeyDPILevel4_4", "KeyDPILevel5_5", "KeyDPILevel6_6", "Key_X_Y_SYN_Rect"}},
      {"main-lighting",
       "",
       false,
       {"LightSettingPage"},
       {"KeyLightSettingRect", "KeyConfigFile1Rect", "KeyLightSwitchONRect",
        "KeyLightEffectTypeBreathingRect", "KeyDPI1200", "KeyPinkRect"}},
      {"main-advanced",
       "",
       false,
       {"AdvanceSettingPage", "SystemSettingPage"},
       {"KeyAdvanceSettingRect", "KeyConfigFile2Rect", "KeyRect_1000HZ", "KeyRect_FireSpeed3",
        "KeyRect_MousePrecision"}},
      {"progress", "", false, {"ApplyProgressDialog"}, {"KeyKeyDefineSettingRect", "KeyConfigFile1Rect"}},
      {"dialog-profile", "CreateProfileDialog", true, {}, {}},
      {"dialog-shortcut", "AssignAShortcutDialg", true, {}, {"KeyCtrlRect", "KeyShiftRect"}},
      {"dialog-program", "AssignAProgramToExecutonDialg", true, {}, {}},
      {"dialog-macro", "MacroManagerDialog", true, {}, {"KeyDelayOnOffRect"}},
      {"warning-restore", "RestoreWarningDialog", true, {}, {}},
      {"warning-left-button", "SingleKeyWarningDialog", true, {}, {}},
      {"warning-macro-in-use", "MacroListDeleteWarningDialog", true, {}, {}},
      {"warning-macro-name", "MacroListRenameWarningDialog", true, {}, {}},
      {"menu", "", false, {}, {"entry2", "sub4"}},
  };
  return specs;
}

const SceneSpec* FindSpec(const QString& name) {
  // Linear search that returns the first spec whose name matches, or null.
  for (const SceneSpec& s : Specs())
    if (name == s.name) return &s;
  return nullptr;
}

template <typename T>
QList<T*> Visible(QWidget& scene) {
  QList<T*> out;
  // isVisibleTo skips controls hidden inside the scene, such as the stop-record button.
  for (T* w : scene.findChildren<T*>())
    if (w->isVisibleTo(&scene)) out.push_back(w);
  return out;
}

// Every control back at rest.
void Reset(QWidget& scene) {
  // Undoes every state Capture can set: buttons enabled, released and unchecked, and sliders and
  // markers re-enabled.
  for (CBitmapBtn* b : scene.findChildren<CBitmapBtn*>()) {
    b->setEnabled(true);
    b->setDown(false);
    b->SetCheck(0);
  }
  for (QWidget* w : scene.findChildren<QWidget*>()) w->setEnabled(true);
  for (CPngHSliderBar* bar : scene.findChildren<CPngHSliderBar*>()) bar->Enable(true);
  // Markers return to steps / 3, the same start value AddControl gives them.
  for (CDMarker* m : scene.findChildren<CDMarker*>()) m->SetValue(m->property("steps").toInt() / 3);
}

QImage Grab(QWidget& scene) {
  // Pending paints and state changes are processed first, so the grab shows the latest state.
  QApplication::processEvents();
  return scene.grab().toImage();
}

// Hover needs the pointer on the button; each button is lit in turn and
// its picture laid onto the scene.
QImage HoverComposite(QWidget& scene) {
  // Starts from the resting picture and pastes each lit button over its own spot. Only one button
  // can be under the pointer at a time, so each is moved onto, grabbed and left before the next.
  QImage image = Grab(scene);
  QPainter painter(&image);
  for (CBitmapBtn* b : Visible<CBitmapBtn>(scene)) {
    const QPointF local(b->width() / 2.0, b->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, local, b->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    painter.drawPixmap(b->mapTo(&scene, QPoint(0, 0)), b->grab());
    QEvent leave(QEvent::Leave);
    // The Leave event drops the hover so the next button's grab does not show this one lit.
    QApplication::sendEvent(b, &leave);
  }
  return image;
}

}  // namespace

const char* ShotName(Shot shot) {
  switch (shot) {
    case Shot::Normal: return "normal";
    case Shot::Hover: return "hover";
    case Shot::Pressed: return "pressed";
    case Shot::Checked: return "checked";
    case Shot::Disabled: return "disabled";
    case Shot::Live: return "live";
  }
  return "";
}

QStringList SceneNames() {
  QStringList names;
  for (const SceneSpec& s : Specs()) names << s.name;
  return names;
}

std::unique_ptr<QWidget> BuildScene(const QString& name, const std::filesystem::path& folder) {
  const SceneSpec* spec = FindSpec(name);
  // An unknown name returns null before any ini is read.
  if (!spec) return nullptr;
  const skin::CINIFile ini(folder / "Setup.ini");
  std::unique_ptr<QWidget> scene;
  // The menu is recognised by name before the dialog flag is checked; it reads the skin folder
  // itself rather than the ini built here.
  if (name == "menu") {
    scene = std::make_unique<GalleryMenu>(folder);
  } else if (spec->dialog) {
    auto page =
        std::make_unique<GalleryPage>(ini, *skingen::FindWindow(spec->window), nullptr, PageKind::kDialog);
    page->Init();
    scene = std::move(page);
  } else {
    scene = std::make_unique<GalleryMain>(ini, spec->pages);
  }
  // The object name carries the scene name, which the Live shot uses to find its spec again.
  scene->setObjectName(name);
  scene->setWindowTitle("QM27T skin: " + name);
  return scene;
}

QImage Capture(QWidget& scene, Shot shot) {
  // Resetting before and after each capture keeps one state from leaking into the next picture;
  // the test relies on a Normal capture repeating exactly.
  Reset(scene);
  QImage image;
  switch (shot) {
    case Shot::Normal: image = Grab(scene); break;
    case Shot::Hover: image = HoverComposite(scene); break;
    case Shot::Pressed:
      // Pressed holds every bitmap button down at once.
      for (CBitmapBtn* b : scene.findChildren<CBitmapBtn*>()) b->setDown(true);
      image = Grab(scene);
      break;
    case Shot::Checked:
      for (CBitmapBtn* b : scene.findChildren<CBitmapBtn*>()) b->SetCheck(1);
      // Markers move to their last step, steps - 1.
      for (CDMarker* m : scene.findChildren<CDMarker*>()) m->SetValue(m->property("steps").toInt() - 1);
      image = Grab(scene);
      break;
    case Shot::Disabled:
      for (QWidget* w : scene.findChildren<QWidget*>()) w->setEnabled(false);
      // Sliders get their own Enable call on top of setEnabled.
      for (CPngHSliderBar* bar : scene.findChildren<CPngHSliderBar*>()) bar->Enable(false);
      image = Grab(scene);
      break;
    case Shot::Live: {
      const SceneSpec* spec = FindSpec(scene.objectName());
      // A scene whose name matches no spec gets the resting picture as its Live shot.
      if (spec)
        for (const QString& key : spec->liveChecked)
          if (auto* b = scene.findChild<CBitmapBtn*>(key)) b->SetCheck(1);
      image = Grab(scene);
      break;
    }
  }
  Reset(scene);
  return image;
}

QStringList WriteScreenshots(const std::filesystem::path& skinFolder, const QString& dir, QString& error) {
  QStringList written;
  // A directory that cannot be made shows up later as a failed save.
  QDir().mkpath(dir);
  const auto save = [&](const QImage& image, const QString& file) {
    const QString path = QDir(dir).filePath(file);
    // A null image counts as a failure, as does a failed write; either one sets error.
    if (image.isNull() || !image.save(path)) {
      error = "cannot write " + path;
      return false;
    }
    written << path;
    return true;
  };
  const skin::CINIFile ini(skinFolder / "Setup.ini");
  // The background is saved first; if it is missing, nothing else is written.
  if (!save(LoadKey(ini, std::string(skin::kSectionMainWindow), skin::kBackGroundImage),
            "main-background.png"))
    return written;
  for (const QString& name : SceneNames()) {
    // Names come from the same table that BuildScene searches, so every scene here builds.
    std::unique_ptr<QWidget> scene = BuildScene(name, skinFolder);
    scene->show();
    // The scene is shown, activated and given a round of events before the first capture.
    scene->activateWindow();
    QApplication::processEvents();
    for (Shot shot : kAllShots)
      if (!save(Capture(*scene, shot), name + "-" + ShotName(shot) + ".png")) return written;
  }
  return written;
}

}  // namespace qm27::gallery
