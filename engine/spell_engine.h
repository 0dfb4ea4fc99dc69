#pragma once

#include <string>

#include "checker/spell_result.h"

namespace scrivla::settings {
class CSpellOptions;
}

namespace scrivla::engine {

// The spelling engine as the spell-check session sees it. One engine serves one check.
//
// Calling order: Init(settings) (give up the check when it fails); then for each text
// SetText, and while ProcessNextLine returns 0 or more, GetNextMisspelling until it returns
// kind 3. AddWord may come between any two calls after Init. When the options change during a
// check, the session calls Open again (or Init with a new record): the text, the cursor and
// the engine's word lists survive it, and the reopened engine reports nothing more for the
// current line.
class CSpellEngine {
 public:
  CSpellEngine() = default;
  CSpellEngine(const CSpellEngine&) = delete;
  CSpellEngine& operator=(const CSpellEngine&) = delete;

  virtual ~CSpellEngine();
  // Takes a copy of the text; nothing is checked until ProcessNextLine.
  virtual void SetText(const std::string& text) = 0;
  // Checks the next line; its length in bytes (at least 1), or -1 when the text is used up.
  virtual int ProcessNextLine() = 0;
  // The next finding in the current line; kind 3 when the line holds no more.
  virtual checker::CSpellResult GetNextMisspelling() = 0;
  // Adds the word to the default custom dictionary and to the running check.
  virtual void AddWord(std::string word) = 0;
  // Attaches the settings record (not owned; it must outlive the engine's use of it) and
  // opens the engine.
  virtual bool Init(settings::CSpellOptions* settings);
  // Rebuilds the engine from the settings; false (after telling the user) when it cannot.
  virtual bool Open() = 0;

 protected:
  settings::CSpellOptions* settings_ = nullptr;
};

}  // namespace scrivla::engine
