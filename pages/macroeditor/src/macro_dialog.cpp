/*
 * Runs the macro manager over a working copy of the store's macros, which the constructor takes
 * and only OnOK writes back through BuildMacroStore. The name list's rows stay in step with
 * macroList_ index for index, and most actions first re-read currentIndex_ from the list's
 * selection, then redraw through RefreshMacroView. Captured keys arrive as kHookKeyMsg messages,
 * and while recording, mouse buttons pressed on the dialog are sent as the same message, so both
 * go through OnKeyEvent into RecordKeyEvent. OnMessage sends button commands to OnCommand, and
 * every edit first commits any rename typed into the name row. RunMacroManager saves the store
 * only when the dialog ends with OK.
 */
#include "qm27/macroeditor/macro_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/list_box_ex.h"
#include "qm27/keycapture/key_names.h"
#include "qm27/lang/language_strings.h"
#include "qm27/macroeditor/macro_recording.h"
#include "qm27/skin/skin_catalogue.h"

namespace qm27 {
namespace {

using macroeditor::ClampLoopCount;
using macroeditor::ParseLoopCount;

// The release flag sent with a mouse button, the same 0x80 that RecordKeyEvent reads as a key
// release.
constexpr LParam kReleased = 0x80;
// Mouse buttons as the macro records them.
constexpr uint32_t kLeftButtonCode = 1;
constexpr uint32_t kRightButtonCode = 2;
constexpr uint32_t kMiddleButtonCode = 4;

// A colour of the section ("R,G,B"); none when the skin leaves it out or
// writes something else.
std::optional<QColor> ReadColour(const skin::CINIFile& ini, std::string_view section, std::string_view key) {
  int32_t rgb[4] = {};
  // Only exactly three numbers, each from 0 to 255, make a colour: "10,20" or "10,20,300" give
  // none, and the caller then uses a default.
  if (ini.ReadNumbers(section, key, rgb) != 3) return std::nullopt;
  for (int32_t c : {rgb[0], rgb[1], rgb[2]})
    if (c < 0 || c > 255) return std::nullopt;
  return QColor(rgb[0], rgb[1], rgb[2]);
}

// A list in the skin's own colours gets a slim scroll bar in them too,
// rather than the desktop's light one.
void StyleScrollBar(CListBoxEx& list, const QColor& background) {
  const QColor text = list.TextColor();
  // The handle takes the midpoint of the text and background colours, so white text on black gives
  // a mid grey that stands out from both.
  const QColor handle =
      QColor::fromRgbF((text.redF() + background.redF()) / 2, (text.greenF() + background.greenF()) / 2,
                       (text.blueF() + background.blueF()) / 2);
  // The bar is 10 px wide, its arrow buttons get no height, and its page area is left transparent
  // so the background colour shows.
  list.verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: %1; width: 10px; margin: 0; }"
                     "QScrollBar::handle:vertical { background: %2; min-height: 24px; border-radius: 3px;"
                     " margin: 2px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
          .arg(background.name(), handle.name()));
}

// Keys the dialog never acts on: they would press a button or end the
// dialog in the middle of a recording.
bool IsTakenKey(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Cancel: return true;
    // Pause counts only with Ctrl held; a plain Pause press passes through to be recorded like any
    // other key.
    case Qt::Key_Pause:  // Ctrl+Break
      return event.modifiers().testFlag(Qt::ControlModifier);
    default: return false;
  }
}

bool IsKeyEvent(const QEvent& event) {
  return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
}

QString ImagePath(const skin::CINIFile& ini, std::string_view section, std::string_view key) {
  return QString::fromStdString(ini.ReadImagePath(section, key).string());
}

// The macro manager's warnings open over the middle of the manager.
class MacroWarning : public CWarningDlg {
 public:
  MacroWarning(const skin::CINIFile& ini, std::string_view section, QWidget* owner)
      : CWarningDlg(ini, std::string(section), owner) {}

