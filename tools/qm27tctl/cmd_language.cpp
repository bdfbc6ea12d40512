// qm27tctl language FILE: loads a language file the way the program does and
// prints its 52 strings, so translators can check their work.
#include <cstdio>

#include "command.h"
#include "qm27/bytes/text_codec.h"
#include "qm27/lang/language_strings.h"

namespace qm27::cli {
namespace {

void PrintDiagnostics(const std::string& diagnostics) {
  if (!diagnostics.empty()) std::fprintf(stderr, "%s\n", diagnostics.c_str());
}

int RunLanguage(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail(kExitUsage, "usage: qm27tctl language FILE");
  const bool loaded = lang::LoadLanguageStrings(args[0]);
  const lang::LanguageLoadReport report = lang::LastLanguageLoad();
  if (!loaded) {
    std::fprintf(stderr, "%s\n", Utf8FromUtf16(lang::kLanguageFileError).c_str());
    PrintDiagnostics(report.diagnostics);
    return kExitBadFile;
  }
  std::fprintf(stderr, "encoding: %s\n", report.encoding.c_str());
  PrintDiagnostics(report.diagnostics);
  const auto& keys = lang::LanguageKeys();
  int empty = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::u16string& text = lang::LanguageText(static_cast<lang::LanguageId>(i));
    std::string name = Utf8FromUtf16(keys[i].section) + "/" + Utf8FromUtf16(keys[i].key);
    std::printf("%s = %s\n", name.c_str(), Utf8FromUtf16(text).c_str());
    if (text.empty()) ++empty;
  }
  // Missing strings are not an error for the program (it shows no text), but
  // a translator wants to know.
  if (empty) std::fprintf(stderr, "%d of %zu strings are missing or empty\n", empty, keys.size());
  return kExitOk;
}

const CommandRegistration kRegistration{
    {"language", "language FILE        check a language file: print its 52 strings", RunLanguage}};

}  // namespace
}  // namespace qm27::cli
