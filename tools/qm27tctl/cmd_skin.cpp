// qm27tctl skin-check [FOLDER]: checks a skin (Setup.ini and its pictures)
// and prints one line per problem; exit code 0 only for a clean skin.
#include "command.h"

#include "qm27/skincheck/skin_check.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qm27::cli {
namespace {

// The skin the tool itself uses lies beside its executable.
std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

int SkinCheck(const std::vector<std::string>& args) {
  if (args.size() > 1) return Fail(kExitUsage, "usage: qm27tctl skin-check [FOLDER]");
  const std::filesystem::path folder = args.empty() ? ExecutableFolder() : std::filesystem::path(args[0]);
  const skincheck::Report report = skincheck::CheckSkin(folder);
  for (const skincheck::Problem& problem : report.problems) std::printf("%s\n", problem.Line().c_str());
  if (!report.Clean()) {
    std::fprintf(stderr, "qm27tctl: skin-check: %zu problem(s) in %s\n", report.problems.size(),
                 folder.string().c_str());
    return kExitFailure;
  }
  std::printf("%s: clean (%d sections, %d pictures)\n", folder.string().c_str(), report.sectionsChecked,
              report.picturesChecked);
  return kExitOk;
}

const CommandRegistration kSkinCheck{
    {"skin-check", "skin-check [FOLDER]      check a skin: keys, pictures, sizes, control rectangles",
     SkinCheck}};

}  // namespace
}  // namespace qm27::cli
