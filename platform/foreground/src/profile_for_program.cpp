/*
 * Picks the first of four profiles whose program text, lowercased through QString, occurs in the
 * lowercased program path; texts shorter than four characters never match, and the unknown-program
 * marker matches nothing.
 */
#include <QString>

#include "qm27/foreground/foreground.h"

namespace qm27::foreground {

namespace {

// Texts this short would match far too many programs.
constexpr int kShortestProgramText = 4;

QString LowerCase(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower();
}

}  // namespace

std::optional<int> ProfileForProgram(std::string_view programPath,
                                     const std::array<std::string, 4>& programTexts) {
  if (programPath == kUnknownProgram) return std::nullopt;
  const QString program = LowerCase(programPath);
  for (size_t i = 0; i < programTexts.size(); ++i) {
    const QString text = LowerCase(programTexts[i]);
    // size counts UTF-16 units, so a four-unit text such as "code" can match, while an empty text
    // is always skipped.
    if (text.size() >= kShortestProgramText && program.contains(text)) return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace qm27::foreground