 protected:
  void OnInitDialog() override {
    CWarningDlg::OnInitDialog();
    // The base initialisation runs first, then the warning is centred over its owner, which
    // ShowWarning passes as the manager itself.
    CentreOnOwner();
  }
};

}  // namespace

CMacroDialog::CMacroDialog(const skin::CINIFile& ini, MacroStore& store, int currentIndex,
                           const ProfileSet& profiles, QWidget* owner)
    : CPageDialog(ini, std::string(skin::kSectionMacroManagerDialog), owner, PageKind::kDialog),
      store_(store),
      profiles_(profiles),
      macroList_(store.macros, store.macros + MacroCount(store)),
      currentIndex_(currentIndex) {
  // An index outside the working list becomes -1, so CurrentMacro returns null and nothing is
  // selected at start.
  if (!ValidIndex(currentIndex_)) currentIndex_ = -1;
  LoadKeyCaptureLibrary(capture_);
}

CMacroDialog::~CMacroDialog() {
  // The dialog can close while recording or while a left press holds the mouse, so the hook is
  // removed and the capture released here.
  capture_.removeHook();
  win::ReleaseCapture(this);
}

bool CMacroDialog::LoadSkin() {
  // If the base skin fails, no buttons, lists or field are made, and the later code that checks
  // nameList_ for null then skips its work.
  if (!CPageDialog::LoadSkin()) return false;
  // Only the size of "WindowsRect" counts: the dialog opens over its owner.
  CentreOnOwner();
  const SkinPictures pictures = LoadPictures();
  newButton_ = CreateButton(skin::kKeyNewRect, kIdNew, pictures);
  deleteButton_ = CreateButton(skin::kKeyDeleteRect, kIdDelete, pictures);

  // The Start and Stop buttons read their own image keys; the normal picture is passed for both
  // the first and the last image.
  const auto ownImageButton = [this](std::string_view rectKey, std::string_view normal, std::string_view over,
                                     std::string_view down, int id) {
    const QRect rect = ReadRect(rectKey);
    auto* button = new CBitmapBtn(this, id);
    button->Create(rect, id);
    const QString normalPath = ImagePath(Ini(), Section(), normal);
    button->LoadImages(normalPath, ImagePath(Ini(), Section(), over), ImagePath(Ini(), Section(), down),
                       normalPath);
    return button;
  };
  startButton_ = ownImageButton(skin::kKeyStartRecordRect, skin::kKeyStartRecordNormalImage,
                                skin::kKeyStartRecordOverImage, skin::kKeyStartRecordDownImage, kIdStart);
  stopButton_ = ownImageButton(skin::kKeyStopRecordRect, skin::kKeyStopRecordNormalImage,
                               skin::kKeyStopRecordOverImage, skin::kKeyStopRecordDownImage, kIdStop);

  // The switches show their state as checked; a click flips it only when
  // no rename conflict stops it, so they are not toggle buttons.
  delaySwitch_ = CreateButton(skin::kKeyDelayOnOffRect, kIdDelaySwitch, pictures);
  loopSwitch_ = CreateButton(skin::kKeyLoopTimesOnOffRect, kIdLoopSwitch, pictures);
  // The lists come before the loop field because CreateLoopField takes its colours from nameList_.
  CreateLists();
  CreateLoopField();
  return true;
}

