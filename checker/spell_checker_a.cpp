#include "checker/spell_checker_a.h"

namespace scrivla::checker {

CSpellCheckerA::~CSpellCheckerA() = default;

}  // namespace scrivla::checker
