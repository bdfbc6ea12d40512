/*
 * A skinned window built from one section of an INI skin, either a page inside a parent (kPage) or
 * a frameless top-level dialog (kDialog). Create and DoModal run OnInitDialog once. It loads the
 * background, optional shape mask, geometry and visibility flag, and gives a dialog its OK and
 * Cancel buttons. Controls come from CreateButton, CreateMarker and CreateSlider. Their rectangles
 * are read one after another through rectCursor_ in main-window coordinates: ToClient places the
 * controls, while the unshifted rectangle cuts the skin images. Button commands reach OnOK and
 * OnCancel through OnMessage.
 */
#include "qm27/controls/page_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <array>

#include "qm27/controls/d_marker.h"
#include "qm27/controls/png_slider.h"
#include "qm27/controls/window_shape.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

QRect ToQRect(const skin::SkinRect& r) { return QRect(r.x, r.y, r.width, r.height); }

QString ToQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

CPageDialog::CPageDialog(const skin::CINIFile& ini, std::string section, QWidget* parent, PageKind kind)
    : Window(parent), ini_(ini), section_(std::move(section)), kind_(kind) {
  // A page without a parent takes the dialog flags instead.
  if (kind_ == PageKind::kPage && parent) {
    setWindowFlags(Qt::Widget);
    hide();  // until its skin loading shows it
  } else {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  }
}

CPageDialog::~CPageDialog() { win::ReleaseCapture(this); }

bool CPageDialog::Create() {
  // Later calls do not reload; they return the first load's result.
  if (!initialised_) OnInitDialog();
  return skinLoaded_;
}

int CPageDialog::DoModal() {
  if (!initialised_) OnInitDialog();
  return exec();
}

void CPageDialog::OnInitDialog() {
  initialised_ = true;
  skinLoaded_ = LoadSkin();
  if (kind_ == PageKind::kDialog && skinLoaded_) CreateDialogButtons();
}

bool CPageDialog::LoadSkin() {
  // ReadRect hands the same rectCursor_ to the INI reader for every key, so each read starts from
  // the previous rectangle. Resetting here makes every skin load begin from a zero rectangle.
  rectCursor_ = {};
  return kind_ == PageKind::kDialog ? LoadDialogSkin() : LoadPageSkin();
}

bool CPageDialog::LoadPageSkin() {
  windowsRect_ = ReadWindowsRect();
  setGeometry(windowsRect_);
  const QImage normal = LoadImageKey(skin::kNormalImage);
  if (normal.isNull()) return false;
  // A page cuts its own region out of the full main-window skin image and drops the alpha channel.
  // A dialog keeps the whole image.
  background_ = QPixmap::fromImage(normal.copy(windowsRect_).convertToFormat(QImage::Format_RGB888));
  ApplyMask();
  // visable_ decides whether ShowPage(true) actually shows the page.
  visable_ = ReadNumber(skin::kVisable) > 0;
  show();
  return true;
}

bool CPageDialog::LoadDialogSkin() {
  const QImage normal = LoadImageKey(skin::kNormalImage);
  if (normal.isNull()) return false;
  background_ = QPixmap::fromImage(normal);
  ApplyMask();
  windowsRect_ = ReadWindowsRect();
  setGeometry(windowsRect_);
  visable_ = ReadNumber(skin::kVisable) > 0;
  return true;
}

void CPageDialog::CreateDialogButtons() {
  const QImage normal = LoadImageKey(skin::kNormalImage);
  const QImage over = LoadImageKey(skin::kOverImage);
  const QImage down = LoadImageKey(skin::kDownImage);
  struct Spec {
    std::string_view key;
    int id;
    CBitmapBtn** field;
  };
  // OK is read before Cancel, which matters because of the shared rectangle cursor. The normal
  // image doubles as the disabled image.
  for (const Spec& spec : std::array<Spec, 2>{{{skin::kKeyOKRect, win::kIdOk, &okButton_},
                                               {skin::kKeyCancleRect, win::kIdCancel, &cancelButton_}}}) {
    const QRect rect = ReadRect(spec.key);
    auto* button = new CBitmapBtn(this, spec.id);
    button->Create(rect, spec.id);
    button->SetImages(rect, &normal, &over, &down, &normal);
    *spec.field = button;
  }
  // This makes OK the button DefaultButton finds for Enter.
  okButton_->SetDefault(true);
}

void CPageDialog::ApplyMask() {
  const auto path = ini_.ReadImagePath(section_, skin::kBackGroundMaskImage);
  // Without a mask key the window stays rectangular.
  if (path.empty()) return;
  const QImage mask(ToQString(path));
  if (!mask.isNull()) win::ApplyWindowShape(this, MaskShape(mask));
}

// The window's own rectangle is not a control's: the first control key
// still starts from a zero rectangle.
QRect CPageDialog::ReadWindowsRect() const {
  skin::SkinRect rect{};
  ini_.ReadRect(section_, skin::kWindowsRect, rect);
  return ToQRect(rect);
}

QRect CPageDialog::ReadRect(std::string_view key) {
  ini_.ReadRect(section_, key, rectCursor_);
  return ToQRect(rectCursor_);
}

