/*
 * Joins the licence files into one source text, then copies it in whole passes until the size
 * asked for is reached, passing non-letters through and misspelling some words. A first pass over
 * the source counts words, which sets the odds for each long word. One generator runs through all
 * passes, so repeats of the source get different misspellings.
 */
#include "bench/engine/corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

namespace scrivla::bench {
namespace {

constexpr const char* kLicenceFolder = "/usr/share/common-licenses";

std::string LicenceTexts() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kLicenceFolder, error)) {
    // is_regular_file follows links, so without the second test a linked licence would be read
    // twice.
    if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path());
  }
  // Directory order is unspecified, and the seeded choices depend on word order.
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    text += contents.str();
    if (!text.empty() && text.back() != '\n') text += '\n';
  }
  return text;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void Misspell(std::string& word, std::mt19937& random) {
  const std::size_t length = word.size();
  // Needs at least 3 letters. For 4 letters `at` is 1 or 2, so at + 1 exists and the first letter
  // stays.
  std::uniform_int_distribution<std::size_t> inner(1, length - 2);
  const std::size_t at = inner(random);
  switch (random() % 4) {
    case 0: std::swap(word[at], word[at + 1]); break;
    case 1: word.erase(at, 1); break;
    case 2: word.insert(at, 1, word[at]); break;
    default: {
      constexpr std::string_view kVowels = "aeiou";
      const std::size_t vowel = word.find_first_of(kVowels, at);
      if (vowel == std::string::npos) {
        std::swap(word[at], word[at + 1]);
        break;
      }
      const std::size_t which = kVowels.find(word[vowel]);
      // The step is 1 to 4 modulo 5, never back to the same vowel: 'o' (3) with a draw of 2 gives
      // 6 % 5 = 1, 'e'.
      word[vowel] = kVowels[(which + 1 + random() % 4) % 5];
    }
  }
}

}  // namespace

std::string BuildCorpus(std::size_t min_bytes, double misspelling_rate, std::uint32_t seed) {
  const std::string source = LicenceTexts();
  // An empty source would keep the filling loop from ever ending.
  if (source.empty()) return {};
  // Only words of 4 or more letters are changed; they are chosen more often so that the
  // changed ones make up `misspelling_rate` of all words.
  std::size_t words = 0;
  std::size_t long_words = 0;
  for (std::size_t i = 0; i < source.size();) {
    if (!IsLetter(source[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < source.size() && IsLetter(source[end])) ++end;
    ++words;
    if (end - i >= 4) ++long_words;
    i = end;
  }
  // At rate 0.025, 1000 words with 500 long ones give 0.05.
  const double share = long_words > 0 ? misspelling_rate * static_cast<double>(words) /
                                            static_cast<double>(long_words)
                                      : 0;
  std::mt19937 random(seed);
  std::bernoulli_distribution chosen(std::min(share, 1.0));
  std::string corpus;
  corpus.reserve(min_bytes + source.size());
  while (corpus.size() < min_bytes) {
    std::size_t i = 0;
    while (i < source.size()) {
      if (!IsLetter(source[i])) {
        corpus += source[i++];
        continue;
      }
      std::size_t end = i;
      while (end < source.size() && IsLetter(source[end])) ++end;
      std::string word = source.substr(i, end - i);
      if (word.size() >= 4 && chosen(random)) Misspell(word, random);
      corpus += word;
      i = end;
    }
  }
  return corpus;
}

}  // namespace scrivla::bench
