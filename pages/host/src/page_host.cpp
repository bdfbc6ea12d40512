/*
 * Maps each page role to the name of its skin section, and builds hosted pages that load that
 * section as a page-kind dialog while keeping their role and host.
 */
#include "qm27/pagehost/page_host.h"

namespace qm27 {

const char* PageSection(PageRole role) {
  switch (role) {
    case PageRole::kMousePicture: return "MousePictruePage";
    case PageRole::kLight: return "LightSettingPage";
    case PageRole::kSensitivity: return "SensitivitySettingPage";
    case PageRole::kKeyDefine: return "KeyDefineSettingPage";
    case PageRole::kAdvance: return "AdvanceSettingPage";
    case PageRole::kSystem: return "SystemSettingPage";
  }
  return "";
}

// The role is turned into its section name before the base dialog is built, so the base already
// has the section it reads.
CHostedPage::CHostedPage(const skin::CINIFile& ini, PageRole role, IPageHost& host, QWidget* parent)
    : CPageDialog(ini, PageSection(role), parent, PageKind::kPage), role_(role), host_(host) {}

}  // namespace qm27
