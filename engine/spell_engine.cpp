/*
 * Init stores the settings before Open, which builds the engine from them.
 */
#include "engine/spell_engine.h"

namespace scrivla::engine {

CSpellEngine::~CSpellEngine() = default;

bool CSpellEngine::Init(settings::CSpellOptions* settings) {
  settings_ = settings;
  return Open();
}

}  // namespace scrivla::engine
