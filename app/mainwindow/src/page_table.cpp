// The main window's page table: one line per page. A page class that is not
// there yet is stood in for by the skinned, empty base page of its role.
#include "qm27/keydefinepage/key_define_page.h"
#include "qm27/mainwindow/main_window.h"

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
    t[static_cast<size_t>(PageRole::kMousePicture)] = &MakePage<EmptyPage<PageRole::kMousePicture>>;
    t[static_cast<size_t>(PageRole::kLight)] = &MakePage<EmptyPage<PageRole::kLight>>;
    t[static_cast<size_t>(PageRole::kSensitivity)] = &MakePage<EmptyPage<PageRole::kSensitivity>>;
    t[static_cast<size_t>(PageRole::kKeyDefine)] = &MakePage<CKeyDefineSettingPage>;
    t[static_cast<size_t>(PageRole::kAdvance)] = &MakePage<EmptyPage<PageRole::kAdvance>>;
    t[static_cast<size_t>(PageRole::kSystem)] = &MakePage<EmptyPage<PageRole::kSystem>>;
    return t;
  }();
  return table;
}

}  // namespace qm27