void CMacroDialog::CreateLists() {
  // Background and highlight fall back to the class defaults, while the text colours fall back to
  // each list's own.
  const QColor background = ReadColour(Ini(), Section(), skin::kListBackgroundColor)
                                .value_or(CListBoxEx::FromColorRef(kDefaultListBackground));
  const QColor highlight = ReadColour(Ini(), Section(), skin::kListHighlightColor)
                               .value_or(CListBoxEx::FromColorRef(kDefaultListHighlight));
  const auto text = ReadColour(Ini(), Section(), skin::kListTextColor);
  const auto highlightText = ReadColour(Ini(), Section(), skin::kListHighlightTextColor);
  const auto disabled = ReadColour(Ini(), Section(), skin::kListDisabledColor);
  // The background is read again without a default, so the slim scroll bar is styled only when the
  // skin gives its own background colour.
  const auto skinBackground = ReadColour(Ini(), Section(), skin::kListBackgroundColor);
  for (CListBoxEx** list : {&nameList_, &sequenceList_}) {
    const bool names = list == &nameList_;
    auto* box = new CListBoxEx(this);
    box->Create(ReadRect(names ? skin::kMacroNameListRect : skin::kKeySequenceListRect),
                names ? kIdNameList : kIdSequenceList);
    box->setFrameShape(QFrame::NoFrame);  // the skin draws the lists' frames
    box->SetColors(background, highlight);
    box->SetTextColors(text.value_or(box->TextColor()), highlightText.value_or(box->HighlightTextColor()));
    if (disabled) box->SetDisabledBackground(*disabled);
    if (skinBackground) StyleScrollBar(*box, *skinBackground);
    *list = box;
  }
  // Only the name list can be edited in place, which is how renaming works; the sequence list gets
  // the key-up, key-down and delay pictures for its rows.
  nameList_->SetEditable(true);
  sequenceList_->SetIconPaths(ImagePath(Ini(), Section(), skin::kMacroKeyUpImage),
                              ImagePath(Ini(), Section(), skin::kMacroKeyDownImage),
                              ImagePath(Ini(), Section(), skin::kMacroKeyDelayImage));
}

void CMacroDialog::CreateLoopField() {
  loopField_ = new QLineEdit(this);
  // A plain QLineEdit has no control identifier, so the number is carried as its object name.
  loopField_->setObjectName(QString::number(kIdLoopCount));
  loopField_->setFrame(false);
  loopField_->setGeometry(ReadRect(skin::kEditMacroLoopRect));
  // The field sits on the skin's own frame, in the lists' colours.
  QPalette palette = loopField_->palette();
  palette.setColor(QPalette::Base, nameList_->BackgroundColor());
  palette.setColor(QPalette::Text, nameList_->TextColor());
  loopField_->setPalette(palette);
  // textEdited fires only on user typing and not on setText, so WriteControls rewriting the field
  // does not call StoreMacroSettings again.
  connect(loopField_, &QLineEdit::textEdited, this, &CMacroDialog::OnLoopCountEdited);
}

void CMacroDialog::OnInitDialog() {
  CPageDialog::OnInitDialog();
  // The hook is installed before the skin check, so it is in place even without a skin; the
  // destructor removes it.
  capture_.installHook(this);
  if (!nameList_) return;
  for (const tagMACROINFO& macro : macroList_)
    nameList_->AddItem(QString::fromStdU16String(macro.name.get()), CListBoxEx::kText);
  // The dialog opens in editing mode: Start is shown and Stop is hidden.
  startButton_->show();
  stopButton_->hide();
  SelectNameRow(currentIndex_);
  RefreshMacroView();
  // This runs last so every direct child made by this point, lists and field included, passes its
  // keys through eventFilter.
  FilterKeysOfChildren();
}

void CMacroDialog::FilterKeysOfChildren() {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->installEventFilter(this);
}

// ---- the view ----

int CMacroDialog::SelectedNameRow() const {
  if (!nameList_) return -1;
  const QList<QListWidgetItem*> selected = nameList_->selectedItems();
  // The result is -1 without a skin or with nothing selected; otherwise it is the first selected
  // row.
  return selected.isEmpty() ? -1 : nameList_->row(selected.first());
}

void CMacroDialog::SelectNameRow(int row) {
  if (!nameList_) return;
  // Any row out of range, -1 included, clears both the selection and the current row. For example,
  // after the only macro is deleted, currentIndex_ is -1 and nothing is selected.
  if (row >= 0 && row < nameList_->count()) {
    nameList_->setCurrentRow(row);
    return;
  }
  nameList_->clearSelection();
  nameList_->setCurrentRow(-1);
}

