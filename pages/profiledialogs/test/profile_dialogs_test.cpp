// The profile dialogs on the default skin, driven by real clicks and typing:
// what each opens with, the limits of its boxes, browsing, OK and Cancel.
#include "qm27/profiledialogs/profile_dialogs.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "qm27/pagehost/test_application.h"
#include "qm27/pagehost/testsupport.h"
#include "qm27/profile/profile.h"

namespace qm27 {
namespace {

using testing::DefaultSkin;
using testing::Pump;
using testing::RunModal;

// Asserts that the control exists and is visible, so a control missing from the skin fails the
// test instead of crashing it. Pump then processes the events the click caused.
void Click(QWidget* button) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  Pump();
}

// Replaces a box's text by typing, as the user would.
void Type(QLineEdit* edit, const QString& text) {
  // Selecting and deleting first empties the box, and the typed keys then go through the box's
  // length limit as real input would.
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Clicks Browse in `dialog` and picks `file` in the file dialog.
void BrowseTo(CProfileEditDialog& dialog, const QString& file, QStringList* filters = nullptr) {
  // The file dialog is modal, so Click blocks inside its event loop. This zero-delay timer runs in
  // that loop: it finds the dialog, reads its filters, checks that only executables are listed,
  // then picks the file and accepts.
  QTimer::singleShot(0, [&] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!files) {
      ADD_FAILURE() << "no file dialog";
      return;
    }
    if (filters) *filters = files->nameFilters();
    EXPECT_TRUE(files->filter().testFlag(QDir::Executable));
    files->selectFile(file);
    QMetaObject::invokeMethod(files, "accept");
  });
  Click(dialog.BrowseButton());
}

class ProfileDialogTest : public ::testing::Test {
 protected:
  // The profile starts with a known name and path. A small script with owner rwx permissions is
  // written so that the executable-only filter lists it.
  void SetUp() override {
    profile_ = DefaultProfile(2);
    profile_.profileName.set(u"Shooter");
    profile_.executionPath.set(u"/opt/games/shooter");
    program_ = folder_.path() / "racer";
    std::ofstream(program_) << "#!/bin/sh\n";
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  }
  // Rebuilds the starting record and compares it byte for byte, so a change to any field of the
  // profile shows.
  bool Unchanged() const {
    const ProfileRecord before = [] {
      ProfileRecord p = DefaultProfile(2);
      p.profileName.set(u"Shooter");
      p.executionPath.set(u"/opt/games/shooter");
      return p;
    }();
    return std::memcmp(&before, &profile_, sizeof before) == 0;
  }
  QString Program() const { return QString::fromStdString(program_.string()); }

  ProfileRecord profile_{};
  testing::TempFolder folder_;
  std::filesystem::path program_;
};

// Create opens with empty boxes even though the profile holds values; OK stores the typed name and
// the browsed path.
TEST_F(ProfileDialogTest, CreateOpensEmptyAndStoresTheTypedNameAndBrowsedPath) {
  CCreateProfileDialog dialog(DefaultSkin(), profile_.profileName, profile_.executionPath, nullptr);
  QStringList filters;
  const int result = RunModal(dialog, [&] {
    ASSERT_TRUE(dialog.SkinLoaded());
    EXPECT_EQ(dialog.Section(), "CreateProfileDialog");
    EXPECT_EQ(dialog.NameEdit()->text(), "");
    EXPECT_EQ(dialog.PathEdit()->text(), "");
    Type(dialog.NameEdit(), "Racing");
    BrowseTo(dialog, Program(), &filters);
    EXPECT_EQ(dialog.PathEdit()->text(), Program());
    EXPECT_EQ(dialog.NameEdit()->text(), "Racing");  // browsing leaves the name alone
    testing::SaveScreenshot(dialog, "dialog-create-profile");
    Click(dialog.OkButton());
  });
  EXPECT_EQ(result, win::kIdOk);
  EXPECT_EQ(filters, QStringList{"executable files(*)"});
  EXPECT_EQ(profile_.profileName.get(), u"Racing");
  EXPECT_EQ(QString::fromStdU16String(profile_.executionPath.get()), Program());
}

