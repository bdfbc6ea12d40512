// The main window and its pages.
//
// The main window owns the data (profiles, light table, macro store) and the
// six pages; a page edits the data it is bound to and writes every change
// straight into it. This header is all the two sides know of each other:
//  - PageRole: which of the six pages a page is, and its skin section;
//  - PageBinding: what RefreshPages binds the pages to;
//  - IPageHost: the few services the window offers its pages;
//  - CHostedPage: the base of every page, with the calls the window makes
//    (each a no-op unless the page has something to do);
//  - PageFactory / MakePage: the window's page table holds one entry per page,
//    so adding a page is one line there.
#pragma once

#include <array>
#include <string>

#include "qm27/controls/page_dialog.h"
#include "qm27/light/light.h"
#include "qm27/macro/macro_store.h"
#include "qm27/msg/message.h"
#include "qm27/profile/profile.h"
#include "qm27/skin/ini_file.h"

namespace qm27 {

// The six pages of the main window.
enum class PageRole { kMousePicture, kLight, kSensitivity, kKeyDefine, kAdvance, kSystem };
inline constexpr int kPageRoleCount = 6;
inline constexpr std::array<PageRole, kPageRoleCount> kPageRoles = {
    PageRole::kMousePicture, PageRole::kLight,   PageRole::kSensitivity,
    PageRole::kKeyDefine,    PageRole::kAdvance, PageRole::kSystem};

// The skin section of each page ("MousePictruePage", "LightSettingPage", ...).
const char* PageSection(PageRole role);

// The data RefreshPages binds the pages to. The light page edits the light
// table; the sensitivity, key define, advanced and system pages edit the
// working profile of the shown slot. Both pointers stay valid until the next
// Bind (they point into the main window's own records).
struct PageBinding {
  ProfileRecord* profile = nullptr;  // working profile `currentProfile`
  LightTable* lightTable = nullptr;  // the settings page's light table
  int currentProfile = 0;            // 0-3
};

class CHostedPage;

// What the main window offers its pages.
class IPageHost {
 public:
  virtual ~IPageHost() = default;
  // The window the pages' modal dialogs belong to.
  virtual QWidget* HostWindow() = 0;
  // Another page of the window (the key define page highlights buttons on
  // the mouse picture page); null when the window has no such page.
  virtual CHostedPage* FindPage(PageRole role) = 0;
  // The four working profiles (the macro editor checks which macros are in use).
  virtual const ProfileSet& WorkingProfiles() const = 0;
  // The restore on the advanced page: every profile and the light table back
  // to their defaults, then every page bound again. Writes no file.
  virtual void ResetAllProfilesAndRefresh() = 0;
};

// The base of every page of the main window: a skinned page (kPage) that
// knows its role and its host.
class CHostedPage : public CPageDialog {
  Q_OBJECT

 public:
  CHostedPage(const skin::CINIFile& ini, PageRole role, IPageHost& host, QWidget* parent);

  PageRole Role() const { return role_; }
  // A page is part of the main window, not a dialog of its own: Escape,
  // which ends a dialog, leaves it shown.
  void reject() override {}
  IPageHost& Host() const { return host_; }

  // RefreshPages: take what this page edits from the binding and show it.
  virtual void Bind(const PageBinding& /*binding*/) {}

  // The key define page's part; the other pages keep these no-ops.
  // Close the function menu, then release the nine key buttons (before any
  // command of the main window, on a press on its background, on deactivation).
  virtual void CloseMenuAndReleaseButtons() {}
  // A function menu choice (message 0x0501) forwarded by the main window.
  virtual void OnMenuChoice(WParam /*wParam*/, LParam /*lParam*/) {}
  // The hover timer, stopped while an apply programs the mouse.
  virtual void StopHoverTimer() {}
  virtual void StartHoverTimer() {}
  // The working macro store the apply encodes; null when this page keeps none.
  virtual const MacroStore* WorkingMacros() const { return nullptr; }
  // After a successful apply: the working store becomes the snapshot.
  virtual void TakeMacroSnapshot() {}

 private:
  PageRole role_;
  IPageHost& host_;
};

// Creates one page as a child of `parent`; the window then runs its Create().
using PageFactory = CHostedPage* (*)(const skin::CINIFile& ini, IPageHost& host, QWidget* parent);

// The factory of a page class constructed as Page(ini, host, parent).
template <class Page>
CHostedPage* MakePage(const skin::CINIFile& ini, IPageHost& host, QWidget* parent) {
  return new Page(ini, host, parent);
}

}  // namespace qm27