tagMACROINFO* CMacroDialog::CurrentMacro() {
  return ValidIndex(currentIndex_) ? &macroList_[currentIndex_] : nullptr;
}

void CMacroDialog::RefreshMacroView() {
  if (!nameList_) return;
  // The order is selection, then rows, then switches and field; all three read currentIndex_.
  SelectNameRow(currentIndex_);
  RebuildSequenceList();
  ReloadSwitchesAndField();
}

void CMacroDialog::ReloadSwitchesAndField() {
  // With no macro selected, the switches keep their last state and the field shows the last
  // loopCountValue_.
  if (const tagMACROINFO* macro = CurrentMacro()) {
    loopSwitch_->SetCheck(macro->loopEnabled.get() != 0);
    delaySwitch_->SetCheck(macro->recordDelays.get() != 0);
    loopCountValue_ = macro->loopCount.get();
  }
  WriteControls();
}

void CMacroDialog::RebuildSequenceList() {
  sequenceList_->clear();
  const tagMACROINFO* macro = CurrentMacro();
  if (!macro) return;
  // A delay belongs to the event before the pause, so its row follows that event. For example, A
  // with 120 ms and then B with 0 gives the rows A, "120 ms", B.
  for (size_t k = 0; k < EventCount(*macro); ++k) {
    AddEventRow(macro->events[k]);
    if (const int32_t delay = macro->events[k].delayMs.get()) AddDelayRow(delay);
  }
}

void CMacroDialog::AddEventRow(const MacroEvent& event) {
  sequenceList_->AddItem(KeyCodeToName(event.keyCode),
                         event.isKeyUp ? CListBoxEx::kIconA : CListBoxEx::kIconB);
}

void CMacroDialog::AddDelayRow(int32_t delayMs) {
  sequenceList_->AddItem(QString::asprintf("%d ms", delayMs), CListBoxEx::kIconC);
}

void CMacroDialog::WriteControls() {
  if (loopField_) loopField_->setText(QString::number(loopCountValue_));
}

// ---- the settings ----

bool CMacroDialog::ReadLoopCountField() {
  // With no field or with text that is not a number, this returns false and loopCountValue_ keeps
  // its old value.
  const std::optional<uint32_t> value = loopField_ ? ParseLoopCount(loopField_->text()) : std::nullopt;
  if (!value) return false;
  loopCountValue_ = ClampLoopCount(*value);
  return true;
}

void CMacroDialog::StoreMacroSettings() {
  // The result is ignored: after a non-number such as "abc", the previous count is written into
  // the macro.
  ReadLoopCountField();
  tagMACROINFO* macro = CurrentMacro();
  if (!macro) return;
  macro->recordDelays.set(delaySwitch_->GetCheck());
  macro->loopEnabled.set(loopSwitch_->GetCheck());
  macro->loopCount.set(loopCountValue_);
}

// Each keystroke in the field is stored at once, but only into the working copy.
void CMacroDialog::OnLoopCountEdited() { StoreMacroSettings(); }

void CMacroDialog::OnSwitch(CBitmapBtn* which) {
  // A refused rename leaves the switch unflipped. The reload afterwards rewrites the field from
  // the stored count, which normalises whatever was typed.
  if (!CommitPendingRename()) return;
  which->SetCheck(!which->GetCheck());
  StoreMacroSettings();
  ReloadSwitchesAndField();
}

// ---- names ----

