#pragma once

#include <string>

#include "checker/spell_result.h"

namespace scrivla::checker {

// The spell-check session as the document code drives it over one text at a time:
//   SetText (the whole text); then while ProcessNextLine returns 0 or more,
//   GetNextMisspelling until it returns kind 3, asking ValidateWord about each kind-1 result.
// The session knows nothing of pages; the range checker positions and writes back.
class CSpellCheckerA {
 public:
  // The codes of ValidateWord.
  static constexpr int kGoOn = 0;     // next word; the replacement says what to write (empty:
                                      // leave the occurrence as it is)
  static constexpr int kRestart = 1;  // the settings changed: check the current text again
  static constexpr int kCancel = 2;   // the user cancelled: stop the whole check at once

  CSpellCheckerA() = default;
  CSpellCheckerA(const CSpellCheckerA&) = delete;
  CSpellCheckerA& operator=(const CSpellCheckerA&) = delete;

  virtual ~CSpellCheckerA();
  // The text to check next, in UTF-8 in composed form (NFC), with CR LF line breaks as a
  // range reads it. Words, suggestions and replacements are UTF-8 too.
  virtual void SetText(const std::string& text) = 0;
  // Checks the next line: its length in bytes, or -1 when the text is used up.
  virtual int ProcessNextLine() = 0;
  // The next finding in the current line; kind 3 when the line holds no more.
  virtual CSpellResult GetNextMisspelling() = 0;
  // Asks the user about the result's word and carries out the decision; `replacement`, passed
  // in empty, receives the text to write over this occurrence (empty: none). Returns kGoOn,
  // kRestart or kCancel.
  virtual int ValidateWord(CSpellResult result, std::string& replacement) = 0;
  // The text to write into the page for `replacement`: what ValidateWord gave for `result`, or
  // the result's own replacement (kind 2). The session hands back the user's own text as it
  // was typed (a lone surrogate and all); by default the replacement read as UTF-8.
  virtual std::u16string PageTextOf(const CSpellResult& result,
                                    const std::string& replacement) const;
};

}  // namespace scrivla::checker
