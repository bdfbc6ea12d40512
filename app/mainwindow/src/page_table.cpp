// The main window's page table: one line per page.
#include "qm27/advancepage/advance_page.h"
#include "qm27/keydefinepage/key_define_page.h"
#include "qm27/lightpage/light_page.h"
#include "qm27/mainwindow/main_window.h"
#include "qm27/mousepicturepage/mouse_picture_page.h"
#include "qm27/sensitivitypage/sensitivity_page.h"
#include "qm27/systempage/system_page.h"

namespace qm27 {

// Builds the role-indexed table of page factories on the first call only, in a function-local
// static, which C++ initializes once even when several threads call at the same time. Each of the
// six roles set here gets a pointer to MakePage for its page class. A role not assigned below
// keeps whatever PageTable{} value-initialized it to.
const PageTable& DefaultPageTable() {
  static const PageTable table = [] {
    PageTable t{};
    t[static_cast<size_t>(PageRole::kMousePicture)] = &MakePage<CMousePicturePage>;
    t[static_cast<size_t>(PageRole::kLight)] = &MakePage<CLightSettingPage>;
    t[static_cast<size_t>(PageRole::kSensitivity)] = &MakePage<CSensitivityPage>;
    t[static_cast<size_t>(PageRole::kKeyDefine)] = &MakePage<CKeyDefineSettingPage>;
    t[static_cast<size_t>(PageRole::kAdvance)] = &MakePage<CAdvanceSettingPage>;
    t[static_cast<size_t>(PageRole::kSystem)] = &MakePage<CSystemSettingPage>;
    return t;
  }();
  return table;
}

}  // namespace qm27