bool CMacroDialog::CommitPendingRename() {
  // With no skin or no selection there is nothing to commit, so the caller goes on.
  if (!nameList_ || currentIndex_ < 0) return true;
  // A name still being typed in the row counts as entered.
  if (nameList_->EditingRow() == currentIndex_) nameList_->CommitEdit();
  // This relies on row n of the name list holding macroList_[n]; New and Delete change both
  // together to keep that true.
  QListWidgetItem* row = nameList_->item(currentIndex_);
  tagMACROINFO* macro = CurrentMacro();
  if (!row || !macro) return true;
  const QString stored = QString::fromStdU16String(macro->name.get());
  const std::u16string text = row->text().toStdU16String();
  // Only a new name is checked: names read from a file may already clash.
  if (text == macro->name.get()) return true;
  // A macro keeps a name: an emptied row shows the old one again.
  if (row->text().trimmed().isEmpty()) {
    row->setText(stored);
    return true;
  }
  // NameExists skips the current macro. On a clash the old name comes back, the row is selected
  // again and false makes the caller stop its action.
  if (macroeditor::NameExists(macroList_, text, currentIndex_)) {
    ShowWarning(skin::kSectionMacroListRenameWarningDialog);
    row->setText(stored);
    SelectNameRow(currentIndex_);
    return false;
  }
  // The accepted name goes only into the working copy; the store sees it on OK.
  macro->name.set(text);
  return true;
}

void CMacroDialog::ShowWarning(std::string_view section) {
  MacroWarning warning(Ini(), section, this);
  warning.DoModal();
}

void CMacroDialog::OnNameSelectionChanged() {
  // A refused rename has already put the selection back on the old row, so currentIndex_ is left
  // as it was.
  if (!CommitPendingRename()) return;
  currentIndex_ = SelectedNameRow();
  RefreshMacroView();
}

void CMacroDialog::OnNew() {
  // The name typed into the current row is kept before another row takes
  // the selection (and the editor).
  if (!CommitPendingRename()) return;
  // When the list is already full, no macro is added; only the field is rewritten.
  if (macroList_.size() >= kMaxMacros) {
    WriteControls();
    return;
  }
  // The base text comes from the language strings; per the header, NewMacroName adds the new
  // macro's number and, if that name is taken, a "+".
  const std::u16string name =
      macroeditor::NewMacroName(macroList_, lang::LanguageText(lang::LanguageId::MINOR_FUN_MACRO_ITEM));
  macroList_.push_back(NewMacro(name));
  nameList_->AddItem(QString::fromStdU16String(name), CListBoxEx::kText, true);
  loopCountValue_ = 1;
  // The new macro's index is taken from the list's selection after the row is added.
  currentIndex_ = SelectedNameRow();
  RefreshMacroView();
}

void CMacroDialog::OnDelete() {
  currentIndex_ = SelectedNameRow();
  // A macro played by a button of any profile is not removed; only the warning shows.
  if (macroeditor::IsMacroInUse(profiles_, currentIndex_)) {
    ShowWarning(skin::kSectionMacroListDeleteWarningDialog);
    return;
  }
  if (!ValidIndex(currentIndex_)) return;
  // A rename in progress is dropped before the rows shift, so it cannot land on a different macro.
  if (nameList_->EditingRow() >= 0) nameList_->CancelEdit();
  // The macro and its row go together, keeping row and list indexes aligned.
  macroList_.erase(macroList_.begin() + currentIndex_);
  delete nameList_->takeItem(currentIndex_);
  // The selection moves to the row above: deleting row 3 selects row 2, and deleting row 0 leaves
  // -1, nothing selected.
  currentIndex_ -= 1;
  SelectNameRow(currentIndex_);
  RefreshMacroView();
}

// ---- recording ----

void CMacroDialog::SetRecording(bool on) {
  // Recording always targets the selected macro; with none selected, recording stays off whatever
  // was asked.
  currentIndex_ = SelectedNameRow();
  tagMACROINFO* macro = CurrentMacro();
  if (!macro) {
    isRecording_ = false;
    capture_.setHookStatus(0);
    return;
  }
  isRecording_ = on;
  if (on)
    capture_.installHook(this);
  else
    capture_.removeHook();
  capture_.setHookStatus(on ? 1 : 0);
  // Starting a recording empties the macro's events and rows in the working copy; the store keeps
  // the old events until OK.
  if (on) {
    sequenceList_->clear();
    macro->eventCount.set(0);
    std::memset(macro->events, 0, sizeof macro->events);
  }
  ShowRecordingState();
}

