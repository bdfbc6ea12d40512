// The key define page on the default skin: real clicks on its key buttons,
// the menu's choices as the main window forwards them, the single-left-button
// warning answered with real clicks, the menu anchor at the screen edges, the
// hover highlight on the mouse picture page, and the working macro store.
#include "qm27/keydefinepage/key_define_page.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <functional>

#include "qm27/assigndialogs/assign_dialogs.h"
#include "qm27/controls/bitmap_btn.h"
#include "qm27/controls/page_dialog.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/fs/fs.h"
#include "qm27/keycapture/key_names.h"
#include "qm27/lang/language_strings.h"
#include "qm27/mousepicturepage/mouse_picture_page.h"
#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"

namespace qm27 {
namespace {

using testing::ChangedBytes;
using testing::Click;

// Gives the loaded language text as a QString so it can be compared with button captions.
QString Lang(lang::LanguageId id) { return QString::fromStdU16String(lang::LanguageText(id)); }

// The menu and dialogs, answered by the test.
class FakeUi : public IKeyDefineUi {
 public:
  // Stands in for the function menu. It records the request and opens a real 128×374 tool window
  // at the request's anchor, so the page has a live menu it can close.
  QWidget* OpenMenu(QWidget*, const FunctionMenuRequest& request) override {
    requests.push_back(request);
    auto* menu = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    menu->setGeometry(QRect(request.anchor, QSize(128, 374)));
    menu->show();
    menus.push_back(menu);
    return menu;
  }
  // Counts each dialog. With no answer set it returns false, as a cancelled dialog would, and
  // leaves modifiers and key untouched.
  bool EditShortcut(QWidget*, uint8_t& modifiers, uint8_t& key) override {
    ++shortcutDialogs;
    if (!shortcutAnswer) return false;
    modifiers = shortcutAnswer->first;
    key = shortcutAnswer->second;
    return true;
  }
  // Records the path the page passes in. An empty programAnswer acts as a cancelled dialog.
  std::optional<std::u16string> ChooseProgram(QWidget*, const std::u16string& path) override {
    programDialogPaths.push_back(path);
    return programAnswer;
  }
  // Records which macro the page passes as selected. It lets managerEdit change the page's store,
  // then answers with managerOk.
  bool ManageMacros(QWidget*, MacroStore& store, int selected, const ProfileSet&) override {
    managerSelections.push_back(selected);
    if (managerEdit) managerEdit(store);
    return managerOk;
  }

  std::vector<FunctionMenuRequest> requests;
  // QPointer turns null once the page deletes the menu, which is how tests see that a menu was
  // closed.
  std::vector<QPointer<QWidget>> menus;
  std::optional<std::pair<uint8_t, uint8_t>> shortcutAnswer;
  int shortcutDialogs = 0;
  std::optional<std::u16string> programAnswer;
  std::vector<std::u16string> programDialogPaths;
  std::function<void(MacroStore&)> managerEdit;
  // False by default, so the manager reports a cancel unless a test says otherwise.
  bool managerOk = false;
  std::vector<int> managerSelections;
};

// Names the macros "Macro A", "Macro B" and so on, wrapping after Z. A count of 40 gives A to Z
// followed by A to N.
MacroStore StoreWithMacros(int count) {
  std::vector<tagMACROINFO> macros;
  for (int i = 0; i < count; ++i) macros.push_back(NewMacro(u"Macro " + std::u16string(1, u'A' + i % 26)));
  MacroStore store{};
  BuildMacroStore(store, macros);
  return store;
}

// Packs major into the high 16 bits and minor into the low 16. For example, Choice(2, 6) is
// 0x20006.
LParam Choice(int major, int minor) { return static_cast<LParam>((major << 16) | minor); }

class KeyDefinePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Captions are compared with language texts, so the strings must be loaded before any page is
    // added.
    ASSERT_TRUE(lang::LoadLanguageStrings(testing::DefaultSkinFolder() / lang::kLanguageFileName));
    // The hover tests read the highlight from this picture page's buttons.
    picture_ = host_.AddPage<CMousePicturePage>();
    page_ = host_.AddPage<CKeyDefineSettingPage>();
    auto ui = std::make_unique<FakeUi>();
    // The page owns the FakeUi after SetUi, so the test keeps only a raw pointer to it.
    ui_ = ui.get();
    page_->SetUi(std::move(ui));
  }
  // Closes any menu a test left open, so no fake menu window outlives its test.
  void TearDown() override { page_->CloseMenuAndReleaseButtons(); }

