/*
 * Supplies the session interface's destructor and its default conversion of replacements to page
 * text.
 */
#include "checker/spell_checker_a.h"

#include "platform/text.h"

namespace scrivla::checker {

CSpellCheckerA::~CSpellCheckerA() = default;

// CSpellChecker falls back to this when it remembers no typed text for the replacement.
std::u16string CSpellCheckerA::PageTextOf(const CSpellResult&,
                                          const std::string& replacement) const {
  return platform::Utf8ToUtf16(replacement);
}

}  // namespace scrivla::checker
