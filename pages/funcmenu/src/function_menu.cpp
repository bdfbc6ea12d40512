// The key define page's function menu, filled from the button catalogue,
// the language strings and the macro store.
#include <QString>

#include <algorithm>

#include "qm27/buttons/button_catalogue.h"
#include "qm27/funcmenu/bmp_menu.h"
#include "qm27/lang/language_strings.h"

namespace qm27 {
namespace {

// The menu pictures lie in this folder of the skin, under fixed names.
constexpr char kMenuFolder[] = "Defualt";

// The language string of a function's key name; "" when the file lacks it.
QString FunctionText(std::string_view keyName) {
  const auto& keys = lang::LanguageKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::u16string_view key = keys[i].key;
    if (key.size() == keyName.size() && std::equal(key.begin(), key.end(), keyName.begin()))
      return QString::fromStdU16String(lang::LanguageText(static_cast<lang::LanguageId>(i)));
  }
  return QString();
}

QString MenuPicture(const skin::CINIFile& ini, const char* name) {
  return QString::fromStdString((ini.Folder() / kMenuFolder / name).string());
}

}  // namespace

std::unique_ptr<CBmpMenu> MakeFunctionMenu(const skin::CINIFile& ini, const MacroStore& macros, QPoint at) {
  auto menu = std::make_unique<CBmpMenu>();
  menu->SetMainImages(MenuPicture(ini, "button_menu_n.png"), MenuPicture(ini, "button_menu_o.png"),
                      MenuPicture(ini, "button_menu_d.png"), MenuPicture(ini, "button_menu_n.png"));
  menu->SetSubMenuImages(MenuPicture(ini, "sub_menu_n.png"), MenuPicture(ini, "sub_menu_o.png"),
                         MenuPicture(ini, "sub_menu_d.png"), MenuPicture(ini, "sub_menu_n.png"));
  menu->SetSubMenuColours(ReadSubMenuColours(ini));
  menu->SetPosition(at.x(), at.y());

  for (const MajorFunctionInfo& major : MajorFunctions())
    menu->AddEntry(FunctionText(major.keyName), major.major);
  // Sub-menu s belongs to the entry of major s + 1.
  const int macroEntry = kMajorMacro - 1;
  menu->AddSubEntry(macroEntry, FunctionText(kMacroManagerKey), kMinorMacroManager);
  const int count = static_cast<int>(std::min<uint32_t>(macros.macroCount.get(), kMaxMacros));
  for (int i = 0; i < count; ++i)
    menu->AddSubEntry(macroEntry, QString::fromStdU16String(macros.macros[i].name.get()),
                      kFirstMacroMinor + i);
  for (const MinorFunctionInfo& minor : MinorFunctions())
    menu->AddSubEntry(minor.major - 1, FunctionText(minor.keyName), minor.minor);
  return menu;
}

}  // namespace qm27