int CPageDialog::ReadNumber(std::string_view key, int fallback) const {
  // The value starts at fallback, which is what is returned when the reader leaves it unchanged.
  std::array<int32_t, 1> value{fallback};
  ini_.ReadNumbers(section_, key, value);
  return value[0];
}

QImage CPageDialog::LoadImageKey(std::string_view key) const {
  const auto path = ini_.ReadImagePath(section_, key);
  return path.empty() ? QImage() : QImage(ToQString(path));
}

QRect CPageDialog::ToClient(const QRect& mainWindowRect) const {
  if (kind_ == PageKind::kDialog) return mainWindowRect;
  // Example: a page at (100,40) places a control read at (130,60) at (30,20) inside itself.
  return mainWindowRect.translated(-windowsRect_.topLeft());
}

SkinPictures CPageDialog::LoadPictures() const {
  SkinPictures pictures{
      LoadImageKey(skin::kNormalImage), LoadImageKey(skin::kOverImage), LoadImageKey(skin::kDownImage), {}};
  pictures.disabled = pictures.normal;
  return pictures;
}

CBitmapBtn* CPageDialog::CreateButton(std::string_view rectKey, int id, const SkinPictures& pictures) {
  const QRect rect = ReadRect(rectKey);
  auto* button = new CBitmapBtn(this, id);
  button->Create(ToClient(rect), id);
  // Images are cut with the unshifted rectangle because the skin images cover the whole main
  // window.
  button->SetImages(rect, &pictures.normal, &pictures.over, &pictures.down, &pictures.disabled);
  return button;
}

CDMarker* CPageDialog::CreateMarker(std::string_view rectKey, int id, const SkinPictures& pictures) {
  const QRect rect = ReadRect(rectKey);
  auto* marker = new CDMarker(this);
  marker->Create(ToClient(rect), id);
  // The normal image becomes the marker's background and the down image its fill.
  marker->SetImages(rect, &pictures.normal, &pictures.down);
  return marker;
}

CPngHSliderBar* CPageDialog::CreateSlider(std::string_view rectKey, std::string_view thumbKey, int id,
                                          const SkinPictures& pictures) {
  const QRect rect = ReadRect(rectKey);
  auto* slider = new CPngHSliderBar(this);
  slider->CreateWithPicture(LoadImageKey(thumbKey), ToClient(rect), id);
  // The slider track is the bar's own geometry in parent coordinates, which is the frame the bar
  // maps release points into.
  slider->SetTrack(ToClient(rect));
  slider->SetBackground(rect, &pictures.normal);
  return slider;
}

void CPageDialog::ShowPage(bool show) {
  if (!show)
    hide();
  else if (visable_)
    this->show();
}

void CPageDialog::CentreOnOwner() {
  // The dialog centres on the owner's top-level frame, otherwise on the screen's available area.
  // With neither, it stays where it is.
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QRect area;
  if (owner)
    area = owner->frameGeometry();
  else if (const QScreen* s = screen())
    area = s->availableGeometry();
  if (area.isValid()) move(area.center() - rect().center());
}

void CPageDialog::OnOK() {
  // OK closes with kIdOk only when UpdateData returns true; otherwise the dialog stays open.
  if (UpdateData()) done(win::kIdOk);
}

void CPageDialog::OnCancel() { done(win::kIdCancel); }

// Escape and closing the window both go through OnCancel and end with kIdCancel.
void CPageDialog::reject() { OnCancel(); }

MessageResult CPageDialog::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand && kind_ == PageKind::kDialog) {
    if (lParam == win::HandleOf(okButton_) && okButton_) {
      OnOK();
      return 0;
    }
    if (lParam == win::HandleOf(cancelButton_) && cancelButton_) {
      OnCancel();
      return 0;
    }
  }
  return Window::OnMessage(message, wParam, lParam);
}

// Enter clicks the focused button of a dialog, else its default button (OK);
// Escape is the dialog's own Cancel.
void CPageDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad modifier is allowed so that numeric-pad Enter counts.
  const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
  if (kind_ != PageKind::kDialog || !enter || !plain) {
    Window::keyPressEvent(event);
    return;
  }
  auto* button = qobject_cast<CBitmapBtn*>(focusWidget());
  // A focused button belonging to another window is ignored in favour of this dialog's default
  // button.
  if (!button || button->window() != this) button = DefaultButton();
  if (button && button->isVisible() && button->isEnabled()) button->click();
  // Enter is accepted even when no button is clicked, so it goes no further.
  event->accept();
}

CBitmapBtn* CPageDialog::DefaultButton() const {
  // findChildren searches recursively, and the first default button wins.
  for (CBitmapBtn* button : findChildren<CBitmapBtn*>())
    if (button->IsDefault()) return button;
  return nullptr;
}

void CPageDialog::paintEvent(QPaintEvent* event) {
  if (background_.isNull()) {
    Window::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // A background smaller than the window is repeated.
  painter.drawTiledPixmap(rect(), background_);
}

void CPageDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    Window::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (kind_ == PageKind::kPage) {
    // A page hands the left press to its parent with position, buttons and modifiers.
    win::PostLeftPressToParent(this, pos, event->buttons(), event->modifiers());
  } else {
    // A top-level window moves itself; its owner is another window that must
    // not start moving too.
    win::BeginWindowMove(this, event->globalPosition().toPoint());
  }
}

}  // namespace qm27
