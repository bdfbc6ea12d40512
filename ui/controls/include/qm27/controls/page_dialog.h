// CPageDialog: the base of every skinned page and dialog.
//
// A window reads its section of the skin description: where it sits
// ("WindowsRect"), its background ("NormalImage"), its shape
// ("BackGroundMaskImage") and whether the owner may show it ("Visable").
// Three kinds share that:
//  - kPage: a page inside the main window. Its rectangles are main-window
//    coordinates; its background is the piece of the full-window picture
//    under it; a press on its empty area goes on to the main window.
//  - kPopup: the same skin keys on a frameless top-level window.
//  - kDialog: a small modal dialog (the warning dialogs and the profile
//    dialog family). Its whole "NormalImage" is the background, its
//    rectangles are its own coordinates, it gets an OK and a Cancel button
//    cut from its pictures, and a press on its body moves it.
// Derived windows override LoadSkin, call the base first, then read their
// own keys and create their controls.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/skin/ini_file.h"
#include "qm27/qtwin/qtwin.h"

namespace qm27 {

enum class PageKind { kPage, kPopup, kDialog };

class CDMarker;
class CPngHSliderBar;

// A window's full-size state pictures, from which its controls are cut.
struct SkinPictures {
  QImage normal;
  QImage over;
  QImage down;
  QImage disabled;
};

class CPageDialog : public win::Window<QDialog> {
  Q_OBJECT

 public:
  CPageDialog(const skin::CINIFile& ini, std::string section, QWidget* parent,
              PageKind kind = PageKind::kPage);
  ~CPageDialog() override;

  // The initial step of a modeless window: loads the skin (a page shows
  // itself at the end). Returns whether the skin loaded.
  bool Create();
  // A modal run of a dialog: loads the skin, creates the buttons, runs.
  // Returns win::kIdOk or win::kIdCancel.
  int DoModal();

  // Shows the window only when the skin lets it be shown; always hides.
  void ShowPage(bool show);
  // Puts a top-level window's centre on its owner's centre (the profile
  // dialogs open there); without an owner, on the screen's centre.
  void CentreOnOwner();
  // Closing a dialog any other way is a Cancel.
  void reject() override;

  bool SkinLoaded() const { return skinLoaded_; }
  bool VisableSet() const { return visable_; }
  PageKind Kind() const { return kind_; }
  const skin::CINIFile& Ini() const { return ini_; }
  const std::string& Section() const { return section_; }
  // "WindowsRect" as read (x, y, width, height).
  QRect WindowsRect() const { return windowsRect_; }
  CBitmapBtn* OkButton() const { return okButton_; }
  CBitmapBtn* CancelButton() const { return cancelButton_; }
  // The button that Enter clicks when no button has the focus (a dialog's OK).
  CBitmapBtn* DefaultButton() const;

  // A rectangle of the window's section. Reads go through one rectangle, so
  // a missing key gives the rectangle of the key read before it (zero for
  // the first).
  QRect ReadRect(std::string_view key);
  // A number of the section; `fallback` when the key is missing.
  int ReadNumber(std::string_view key, int fallback = 0) const;
  // The picture an image key of the section names; null when missing or
  // undecodable.
  QImage LoadImageKey(std::string_view key) const;
  // A rectangle in main-window coordinates as this page's own coordinates.
  QRect ToClient(const QRect& mainWindowRect) const;

  // "NormalImage", "OverImage" and "DownImage" of the section; the normal
  // picture serves as the disabled one.
  SkinPictures LoadPictures() const;
  // Controls placed at a rectangle key: each sits at the converted
  // rectangle and cuts its pictures at the rectangle as read.
  CBitmapBtn* CreateButton(std::string_view rectKey, int id, const SkinPictures& pictures);
  // A marker showing the normal picture's piece with the down picture's as fill.
  CDMarker* CreateMarker(std::string_view rectKey, int id, const SkinPictures& pictures);
  // A slider bar on the normal picture's piece with the thumb picture named
  // by thumbKey; its track is the bar's own rectangle.
  CPngHSliderBar* CreateSlider(std::string_view rectKey, std::string_view thumbKey, int id,
                               const SkinPictures& pictures);

 protected:
  // The initial-dialog step: loads the skin; a dialog then gets its buttons.
  virtual void OnInitDialog();
  // The skin loading step of the window's kind. Derived windows call it
  // first and return false when it did.
  virtual bool LoadSkin();
  // OK: the dialog's data exchange, then the end with kIdOk.
  virtual bool UpdateData() { return true; }
  virtual void OnOK();
  virtual void OnCancel();

  MessageResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRect ReadWindowsRect() const;
  bool LoadPageSkin();
  bool LoadDialogSkin();
  void CreateDialogButtons();
  void ApplyMask();

  skin::CINIFile ini_;
  std::string section_;
  PageKind kind_;
  skin::SkinRect rectCursor_;
  QRect windowsRect_;
  QPixmap background_;
  bool visable_ = true;
  bool skinLoaded_ = false;
  bool initialised_ = false;
  CBitmapBtn* okButton_ = nullptr;
  CBitmapBtn* cancelButton_ = nullptr;
};

// CWarningDlg: a skinned question with OK and Cancel; the message is part
// of its pictures.
class CWarningDlg : public CPageDialog {
  Q_OBJECT

 public:
  CWarningDlg(const skin::CINIFile& ini, std::string section, QWidget* parent)
      : CPageDialog(ini, std::move(section), parent, PageKind::kDialog) {}
};

}  // namespace qm27