  // Writes to this record are shown on the page only after Rebind.
  ButtonAssignment& Button(int k) { return host_.Current().buttons[k]; }
  CBitmapBtn* Key(int k) const { return page_->KeyButton(k); }
  QString Caption(int k) const { return Key(k)->Caption(); }
  // Binds the page again, so captions are rebuilt from the edited record.
  void Rebind() { page_->Bind(host_.Binding()); }

  // Clicks key button k, then makes the choice as the main window passes it on.
  void Choose(int k, int major, int minor) {
    Click(Key(k));
    // wParam is 0 here, since the choice travels in lParam alone.
    page_->OnMenuChoice(0, Choice(major, minor));
  }
  // The same, expecting the single-left-button warning, answered with `answer`
  // (the OK or the Cancel button). Returns whether it came up.
  bool ChooseAndAnswerWarning(int k, int major, int minor, bool ok = true) {
    // The warning is modal, so OnMenuChoice does not return while it is up. The answer is queued
    // on a zero timer first, so it runs inside the dialog's own event loop.
    bool shown = false;
    Click(Key(k));
    QTimer::singleShot(0, page_, [&] {
      // If no modal dialog is active, shown stays false and the function reports that no warning
      // came up.
      auto* warning = qobject_cast<CPageDialog*>(QApplication::activeModalWidget());
      if (!warning) return;
      shown = true;
      EXPECT_EQ(warning->Section(), "SingleKeyWarningDialog");
      EXPECT_TRUE(warning->SkinLoaded());
      // Only the first warning in a test is saved as a screenshot.
      if (++warnings_ == 1) testing::SaveScreenshot(*warning, "dialog-single-left-button");
      Click(ok ? warning->OkButton() : warning->CancelButton());
    });
    page_->OnMenuChoice(0, Choice(major, minor));
    return shown;
  }

  testing::TempFolder home_;
  // Members are built in declaration order, so the temp data folder is set in the environment
  // before host_ and the page exist.
  testing::ScopedEnv dataHome_{"QM27T_DATA_HOME", home_.path().c_str()};
  testing::FakeHost host_;
  CMousePicturePage* picture_ = nullptr;
  CKeyDefineSettingPage* page_ = nullptr;
  FakeUi* ui_ = nullptr;
  int warnings_ = 0;
};

// The factory layout gives the keys their functions in order. Keys 5, 6 and 8 show minor functions
// (DPI plus, DPI minus and the profile cycle) rather than main ones.
TEST_F(KeyDefinePageTest, NineButtonsCaptionedWithTheFactoryFunctions) {
  const lang::LanguageId expected[9] = {
      lang::LanguageId::MAJOR_FUN_LEFT_MOUSE_KEY,     lang::LanguageId::MAJOR_FUN_RIGHT_MOUSE_KEY,
      lang::LanguageId::MAJOR_FUN_MIDDLE_MOUSE_KEY,   lang::LanguageId::MAJOR_FUN_FORWARD_MOUSE_KEY,
      lang::LanguageId::MAJOR_FUN_BACKWARD_MOUSE_KEY, lang::LanguageId::MINOR_FUN_DPI_PLUS,
      lang::LanguageId::MINOR_FUN_DPI_MINUS,          lang::LanguageId::MAJOR_FUN_FIRE_KEY,
      lang::LanguageId::MINOR_FUN_CONFIGFILE_CIRCLE};
  for (int k = 0; k < 9; ++k) {
    ASSERT_NE(Key(k), nullptr) << k;
    EXPECT_EQ(Key(k)->Id(), k);
    EXPECT_FALSE(Caption(k).isEmpty()) << k;
    EXPECT_EQ(Caption(k), Lang(expected[k])) << k;
  }
}