void CMacroDialog::ShowRecordingState() {
  // While recording, everything that could change the selection or end the dialog is disabled; OK
  // and Cancel may be absent, hence the null check.
  const bool editing = !isRecording_;
  startButton_->setVisible(editing);
  stopButton_->setVisible(!editing);
  for (QWidget* control : {static_cast<QWidget*>(newButton_), static_cast<QWidget*>(deleteButton_),
                           static_cast<QWidget*>(OkButton()), static_cast<QWidget*>(CancelButton()),
                           static_cast<QWidget*>(nameList_), static_cast<QWidget*>(loopSwitch_),
                           static_cast<QWidget*>(loopField_)})
    if (control) control->setEnabled(editing);
  // The delay switch and the sequence list stay usable in both modes.
  delaySwitch_->setEnabled(true);
  sequenceList_->setEnabled(true);
}

MessageResult CMacroDialog::OnKeyEvent(WParam code, LParam flags) {
  currentIndex_ = SelectedNameRow();
  const macroeditor::RecordedEvent result =
      macroeditor::RecordKeyEvent(CurrentMacro(), static_cast<uint32_t>(code), static_cast<uint32_t>(flags));
  // A dropped event (a repeat, a full macro or no macro) adds no row and answers 0.
  if (!result.stored) return 0;
  // The delay row comes before the new event's row because it belongs to the previous event,
  // matching the order RebuildSequenceList draws.
  if (result.delayRow) AddDelayRow(*result.delayRow);
  const tagMACROINFO& macro = *CurrentMacro();
  // RecordKeyEvent appended the new event, so it sits at eventCount - 1.
  AddEventRow(macro.events[macro.eventCount.get() - 1]);
  return 1;
}

void CMacroDialog::SendMouseButton(uint32_t code, bool released) {
  // Mouse buttons take the same message path as captured keys, with codes 1, 2 and 4; outside a
  // recording nothing is sent.
  if (isRecording_) win::SendMessage(this, kHookKeyMsg, code, released ? kReleased : 0);
}

void CMacroDialog::mousePressEvent(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      // While recording a left press is a click to record, not the start
      // of moving the window (which would take its release away).
      if (!isRecording_) {
        CPageDialog::mousePressEvent(event);
        return;
      }
      SendMouseButton(kLeftButtonCode, false);
      // The capture makes the left release reach the dialog even when it happens outside it.
      win::SetCapture(this);
      return;
    case Qt::RightButton: SendMouseButton(kRightButtonCode, false); return;
    case Qt::MiddleButton: SendMouseButton(kMiddleButtonCode, false); return;
    default: CPageDialog::mousePressEvent(event);
  }
}

void CMacroDialog::mouseReleaseEvent(QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      // The release is always passed on; SendMouseButton itself drops it when not recording, and
      // the capture is released either way.
      SendMouseButton(kLeftButtonCode, true);
      win::ReleaseCapture(this);
      return;
    case Qt::RightButton: SendMouseButton(kRightButtonCode, true); return;
    case Qt::MiddleButton: SendMouseButton(kMiddleButtonCode, true); return;
    default: CPageDialog::mouseReleaseEvent(event);
  }
}

// ---- commands, keys, the end ----

void CMacroDialog::OnCommand(LParam sender) {
  // Senders are matched by handle; a command from any other control is ignored.
  if (sender == win::HandleOf(newButton_)) {
    OnNew();
  } else if (sender == win::HandleOf(deleteButton_)) {
    OnDelete();
  } else if (sender == win::HandleOf(startButton_)) {
    // Recording starts only once a pending rename has been accepted.
    if (CommitPendingRename()) SetRecording(true);
  } else if (sender == win::HandleOf(stopButton_)) {
    SetRecording(false);
  } else if (sender == win::HandleOf(delaySwitch_)) {
    OnSwitch(delaySwitch_);
  } else if (sender == win::HandleOf(loopSwitch_)) {
    OnSwitch(loopSwitch_);
  }
}

