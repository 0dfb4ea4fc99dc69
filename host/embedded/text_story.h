#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scrivla::host {

// One character of a text-editing context's text.
//   - An original character comes from the source: `begin`/`end` is its span there.
//   - An inserted character came from put_text: `begin` == `end` is the source offset where
//     it is written (its anchor).
//   - A structural character (a line break between blocks, a tab between table cells, a
//     <br>) stands for markup; its region says which.
// `region` indexes the document's regions (the places of the source that hold text).
struct StoryChar {
  static constexpr std::uint32_t kInserted = 1u << 31;
  static constexpr std::uint32_t kLocked = 1u << 30;
  static constexpr std::uint32_t kRegionMask = kLocked - 1;

  char32_t cp;
  std::uint32_t region_flags;
  std::uint32_t begin;
  std::uint32_t end;

  std::uint32_t region() const { return region_flags & kRegionMask; }
  bool inserted() const { return (region_flags & kInserted) != 0; }
  bool locked() const { return (region_flags & kLocked) != 0; }
  // Where text inserted right after this character is written.
  std::uint32_t after() const { return inserted() ? begin : end; }
  // Where text inserted right before it is written.
  std::uint32_t before() const { return begin; }
};

class CTextStory;

// A start and an end position on a story that the story keeps up to date while its text
// changes. Registers itself for its lifetime; not copyable (copy the positions instead).
class CTrackedRange {
 public:
  CTrackedRange(CTextStory* story, std::size_t start, std::size_t end);
  CTrackedRange(const CTrackedRange&) = delete;
  CTrackedRange& operator=(const CTrackedRange&) = delete;
  ~CTrackedRange();

  CTextStory* story() const { return story_; }
  std::size_t start = 0;
  std::size_t end = 0;

 private:
  friend class CTextStory;
  CTextStory* story_;
  CTrackedRange* prev_ = nullptr;
  CTrackedRange* next_ = nullptr;
};

// The text of one text-editing context (a body, a text area, an input's value) as a sequence
// of characters in a gap buffer: a run of changes that moves forward through the text costs
// time linear in the text. Tracked ranges follow the changes.
class CTextStory {
 public:
  enum class Kind { Body, TextArea, Input };

  CTextStory(Kind kind, std::vector<StoryChar> chars);
  CTextStory(const CTextStory&) = delete;
  CTextStory& operator=(const CTextStory&) = delete;
  ~CTextStory();

  Kind kind() const { return kind_; }
  std::size_t size() const { return buffer_.size() - (gap_end_ - gap_begin_); }
  const StoryChar& at(std::size_t i) const {
    return i < gap_begin_ ? buffer_[i] : buffer_[i + (gap_end_ - gap_begin_)];
  }

  // Replaces [start, end) with `chars`. Tracked ranges: a position at or before `start` stays,
  // at or after `end` shifts, inside moves to start + `moved_to` (the end of the new text).
  void Replace(std::size_t start, std::size_t end, const std::vector<StoryChar>& chars,
               std::size_t moved_to);

  // The text of [start, end) in UTF-16, line breaks as CR LF.
  std::u16string Text(std::size_t start, std::size_t end) const;

 private:
  friend class CTrackedRange;
  void MoveGap(std::size_t to);

  Kind kind_;
  std::vector<StoryChar> buffer_;
  std::size_t gap_begin_ = 0;
  std::size_t gap_end_ = 0;
  CTrackedRange* ranges_ = nullptr;
};

}  // namespace scrivla::host
