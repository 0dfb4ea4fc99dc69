/*
 * Turns a default record into a finding by moving each setter's by-value arguments into its
 * fields.
 */
#include "checker/spell_result.h"

#include <utility>

namespace scrivla::checker {

CSpellResult::~CSpellResult() = default;

void CSpellResult::SetMisspelled(std::string word, int offset,
                                 std::vector<std::string> suggestions) {
  word_ = std::move(word);
  offset_ = offset;
  suggestions_ = std::move(suggestions);
  kind_ = kMisspelled;
}

void CSpellResult::SetAutoChange(std::string word, int offset, std::string replacement) {
  word_ = std::move(word);
  offset_ = offset;
  replacement_ = std::move(replacement);
  // suggestions_ still holds its old list if the record was filled by SetMisspelled before.
  kind_ = kAutoChange;
}

}  // namespace scrivla::checker
