#pragma once

#include <string>
#include <vector>

namespace scrivla::checker {

// One finding of the spelling engine, carried by value from the engine through the session
// to the range checker and the validator dialog. The engine fills a fresh record with one of
// the two setters, or leaves it at its defaults; nobody changes it after that. The record owns
// its strings and its list: every copy is independent.
class CSpellResult {
 public:
  // What the finding asks of the caller.
  static constexpr int kMisspelled = 1;  // ask the user; word, offset and suggestions are set
  static constexpr int kAutoChange = 2;  // replace without asking; word, offset, replacement
  static constexpr int kLineDone = 3;    // nothing more in the current line; all defaults

  CSpellResult() = default;
  CSpellResult(const CSpellResult&) = default;
  CSpellResult& operator=(const CSpellResult&) = default;
  CSpellResult(CSpellResult&&) noexcept = default;
  CSpellResult& operator=(CSpellResult&&) noexcept = default;
  virtual ~CSpellResult();

  // Kind 1. The replacement is left as it is.
  void SetMisspelled(std::string word, int offset, std::vector<std::string> suggestions);
  // Kind 2. The suggestions are left as they are.
  void SetAutoChange(std::string word, int offset, std::string replacement);

  std::string GetWord() const { return word_; }
  std::string GetReplacement() const { return replacement_; }
  // The engine's suggestions in the engine's order; may be empty for a kind-1 result.
  std::vector<std::string> GetSuggestions() const { return suggestions_; }
  // Byte offset of the word from the start of the current line; -1 when none.
  int GetOffset() const { return offset_; }
  int GetKind() const { return kind_; }

 private:
  std::string word_;
  std::string replacement_;
  std::vector<std::string> suggestions_;
  int offset_ = -1;
  int kind_ = kLineDone;
};

}  // namespace scrivla::checker