MessageResult CMacroDialog::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
  // This message comes both from the capture hook and from SendMouseButton.
  if (message == kHookKeyMsg) return OnKeyEvent(wParam, lParam);
  // Only selection changes in the name list are handled here; those from the sequence list go on
  // to the base class.
  if (message == kMsgListBoxSelected && nameList_ &&
      static_cast<LParam>(wParam) == win::HandleOf(nameList_)) {
    OnNameSelectionChanged();
    return 0;
  }
  // Commands from OK and Cancel, and every command when no skin loaded, are left to the base
  // handler.
  if (message == kWmCommand && nameList_ && lParam != win::HandleOf(OkButton()) &&
      lParam != win::HandleOf(CancelButton())) {
    OnCommand(lParam);
    return 0;
  }
  return CPageDialog::OnMessage(message, wParam, lParam);
}

void CMacroDialog::OnOK() {
  // A refused rename keeps the dialog open without touching the store.
  if (!CommitPendingRename()) return;
  // The field is checked before anything is written: a refused OK leaves
  // the store as it was, so a Cancel afterwards still discards everything.
  const std::optional<uint32_t> loopCount = loopField_ ? ParseLoopCount(loopField_->text()) : std::nullopt;
  // Without a field (no skin), the check is skipped and the store is still rebuilt.
  if (loopField_ && !loopCount) {
    win::MessageBox(this, QString::fromLatin1(macroeditor::kNotANumberMessage));
    loopField_->setFocus(Qt::OtherFocusReason);
    loopField_->selectAll();
    return;
  }
  currentIndex_ = SelectedNameRow();
  // The store is rewritten from the working list here; each macro's own loopCount was already set
  // by StoreMacroSettings.
  BuildMacroStore(store_, macroList_);
  // The clamped count is kept only for LoopCountValue().
  if (loopCount) loopCountValue_ = ClampLoopCount(*loopCount);
  done(win::kIdOk);
}

void CMacroDialog::OnCancel() { done(win::kIdCancel); }

void CMacroDialog::reject() {
  // With a Cancel button, a close request does nothing. Without one, closing ends the dialog with
  // kIdCancel.
  if (!CancelButton()) OnCancel();
}

bool CMacroDialog::eventFilter(QObject* watched, QEvent* event) {
  // Taken keys on any direct child are dropped before the child sees them; for example, Space on a
  // focused button does not click it.
  if (IsKeyEvent(*event) && IsTakenKey(*static_cast<QKeyEvent*>(event))) return true;
  return CPageDialog::eventFilter(watched, event);
}

void CMacroDialog::keyPressEvent(QKeyEvent* event) {
  // Without its skin the dialog has no Cancel button: Escape is the way out.
  if (IsTakenKey(*event) && CancelButton()) {
    event->accept();
    return;
  }
  CPageDialog::keyPressEvent(event);
}

void CMacroDialog::keyReleaseEvent(QKeyEvent* event) {
  // Releases of taken keys are always dropped, whether or not the skin loaded.
  if (IsTakenKey(*event)) {
    event->accept();
    return;
  }
  CPageDialog::keyReleaseEvent(event);
}

int RunMacroManager(const skin::CINIFile& ini, MacroStore& store, int currentIndex,
                    const ProfileSet& profiles, QWidget* owner, const MessageCallback& onMessage) {
  // The dialog lives on the stack, so its destructor removes the hook as soon as DoModal returns.
  CMacroDialog dialog(ini, store, currentIndex, profiles, owner);
  const int result = dialog.DoModal();
  // Cancel, or any result other than OK, returns without saving; the store was not written.
  if (result != win::kIdOk) return result;
  // Without a callback, save messages appear in a message box over the owner.
  const MessageCallback tell = onMessage ? onMessage : [owner](const std::string& text) {
    win::MessageBox(owner, QString::fromStdString(text));
  };
  // Saving follows the rewrite done in OnOK, so only the macros confirmed with OK are written.
  SaveMacroStore(store, tell);
  return result;
}

}  // namespace qm27
