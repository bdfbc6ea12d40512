// The main window's page table: one line per page. A page class that is not
// there yet is stood in for by the skinned, empty base page of its role.
#include "qm27/mainwindow/main_window.h"

#include "qm27/advancepage/advance_page.h"
#include "qm27/lightpage/light_page.h"
#include "qm27/mousepicturepage/mouse_picture_page.h"
#include "qm27/sensitivitypage/sensitivity_page.h"
#include "qm27/systempage/system_page.h"

namespace qm27 {
namespace {

template <PageRole role>
class EmptyPage : public CHostedPage {
 public:
  EmptyPage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent)
      : CHostedPage(ini, role, host, parent) {}
};

}  // namespace

const PageTable& DefaultPageTable() {
  static const PageTable table = [] {
    PageTable t{};
    t[static_cast<size_t>(PageRole::kMousePicture)] = &MakePage<CMousePicturePage>;
    t[static_cast<size_t>(PageRole::kLight)] = &MakePage<CLightSettingPage>;
    t[static_cast<size_t>(PageRole::kSensitivity)] = &MakePage<CSensitivityPage>;
    t[static_cast<size_t>(PageRole::kKeyDefine)] = &MakePage<EmptyPage<PageRole::kKeyDefine>>;
    t[static_cast<size_t>(PageRole::kAdvance)] = &MakePage<CAdvanceSettingPage>;
    t[static_cast<size_t>(PageRole::kSystem)] = &MakePage<CSystemSettingPage>;
    return t;
  }();
  return table;
}

}  // namespace qm27