// Nothing checks the name, so OK with an untouched empty name box stores the empty name.
TEST_F(ProfileDialogTest, CreateWithAnEmptyNameStoresTheEmptyName) {
  CCreateProfileDialog dialog(DefaultSkin(), profile_.profileName, profile_.executionPath, nullptr);
  RunModal(dialog, [&] {
    BrowseTo(dialog, Program());
    Click(dialog.OkButton());
  });
  EXPECT_EQ(profile_.profileName.get(), u"");
  EXPECT_EQ(QString::fromStdU16String(profile_.executionPath.get()), Program());
}

// Modify shows the profile's own values with the name text selected, and a typed path naming no
// file is stored unchanged.
TEST_F(ProfileDialogTest, ModifyOpensWithTheProfilesValues) {
  CModifyProfileDialog dialog(DefaultSkin(), profile_.profileName, profile_.executionPath, nullptr);
  RunModal(dialog, [&] {
    EXPECT_EQ(dialog.NameEdit()->text(), "Shooter");
    EXPECT_EQ(dialog.PathEdit()->text(), "/opt/games/shooter");
    EXPECT_TRUE(dialog.NameEdit()->hasSelectedText());
    testing::SaveScreenshot(dialog, "dialog-modify-profile");
    // A typed path that names no file is taken as it is.
    Type(dialog.PathEdit(), "/no/such/program");
    Click(dialog.OkButton());
  });
  EXPECT_EQ(profile_.profileName.get(), u"Shooter");
  EXPECT_EQ(profile_.executionPath.get(), u"/no/such/program");
}

// For both dialogs, Cancel after typing and browsing must leave the record byte-identical; Escape
// is then checked the same way.
TEST_F(ProfileDialogTest, CancelLeavesTheProfileAsItWasEvenAfterABrowse) {
  for (bool modify : {true, false}) {
    std::unique_ptr<CProfileEditDialog> dialog;
    if (modify)
      dialog = std::make_unique<CModifyProfileDialog>(DefaultSkin(), profile_.profileName,
                                                      profile_.executionPath, nullptr);
    else
      dialog = std::make_unique<CCreateProfileDialog>(DefaultSkin(), profile_.profileName,
                                                      profile_.executionPath, nullptr);
    const int result = RunModal(*dialog, [&] {
      Type(dialog->NameEdit(), "Other");
      BrowseTo(*dialog, Program());
      Click(dialog->CancelButton());
    });
    EXPECT_EQ(result, win::kIdCancel);
    EXPECT_TRUE(Unchanged()) << modify;
  }
  // Escape is a cancel too.
  CModifyProfileDialog dialog(DefaultSkin(), profile_.profileName, profile_.executionPath, nullptr);
  RunModal(dialog, [&] {
    Type(dialog.NameEdit(), "Other");
    QTest::keyClick(dialog.NameEdit(), Qt::Key_Escape);
  });
  EXPECT_TRUE(Unchanged());
}

// Typing 31 characters keeps 30. The path "/" plus 259 p's keeps 259 characters, so one p is lost
// and "/" plus 258 p's is stored.
TEST_F(ProfileDialogTest, NameTakes30CharactersAndPath259) {
  CCreateProfileDialog dialog(DefaultSkin(), profile_.profileName, profile_.executionPath, nullptr);
  RunModal(dialog, [&] {
    Type(dialog.NameEdit(), QString(31, QChar('n')));
    Type(dialog.PathEdit(), "/" + QString(259, QChar('p')));
    EXPECT_EQ(dialog.NameEdit()->text().size(), 30);
    EXPECT_EQ(dialog.PathEdit()->text().size(), 259);
    Click(dialog.OkButton());
  });
  EXPECT_EQ(profile_.profileName.get(), std::u16string(30, u'n'));
  EXPECT_EQ(profile_.executionPath.get(), u"/" + std::u16string(258, u'p'));
}

// With an empty skin no box is created and UpdateData writes nothing, so ending the dialog leaves
// the name as it was.
TEST(ProfileDialogWithoutSkin, EndsWithoutWriting) {
  testing::EmptySkin empty;
  ProfileRecord profile = DefaultProfile(0);
  profile.profileName.set(u"Kept");
  CModifyProfileDialog dialog(empty.Ini(), profile.profileName, profile.executionPath, nullptr);
  RunModal(dialog, [&] { dialog.done(win::kIdCancel); });
  EXPECT_EQ(profile.profileName.get(), u"Kept");
  EXPECT_EQ(dialog.NameEdit(), nullptr);
}

}  // namespace
}  // namespace qm27
