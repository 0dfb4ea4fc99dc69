/*
 * Stores editable text in one vector with a movable gap and keeps registered ranges valid through
 * each change. Replace moves the gap to the edit, lets it swallow the removed characters, fills it
 * with the new ones, then walks the list of ranges to correct their positions. That list runs
 * through the ranges themselves, so their constructor and destructor link and unlink them in the
 * story.
 */
#include "host/embedded/text_story.h"

#include <algorithm>
#include <cstring>

#include "host/embedded/html_text.h"

namespace scrivla::host {

CTrackedRange::CTrackedRange(CTextStory* story, std::size_t s, std::size_t e)
    : start(s), end(e), story_(story) {
  // A range without a story is allowed; it is in no list and nothing updates it.
  if (story_ == nullptr) return;
  next_ = story_->ranges_;
  if (next_ != nullptr) next_->prev_ = this;
  story_->ranges_ = this;
}

CTrackedRange::~CTrackedRange() {
  if (story_ == nullptr) return;
  if (prev_ != nullptr) {
    prev_->next_ = next_;
  } else {
    // No predecessor means this range is the head of the list.
    story_->ranges_ = next_;
  }
  if (next_ != nullptr) next_->prev_ = prev_;
}

CTextStory::CTextStory(Kind kind, std::vector<StoryChar> chars)
    : kind_(kind), buffer_(std::move(chars)) {
  gap_begin_ = gap_end_ = buffer_.size();
}

CTextStory::~CTextStory() {
  // Ranges that outlive the story (they cannot: documents outlive their ranges) are cut loose.
  for (CTrackedRange* r = ranges_; r != nullptr;) {
    CTrackedRange* next = r->next_;
    // With no story the range's own destructor returns early and does not touch the freed list.
    r->story_ = nullptr;
    r->prev_ = r->next_ = nullptr;
    r = next;
  }
}

// Needs `to` <= size(). Example: with gap [6, 8) and `to` 4, slots 4 and 5 move to 6 and 7 and the
// gap becomes [4, 6).
void CTextStory::MoveGap(std::size_t to) {
  if (to < gap_begin_) {
    const std::size_t count = gap_begin_ - to;
    // Copies from the back because source and destination overlap when the gap is shorter than the
    // run.
    std::move_backward(buffer_.begin() + to, buffer_.begin() + gap_begin_,
                       buffer_.begin() + gap_end_);
    gap_begin_ -= count;
    gap_end_ -= count;
  } else if (to > gap_begin_) {
    const std::size_t count = to - gap_begin_;
    std::move(buffer_.begin() + gap_end_, buffer_.begin() + gap_end_ + count,
              buffer_.begin() + gap_begin_);
    gap_begin_ += count;
    gap_end_ += count;
  }
}

void CTextStory::Replace(std::size_t start, std::size_t end, const std::vector<StoryChar>& chars,
                         std::size_t moved_to) {
  const std::size_t old_size = size();
  start = std::min(start, old_size);
  end = std::clamp(end, start, old_size);
  MoveGap(start);
  gap_end_ += end - start;  // the replaced characters join the gap
  if (gap_end_ - gap_begin_ < chars.size()) {
    // Grow the gap: at least double, so that a run of insertions stays linear.
    const std::size_t tail = buffer_.size() - gap_end_;
    const std::size_t new_gap = std::max<std::size_t>(chars.size() * 2, buffer_.size() / 2 + 16);
    std::vector<StoryChar> grown(gap_begin_ + new_gap + tail);
    std::move(buffer_.begin(), buffer_.begin() + gap_begin_, grown.begin());
    std::move(buffer_.begin() + gap_end_, buffer_.end(), grown.end() - tail);
    buffer_ = std::move(grown);
    gap_end_ = gap_begin_ + new_gap;
  }
  std::copy(chars.begin(), chars.end(), buffer_.begin() + gap_begin_);
  gap_begin_ += chars.size();

  const std::ptrdiff_t delta =
      static_cast<std::ptrdiff_t>(chars.size()) - static_cast<std::ptrdiff_t>(end - start);
  // Example: replacing [2, 5) by one character with `moved_to` 1 has delta -2, so 2 stays, 3
  // becomes 3, 5 becomes 3 and 8 becomes 6. For an insertion the first test wins, so a position at
  // the insertion point stays in front of the new text.
  auto adjust = [&](std::size_t p) -> std::size_t {
    if (p <= start) return p;
    if (p >= end) return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + delta);
    return start + moved_to;
  };
  for (CTrackedRange* r = ranges_; r != nullptr; r = r->next_) {
    r->start = adjust(r->start);
    r->end = adjust(r->end);
  }
}

std::u16string CTextStory::Text(std::size_t start, std::size_t end) const {
  std::u16string out;
  end = std::min(end, size());
  if (start >= end) return out;
  // A lower bound: line breaks and characters beyond U+FFFF take two units, so offsets in the
  // result are not story positions.
  out.reserve(end - start);
  for (std::size_t i = start; i < end; ++i) {
    const char32_t c = at(i).cp;
    if (c == U'\n') {
      out.push_back(u'\r');
      out.push_back(u'\n');
    } else {
      AppendUtf16(out, c);
    }
  }
  return out;
}

}  // namespace scrivla::host
