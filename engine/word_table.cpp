/*
 * Words and values sit in entries_ in the order they were added, and slots_ is a hash index over
 * them, searched slot by slot from the hash's low bits. A slot holds the entry's index plus one,
 * so zero means empty. Insert keeps at least half the slots empty, which is what ends the probing
 * loops.
 */
#include "engine/word_table.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace scrivla::engine {

std::uint64_t CWordTable::Hash(std::string_view word) {
  return std::hash<std::string_view>{}(word);
}

void CWordTable::Rehash(std::size_t slot_count) {
  // The count must be a power of two, or the mask would not reach every slot.
  std::vector<Slot> slots(slot_count);
  const std::size_t mask = slot_count - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::uint64_t hash = Hash(entries_[i].word);
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at].entry != 0) at = (at + 1) & mask;
    slots[at] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(i + 1)};
  }
  slots_ = std::move(slots);
}

const std::string* CWordTable::Find(std::string_view word) const {
  // Without slots, size() - 1 would wrap around, so an empty table answers first.
  if (entries_.empty()) return nullptr;
  const std::uint64_t hash = Hash(word);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == 0) return nullptr;
    // The tag is the hash's upper half; it spares most string comparisons, but equal tags still
    // need one.
    if (slot.tag == tag) {
      const Entry& entry = entries_[slot.entry - 1];
      if (entry.word == word) return &entry.value;
    }
  }
}

bool CWordTable::Insert(std::string word, std::string value) {
  if (Find(word) != nullptr) return false;
  if ((entries_.size() + 1) * 2 > slots_.size()) {
    // Added before Rehash, which then places it with the others: the ninth word turns 16 slots
    // into 32.
    entries_.push_back({std::move(word), std::move(value)});
    Rehash(std::max<std::size_t>(16, slots_.size() * 2));
    return true;
  }
  const std::uint64_t hash = Hash(word);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(hash) & mask;
  while (slots_[at].entry != 0) at = (at + 1) & mask;
  entries_.push_back({std::move(word), std::move(value)});
  slots_[at] = {static_cast<std::uint32_t>(hash >> 32),
                static_cast<std::uint32_t>(entries_.size())};
  return true;
}

std::vector<std::string> CWordTable::SortedWords() const {
  std::vector<std::string> words;
  words.reserve(entries_.size());
  for (const Entry& entry : entries_) words.push_back(entry.word);
  std::sort(words.begin(), words.end());
  return words;
}

}  // namespace scrivla::engine