TEST_F(KeyDefinePageTest, CaptionOfEachKindOfAssignment) {
  // Three macros, A to C, so a macro index of 2 names "Macro C" and an index of 7 is past the end.
  page_->Macros() = StoreWithMacros(3);
  // The cases expect modifier names in the order Shift, Ctrl, Alt, Win, from bits 0x02, 0x01, 0x04
  // and 0x08. With 0x83 only the key name remains, and key 0xFF adds no key name.
  const QString a = KeyCodeToName(0x41);
  struct Case {
    uint8_t major, minor, macroIndex, modifiers, key;
    std::u16string path;
    QString caption;
  } cases[] = {
      {2, 12, 0, 0, 0xFF, u"", Lang(lang::LanguageId::MAJOR_FUN_MEDIA)},
      {2, 6, 0, 0, 0xFF, u"", Lang(lang::LanguageId::MINOR_FUN_MEDIA_STOP)},
      {5, 25, 0, 0, 0xFF, u"", Lang(lang::LanguageId::MINOR_FUN_WINDOWS_BROWSER_FIND)},
      {0, 0, 0, 0, 0xFF, u"", ""},
      {23, 0, 0, 0, 0xFF, u"", ""},
      {1, 4, 2, 0, 0xFF, u"", "Macro C"},
      {1, 9, 7, 0, 0xFF, u"", ""},  // a macro the store no longer has
      {10, 0, 0, 0x03, 0x41, u"", "Shift+Ctrl+" + a},
      {10, 0, 0, 0x0F, 0x41, u"", "Shift+Ctrl+Alt+Win+" + a},
      {10, 0, 0, 0x83, 0x41, u"", a},
      {10, 0, 0, 0x08, 0xFF, u"", "Win+"},
      {10, 0, 0, 0x00, 0x0D, u"", KeyCodeToName(0x0D)},
      {18, 0, 0, 0, 0xFF, u"C:\\Games\\launcher.exe", "launcher.exe"},
      {18, 0, 0, 0, 0xFF, u"/usr/bin/gimp", "gimp"},
      {18, 0, 0, 0, 0xFF, u"notepad", "notepad"},
      {22, 0, 0, 0, 0xFF, u"", Lang(lang::LanguageId::MAJOR_FUN_SHOW_DRIVER)},
  };
  for (const Case& c : cases) {
    // Each case is written into button 4 and takes effect through Rebind.
    ButtonAssignment& b = Button(4);
    b.major = c.major;
    b.minor = c.minor;
    b.macroIndex = c.macroIndex;
    b.shortcutModifiers = c.modifiers;
    b.shortcutKey = c.key;
    b.programPath.set(c.path);
    Rebind();
    EXPECT_EQ(Caption(4), c.caption) << int(c.major) << "/" << int(c.minor);
  }
  // Confirms that the key name used above is "A", so "Shift+Ctrl+" + a reads as "Shift+Ctrl+A".
  EXPECT_EQ(KeyCodeToName(0x41), "A");
}

