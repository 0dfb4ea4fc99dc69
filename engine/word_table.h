#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrivla::engine {

// The engine's word lists: words compared byte by byte, each with a value that the first
// insertion fixed. Looked up once for every token the spelling library reports, while the
// library's own tables crowd the caches, so a lookup touches as little memory as it can: an
// array of 8-byte slots (open addressing, linear probing, a power-of-two size at most half
// full) that leads to the entry, and each entry (word and value) in one cache line when both
// are short. Entries stay in insertion order.
class CWordTable {
 public:
  // Adds the word with its value; a word already there keeps its first value (false).
  bool Insert(std::string word, std::string value = {});
  // The word's value, or null when the word is not there.
  const std::string* Find(std::string_view word) const;
  bool Contains(std::string_view word) const { return Find(word) != nullptr; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The words in ascending byte order.
  std::vector<std::string> SortedWords() const;

 private:
  struct alignas(64) Entry {
    std::string word;
    std::string value;
  };
  struct Slot {
    std::uint32_t tag = 0;    // the hash's high half
    std::uint32_t entry = 0;  // index of the entry + 1; 0 is an empty slot
  };
  static std::uint64_t Hash(std::string_view word);
  void Rehash(std::size_t slot_count);

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
};

}  // namespace scrivla::engine