TEST_F(KeyDefinePageTest, ClickOpensTheMenuWithEveryFunctionAndTheMacros) {
  // With two macros the macro entry holds the manager at id 1, then the macros from id 2.
  page_->Macros() = StoreWithMacros(2);
  Click(Key(2));
  ASSERT_EQ(ui_->requests.size(), 1u);
  EXPECT_EQ(page_->CurrentButton(), 2);
  EXPECT_EQ(Key(2)->GetCheck(), 1);
  const FunctionMenuRequest& r = ui_->requests[0];
  // Main entries are numbered 1 to 22, and only the first five have sub-entries.
  ASSERT_EQ(r.entries.size(), 22u);
  std::vector<size_t> subSizes;
  for (size_t i = 0; i < r.entries.size(); ++i) {
    EXPECT_EQ(r.entries[i].id, static_cast<int>(i) + 1);
    EXPECT_FALSE(r.entries[i].text.isEmpty()) << i;
    subSizes.push_back(r.entries[i].subEntries.size());
  }
  EXPECT_EQ(subSizes,
            (std::vector<size_t>{3, 8, 3, 3, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const auto& macros = r.entries[0].subEntries;
  EXPECT_EQ(macros[0].id, 1);
  EXPECT_EQ(macros[0].text, Lang(lang::LanguageId::MINOR_FUN_MACRO_MANAGER));
  EXPECT_EQ(macros[1].id, 2);
  EXPECT_EQ(macros[1].text, "Macro A");
  EXPECT_EQ(macros[2].id, 3);
  EXPECT_EQ(r.entries[1].subEntries[4].id, 6);
  EXPECT_EQ(r.entries[1].subEntries[4].text, Lang(lang::LanguageId::MINOR_FUN_MEDIA_STOP));
  // The fifth entry's ten sub-entries end at id 25.
  EXPECT_EQ(r.entries[4].subEntries.back().id, 25);
  // The folder name is spelled as the skin spells it.
  const auto folder = testing::DefaultSkinFolder() / "Defualt";
  EXPECT_EQ(r.mainImages[0], folder / "button_menu_n.png");
  EXPECT_EQ(r.mainImages[2], folder / "button_menu_d.png");
  EXPECT_EQ(r.mainImages[3], folder / "button_menu_n.png");
  EXPECT_EQ(r.subImages[1], folder / "sub_menu_o.png");
  for (const auto& image : r.mainImages) EXPECT_TRUE(std::filesystem::exists(image)) << image;
  for (const auto& image : r.subImages) EXPECT_TRUE(std::filesystem::exists(image)) << image;

  // The next click closes this menu first and opens the next.
  Click(Key(5));
  EXPECT_TRUE(ui_->menus[0].isNull());
  EXPECT_EQ(ui_->requests.size(), 2u);
  EXPECT_EQ(Key(2)->GetCheck(), 0);
  EXPECT_EQ(Key(5)->GetCheck(), 1);
  page_->CloseMenuAndReleaseButtons();
  EXPECT_TRUE(ui_->menus[1].isNull());
  EXPECT_EQ(Key(5)->GetCheck(), 0);
}

// Forty macros plus the manager make 41 sub-entries, numbered 1 to 41 with no gap.
TEST_F(KeyDefinePageTest, FortyMacrosAreListedUnderTheManager) {
  page_->Macros() = StoreWithMacros(40);
  Click(Key(1));
  const auto& macros = ui_->requests.back().entries[0].subEntries;
  ASSERT_EQ(macros.size(), 41u);
  for (int i = 0; i < 41; ++i) EXPECT_EQ(macros[static_cast<size_t>(i)].id, i + 1);
}

// Every entry of the menu, chosen for button 3, writes its function.
TEST_F(KeyDefinePageTest, EveryMenuChoiceWritesItsFunction) {
  page_->Macros() = StoreWithMacros(3);
  Click(Key(3));
  // Copied, because every Choose below adds a request and may move the vector's storage.
  const std::vector<FunctionMenuEntry> entries = ui_->requests.back().entries;
  // Every shortcut or program choice gets an answer, so each of those choices writes.
  ui_->shortcutAnswer = {{0x01, 0x43}};
  ui_->programAnswer = u"/usr/bin/gimp";
  int choices = 0;
  for (const FunctionMenuEntry& entry : entries) {
    std::vector<int> minors;
    for (const FunctionMenuEntry& sub : entry.subEntries) minors.push_back(sub.id);
    // An entry without sub-entries is chosen with minor 0.
    if (minors.empty()) minors.push_back(0);
    for (int minor : minors) {
      // The manager does not assign a function, so it is left out.
      if (entry.id == kMajorMacro && minor == kMinorMacroManager) continue;
      // Reset each round, so every choice starts from the factory record.
      Button(3) = FactoryAssignment(3);
      Rebind();
      const ProfileRecord before = host_.Current();
      Choose(3, entry.id, minor);
      ++choices;
      const ButtonAssignment& b = Button(3);
      EXPECT_EQ(b.major, entry.id) << entry.id << "/" << minor;
      EXPECT_EQ(b.minor, minor) << entry.id << "/" << minor;
      // Macro sub-entries start at id 2, after the manager. For example, sub id 3 stores
      // macroIndex 1.
      EXPECT_EQ(b.macroIndex, entry.id == kMajorMacro ? minor - 2 : 0) << minor;
      EXPECT_EQ(b.shortcutModifiers, entry.id == kMajorShortcut ? 0x01 : 0);
      EXPECT_EQ(b.shortcutKey, entry.id == kMajorShortcut ? 0x43 : 0xFF);
      EXPECT_EQ(b.programPath.get(), entry.id == kMajorRunProgram ? u"/usr/bin/gimp" : u"");
      // Nothing but button 3's record changes.
      ProfileRecord others = host_.Current();
      // Copies button 3 from before, so any difference that remains lies outside button 3.
      others.buttons[3] = before.buttons[3];
      EXPECT_EQ(ChangedBytes(before, others), "") << entry.id << "/" << minor;
      const QString expectedCaption = AssignmentCaption(b, page_->Macros());
      EXPECT_EQ(Caption(3), expectedCaption);
      EXPECT_FALSE(Caption(3).isEmpty()) << entry.id << "/" << minor;
    }
  }
  // 44 choices: 3 macros, 8 media, 3 profile, 3 DPI, 10 Windows, and the 17 entries without
  // sub-entries.
  EXPECT_EQ(choices, 3 + 8 + 3 + 3 + 10 + 17);  // macros, media, profile, DPI, Windows, the rest
  EXPECT_EQ(ui_->shortcutDialogs, 1);
  // The program dialog opens once, with button 3's factory path, which is empty.
  EXPECT_EQ(ui_->programDialogPaths, std::vector<std::u16string>{u""});
}

TEST_F(KeyDefinePageTest, AChoiceAsTheMainWindowForwardsIt) {
  // The report's lParam: major in the high word, the sub-entry in the low word.
  Click(Key(6));
  // wParam holds some other value here, and the page still takes the choice from lParam alone.
  page_->OnMenuChoice((1u << 16) | 4u, Choice(kMajorMedia, kMinorMediaStop));
  EXPECT_EQ(Button(6).major, kMajorMedia);
  EXPECT_EQ(Button(6).minor, kMinorMediaStop);
  EXPECT_EQ(Caption(6), Lang(lang::LanguageId::MINOR_FUN_MEDIA_STOP));
  // A choice closes the menu and releases the key that opened it.
  EXPECT_TRUE(ui_->menus.back().isNull());
  EXPECT_EQ(Key(6)->GetCheck(), 0);
}

TEST_F(KeyDefinePageTest, TheOnlyLeftButtonIsRefusedWithTheWarning) {
  // In the factory record button 0 is the only left button. Every choice below, the macro manager
  // included, would take it away.
  const ProfileRecord before = host_.Current();
  for (auto [major, minor] : std::vector<std::pair<int, int>>{{7, 0}, {2, 5}, {10, 0}, {18, 0}, {1, 1}}) {
    EXPECT_TRUE(ChooseAndAnswerWarning(0, major, minor)) << major;
    EXPECT_EQ(ChangedBytes(before, host_.Current()), "") << major;
    EXPECT_EQ(Caption(0), Lang(lang::LanguageId::MAJOR_FUN_LEFT_MOUSE_KEY));
  }
  // Cancelling the warning leaves the record unchanged as well.
  EXPECT_TRUE(ChooseAndAnswerWarning(0, 11, 0, /*ok=*/false));
  EXPECT_EQ(ChangedBytes(before, host_.Current()), "");
  // No dialog opened behind the warning, not even the macro manager.
  EXPECT_EQ(ui_->shortcutDialogs, 0);
  EXPECT_TRUE(ui_->programDialogPaths.empty());
  EXPECT_TRUE(ui_->managerSelections.empty());
  // The warnings leave the hover timer running.
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
}

TEST_F(KeyDefinePageTest, LeftButtonIsAlwaysAcceptedAndTwoLeftButtonsShareTheRule) {
  // Button 0 already is the left button, so no warning comes up.
  Choose(0, kMajorLeftButton, 0);
  EXPECT_EQ(Button(0).major, kMajorLeftButton);
  Choose(4, kMajorLeftButton, 0);
  EXPECT_EQ(Button(4).major, kMajorLeftButton);
  // Either of two may go; the other is then the last one.
  Choose(0, kMajorOff, 0);
  EXPECT_EQ(Button(0).major, kMajorOff);
  const ProfileRecord before = host_.Current();
  // Button 0 was just turned off, so button 4 is now the last left button.
  EXPECT_TRUE(ChooseAndAnswerWarning(4, kMajorFireKey, 0));
  EXPECT_EQ(ChangedBytes(before, host_.Current()), "");
  // Button 8 becomes a second left button, so button 4 may now change without a warning.
  Choose(8, kMajorLeftButton, 0);
  Choose(4, kMajorFireKey, 0);
  EXPECT_EQ(Button(4).major, kMajorFireKey);
  EXPECT_EQ(warnings_, 1);
}

TEST_F(KeyDefinePageTest, CancelledDialogsLeaveTheButtonAsItWas) {
  // Button 3 holds Shift+Z. Button 5 gets a program path but keeps its factory DPI plus function.
  Button(3).major = kMajorShortcut;
  Button(3).shortcutModifiers = 0x02;
  Button(3).shortcutKey = 0x5A;
  Button(5).programPath.set(u"/opt/old");
  Rebind();
  const ProfileRecord before = host_.Current();
  Choose(5, kMajorShortcut, 0);  // button 5 carries DPI plus
  Choose(3, kMajorRunProgram, 0);
  Choose(5, kMajorRunProgram, 0);
  // No answers are set, so each dialog cancels and nothing is written.
  EXPECT_EQ(ChangedBytes(before, host_.Current()), "");
  EXPECT_EQ(ui_->shortcutDialogs, 1);
  // The program dialog opens with the button's stored path, even when the button does not run a
  // program.
  EXPECT_EQ(ui_->programDialogPaths, (std::vector<std::u16string>{u"", u"/opt/old"}));
  EXPECT_EQ(Caption(3), "Shift+" + KeyCodeToName(0x5A));
  EXPECT_EQ(Caption(5), Lang(lang::LanguageId::MINOR_FUN_DPI_PLUS));
}

// The program's own shortcut and program dialogs, answered with real clicks and typing.
TEST_F(KeyDefinePageTest, TheRealDialogsWriteOnOkOnly) {
  // Without a FakeUi the page opens its own dialogs.
  page_->SetUi(nullptr);
  auto answer = [&](const std::function<void(CPageDialog&)>& act) {
    // act is captured by value because the timer fires after answer has returned. The timer is
    // queued before each choice, so it runs inside the dialog's modal loop.
    QTimer::singleShot(0, page_, [&, act] {
      auto* dialog = qobject_cast<CPageDialog*>(QApplication::activeModalWidget());
      if (!dialog) return ADD_FAILURE() << "no dialog";
      act(*dialog);
    });
  };
  const ProfileRecord before = host_.Current();
  Click(Key(3));
  answer([](CPageDialog& d) {
    auto& shortcut = dynamic_cast<CAssignAShortcutDialg&>(d);
    // Ctrl is toggled and then cancelled, so the record must stay unchanged.
    Click(shortcut.Toggle(ShortcutToggle::kCtrl));
    Click(shortcut.CancelButton());
  });
  page_->OnMenuChoice(0, Choice(kMajorShortcut, 0));
  EXPECT_EQ(ChangedBytes(before, host_.Current()), "");

  Click(Key(3));
  answer([](CPageDialog& d) {
    auto& shortcut = dynamic_cast<CAssignAShortcutDialg&>(d);
    Click(shortcut.Toggle(ShortcutToggle::kShift));
    Click(shortcut.Toggle(ShortcutToggle::kCtrl));
    Click(shortcut.OkButton());
  });
  page_->OnMenuChoice(0, Choice(kMajorShortcut, 0));
  EXPECT_EQ(Button(3).major, kMajorShortcut);
  // Shift and Ctrl give 0x03. No key was pressed, so the caption ends at "Shift+Ctrl+".
  EXPECT_EQ(Button(3).shortcutModifiers, 0x03);
  EXPECT_EQ(Caption(3), "Shift+Ctrl+");

  Click(Key(7));
  answer([](CPageDialog& d) {
    auto& program = dynamic_cast<CAssignAProgramToExecutonDialg&>(d);
    // Selecting first makes the typed text replace whatever the edit held.
    program.PathEdit()->selectAll();
    QTest::keyClicks(program.PathEdit(), "/usr/games/racer");
    Click(program.OkButton());
  });
  page_->OnMenuChoice(0, Choice(kMajorRunProgram, 0));
  EXPECT_EQ(Button(7).major, kMajorRunProgram);
  EXPECT_EQ(Button(7).programPath.get(), u"/usr/games/racer");
  // The caption is the last part of the path.
  EXPECT_EQ(Caption(7), "racer");
}

TEST_F(KeyDefinePageTest, ProgramPathIsCutTo259Characters) {
  // A 300-character answer is stored as its first 259 characters.
  ui_->programAnswer = std::u16string(300, u'x');
  Choose(7, kMajorRunProgram, 0);
  EXPECT_EQ(Button(7).major, kMajorRunProgram);
  EXPECT_EQ(Button(7).programPath.get().size(), 259u);
}

TEST_F(KeyDefinePageTest, MacroManagerSavesTheStoreOnOkAndKeepsTheAssignment) {
  page_->Macros() = StoreWithMacros(2);
  // Sub id 3 is the second macro, so the macro index is 1.
  Choose(6, kMajorMacro, 3);
  ASSERT_EQ(Button(6).macroIndex, 1);
  EXPECT_EQ(Caption(6), "Macro B");
  const ProfileRecord before = host_.Current();
  // The macro file sits in the config folder under the temp data home.
  const auto file = MacroFilePath(*ConfigFolderPath());

  ui_->managerEdit = [](MacroStore& store) { store.macros[1].name.set(u"Renamed"); };
  ui_->managerOk = false;
  Choose(6, kMajorMacro, kMinorMacroManager);
  EXPECT_FALSE(std::filesystem::exists(file));  // cancel writes nothing

  ui_->managerOk = true;
  Choose(6, kMajorMacro, kMinorMacroManager);
  Choose(2, kMajorMacro, kMinorMacroManager);
  // Button 6's macro index, 1, is passed as selected both times. Button 2 holds no macro, so it
  // passes -1.
  EXPECT_EQ(ui_->managerSelections, (std::vector<int>{1, 1, -1}));
  // The manager changes only the macro store, never the profile record.
  EXPECT_EQ(ChangedBytes(before, host_.Current()), "");
  // The caption follows the renamed macro because it is read from the store.
  EXPECT_EQ(Caption(6), "Renamed");
  ASSERT_TRUE(std::filesystem::exists(file));
  // The file holds exactly one MacroStore, and reading it back gives the page's store byte for
  // byte.
  EXPECT_EQ(std::filesystem::file_size(file), sizeof(MacroStore));
  MacroStore saved{};
  ASSERT_TRUE(ReadMacroFile(file, saved).ok());
  EXPECT_EQ(ChangedBytes(page_->Macros(), saved), "");
}

TEST_F(KeyDefinePageTest, SnapshotIsTheWorkingStoreAtTheLastApply) {
  page_->Macros() = StoreWithMacros(2);
  // The snapshot stays empty until TakeMacroSnapshot is called.
  EXPECT_EQ(MacroCount(page_->Snapshot()), 0u);
  page_->TakeMacroSnapshot();
  page_->Macros() = StoreWithMacros(5);
  // The snapshot is a copy: later changes to the working store do not reach it.
  EXPECT_EQ(MacroCount(page_->Snapshot()), 2u);
  EXPECT_EQ(page_->WorkingMacros(), &page_->Macros());
}

TEST(FunctionMenuAnchor, MovesAwayFromTheRightAndBottomEdges) {
  // The menu hangs from the button's bottom-left corner. It moves 128 left when it would pass the
  // right edge, and 375 up from the button's bottom when it would pass the bottom edge.
  const QRect screen(0, 0, 800, 600);
  struct Case {
    QRect button;
    QPoint anchor;
  } cases[] = {
      {{100, 100, 246, 32}, {100, 132}},  {{672, 100, 246, 32}, {672, 132}},
      {{673, 100, 246, 32}, {545, 132}},  {{100, 193, 246, 32}, {100, 225}},
      {{100, 194, 246, 32}, {100, -149}}, {{700, 500, 246, 32}, {572, 157}},
  };
  for (const Case& c : cases) EXPECT_EQ(FunctionMenuAnchor(c.button, screen), c.anchor) << c.button.x();
  // A second screen to the right: its own edges count.
  EXPECT_EQ(FunctionMenuAnchor({1690, 100, 50, 20}, QRect(800, 0, 1024, 768)), QPoint(1690, 120));
  EXPECT_EQ(FunctionMenuAnchor({1750, 100, 50, 20}, QRect(800, 0, 1024, 768)), QPoint(1622, 120));
}

TEST_F(KeyDefinePageTest, MenuOpensBesideTheButtonAndAwayFromTheScreenEdges) {
  // Uses the real screen, so the page's own placement of the menu can be checked against the same
  // rule.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* where;
    bool left, up;
  } cases[] = {{"top left", false, false},
               {"right edge", true, false},
               {"bottom edge", false, true},
               {"bottom right", true, true}};
  for (const Case& c : cases) {
    CBitmapBtn* key = Key(0);
    const QPoint inWindow = key->mapTo(&host_.window, QPoint(0, 0));
    // Place the window so that the button's corner sits where the case wants it.
    const QPoint corner(c.left ? screen.right() - 60 : screen.left() + 40,
                        c.up ? screen.bottom() - 100 - key->height() : screen.top() + 40);
    host_.window.move(corner - inWindow);
    QCoreApplication::processEvents();
    // The window system may add a frame of a few pixels.
    const QPoint placed = key->mapToGlobal(QPoint(0, 0));
    // Allows up to 8 pixels for a window frame.
    ASSERT_LE((placed - corner).manhattanLength(), 8) << c.where;
    Click(key);
    // The same 128 and 375 shifts as the pure function, taken from the button's real position.
    const QPoint expected(placed.x() - (c.left ? 128 : 0), placed.y() + key->height() - (c.up ? 375 : 0));
    EXPECT_EQ(ui_->requests.back().anchor, expected) << c.where;
  }
  host_.window.move(0, 0);
}

TEST_F(KeyDefinePageTest, HoverHighlightsTheButtonOnTheMousePicture) {
  // Lists the picture page's buttons that are checked, meaning highlighted.
  auto highlighted = [&] {
    std::vector<int> on;
    for (int i = 0; i < 9; ++i) {
      auto* b = testing::FindControl<CBitmapBtn>(*picture_, CMousePicturePage::ButtonId(i));
      if (b && b->GetCheck()) on.push_back(i);
    }
    return on;
  };
  // Sends the timer message directly, so the test does not wait for a real tick.
  auto tick = [&] { win::SendMessage(page_, win::kWmTimer, win::kTimerHover, 0); };
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
  QCursor::setPos(Key(4)->mapToGlobal(Key(4)->rect().center()));
  tick();
  EXPECT_EQ(highlighted(), std::vector<int>{4});
  QCursor::setPos(Key(7)->mapToGlobal(QPoint(2, 2)));
  tick();
  EXPECT_EQ(highlighted(), std::vector<int>{7});
  // With the menu open the highlight stays where it was.
  Click(Key(7));
  QCursor::setPos(Key(1)->mapToGlobal(Key(1)->rect().center()));
  tick();
  EXPECT_EQ(highlighted(), std::vector<int>{7});
  // The cursor is on the page but over no key, and the open menu still keeps the highlight on 7.
  QCursor::setPos(page_->mapToGlobal(QPoint(2, 2)));
  tick();
  EXPECT_EQ(highlighted(), std::vector<int>{7});
  page_->CloseMenuAndReleaseButtons();
  // With the menu closed, a tick over no key clears the highlight.
  tick();
  EXPECT_TRUE(highlighted().empty());
  // A hidden page leaves the ticks alone.
  page_->ShowPage(false);
  QCursor::setPos(Key(2)->mapToGlobal(Key(2)->rect().center()));
  // The cursor is over key 2, but the hidden page ignores the tick.
  tick();
  EXPECT_TRUE(highlighted().empty());
  page_->ShowPage(true);
  // The apply stops and restarts the timer.
  page_->StopHoverTimer();
  EXPECT_FALSE(page_->TimerRunning(win::kTimerHover));
  page_->StartHoverTimer();
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
}

// The timer runs only while the page is shown and the window is visible.
TEST_F(KeyDefinePageTest, HoverTimerTicksOnlyWhileThePageIsShown) {
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
  page_->ShowPage(false);  // another tab
  EXPECT_FALSE(page_->TimerRunning(win::kTimerHover));
  page_->ShowPage(true);
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
  host_.window.hide();  // the window in the tray
  EXPECT_FALSE(page_->TimerRunning(win::kTimerHover));
  host_.window.show();
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
  // Stopped by the apply, showing the page does not start it.
  page_->StopHoverTimer();
  page_->ShowPage(false);
  page_->ShowPage(true);
  EXPECT_FALSE(page_->TimerRunning(win::kTimerHover));
  page_->StartHoverTimer();
  EXPECT_TRUE(page_->TimerRunning(win::kTimerHover));
}

TEST_F(KeyDefinePageTest, Screenshot) {
  // Key 3 shows Shift+Ctrl with key 0x53, and key 7 a program, and key 3 is then clicked to open
  // its menu before the screenshot.
  Button(3).major = kMajorShortcut;
  Button(3).shortcutModifiers = 0x03;
  Button(3).shortcutKey = 0x53;
  Button(7).major = kMajorRunProgram;
  Button(7).programPath.set(u"/usr/bin/gimp");
  Rebind();
  Click(Key(3));
  testing::SaveScreenshot(*page_, "page-key-define");
}

TEST(KeyDefinePageStore, LoadsTheMacroFileWhenItStarts) {
  testing::TempFolder home;
  testing::ScopedEnv dataHome("QM27T_DATA_HOME", home.path().c_str());
  ASSERT_TRUE(lang::LoadLanguageStrings(testing::DefaultSkinFolder() / lang::kLanguageFileName));
  const MacroStore stored = StoreWithMacros(3);
  // The file is written before the page is created, so the page finds it when it starts.
  ASSERT_TRUE(WriteMacroFile(MacroFilePath(*EnsureConfigFolder()), stored).ok);
  testing::FakeHost host;
  host.Current().buttons[2].major = kMajorMacro;
  host.Current().buttons[2].minor = 4;
  host.Current().buttons[2].macroIndex = 2;
  auto* page = host.AddPage<CKeyDefineSettingPage>();
  EXPECT_EQ(ChangedBytes(stored, page->Macros()), "");
  // Macro index 2 of the loaded store names "Macro C".
  EXPECT_EQ(page->KeyButton(2)->Caption(), "Macro C");
}

TEST(KeyDefinePageWithoutSkin, ChoicesAndTicksAreSafe) {
  testing::TempFolder home;
  testing::ScopedEnv dataHome("QM27T_DATA_HOME", home.path().c_str());
  testing::EmptySkin empty;
  // The empty skin gives the page no controls.
  testing::FakeHost host(empty.Ini());
  auto* page = testing::AddUnskinnedPage<CKeyDefineSettingPage>(host, empty.Ini());
  // Turning button 0 off is a choice the page cannot carry out here, so it stays the left button.
  page->OnMenuChoice(0, Choice(kMajorOff, 0));
  win::SendMessage(page, win::kWmTimer, win::kTimerHover, 0);
  page->CloseMenuAndReleaseButtons();
  EXPECT_EQ(host.Current().buttons[0].major, kMajorLeftButton);
  EXPECT_FALSE(page->TimerRunning(win::kTimerHover));
}

}  // namespace
}  // namespace qm27
