// Changing text (put_text) and writing the changes back into the sources.

#include <algorithm>
#include <set>

#include "host/embedded/page_model.h"
#include "platform/error.h"
#include "platform/file.h"

namespace scrivla::host {

// Walks the documents in turn and asks each one's story_owner map, so a story that none of them
// lists gives nullptr. Replace treats that as a refusal.
DocumentData* CPageModel::DocumentOf(const CTextStory* story) const {
  for (const auto& d : documents_) {
    if (d->story_owner.count(story) != 0) return d.get();
  }
  return nullptr;
}

// The same search as DocumentOf, but it hands back the element stored with the story. The find
// result is reused, so the map is looked up once per document.
ElementData* CPageModel::OwnerOf(const CTextStory* story) const {
  for (const auto& d : documents_) {
    const auto it = d->story_owner.find(story);
    if (it != d->story_owner.end()) return it->second;
  }
  return nullptr;
}

// Gives new text a zero-length region at a source offset and returns its index. The index stays
// good when more regions are appended. There is one such region per offset: a second call with the
// same offset gets the first one back, together with the element and escaping chosen then,
// whatever element is passed now.
std::uint32_t CPageModel::OpenRegion(DocumentData& d, std::uint32_t offset, ElementData* element) {
  const auto it = d.open_regions.find(offset);
  if (it != d.open_regions.end()) return it->second;
  Region region;
  region.kind = Region::Kind::NewText;
  region.context = element != nullptr && InPreformatted(*element) ? EscapeContext::PreformattedText
                                                                  : EscapeContext::Text;
  region.begin = region.end = region.insert_at = offset;
  region.element = element;
  d.regions.push_back(std::move(region));
  const std::uint32_t index = static_cast<std::uint32_t>(d.regions.size() - 1);
  d.open_regions[offset] = index;
  return index;
}

std::optional<std::uint32_t> CPageModel::PlaceForText(const DocumentData& d,
                                                      std::uint32_t offset) const {
  // The last comment that starts before the offset is the only one that can hold it.
  const auto after = std::upper_bound(
      d.comments.begin(), d.comments.end(), offset,
      [](std::uint32_t at, const DocumentData::Comment& c) { return at <= c.begin; });
  if (after == d.comments.begin()) return offset;
  const DocumentData::Comment& c = *(after - 1);
  // For a closed comment at 10 to 20, offsets 11 to 19 are inside, while 10 and 20 are not. If it
  // is unclosed, 20 is inside too, since text put there would be read as part of the comment.
  const bool inside = offset < c.end || (offset == c.end && !c.closed);
  if (!inside) return offset;
  if (c.text_before) return c.begin;
  return std::nullopt;
}

// Replaces the characters from start up to end with text and returns the position just after the
// new text, or nullopt when the edit is refused. Refusals come before the story or any deletion
// record is touched. The source bytes stay as they are: the edit is kept as inserted characters
// and deleted ranges, which SplicesOf later turns into splices.
std::optional<std::size_t> CPageModel::Replace(CTextStory& story, std::size_t start,
                                               std::size_t end, std::u32string text,
                                               ElementData* hint) {
  DocumentData* d = DocumentOf(&story);
  ElementData* owner = OwnerOf(&story);
  if (d == nullptr || owner == nullptr) return std::nullopt;
  const std::size_t size = story.size();
  // Out-of-range positions are pulled in rather than refused. Clamping end against the new start
  // also turns a reversed range into an empty one at start.
  start = std::min(start, size);
  end = std::clamp(end, start, size);

  // Line breaks: CR LF, CR and LF are one break each; an input's value has none.
  std::u32string normal;
  normal.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A CR LF pair is taken as one step, so "a\r\nb" becomes three characters and not four.
    if (c == U'\r') {
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      c = U'\n';
    }
    if (c == U'\n' && story.kind() == CTextStory::Kind::Input) continue;
    normal.push_back(c);
  }
  // One locked character anywhere in the range refuses the whole edit, so nothing is replaced by
  // halves.
  for (std::size_t i = start; i < end; ++i) {
    if (story.at(i).locked()) return std::nullopt;
  }
  // Nor can text go between the two code points of one reference.
  auto splits_pair = [&](std::size_t p) {
    // The second character of such a pair has an empty source range at the end of the first. If
    // the first covers 10 to 15, the second is 15 to 15, and no source offset lies between them.
    return p > 0 && p < size && story.at(p - 1).locked() && story.at(p).locked() &&
           story.at(p).begin == story.at(p - 1).end && story.at(p).end == story.at(p - 1).end;
  };
  if (splits_pair(start) || splits_pair(end)) return std::nullopt;
  if (normal.empty() && start == end) return start;

  auto is_text = [&](const StoryChar& c) {
    const Region::Kind kind = d->regions[c.region()].kind;
    return kind == Region::Kind::Text || kind == Region::Kind::NewText;
  };
  // Where the new text is written, and whose it is when it sits at an element's edge.
  enum class Side { After, Before, Contain };
  ElementData* into_empty = nullptr;  // the element without text that gets the new text
  std::uint32_t region = 0, offset = 0;
  Side side = Side::After;
  bool found = false;
  // When existing text is replaced, the new text takes the region and place of the first text
  // character in the range. It therefore inherits that character's element and escaping even if
  // the range runs on into other elements.
  for (std::size_t i = start; i < end && !found; ++i) {
    const StoryChar& c = story.at(i);
    if (is_text(c)) {
      region = c.region();
      offset = c.before();
      found = true;
    }
  }
  if (!found) {
    // New text with no character to anchor it goes to a place of its own, outside comments.
    bool refused = false;
    // Checks the place before a region is made, so a refused edit leaves no stray region behind.
    // The returned 0 is a filler; refused is tested before region is used.
    auto open = [&](std::uint32_t at, ElementData* element) -> std::uint32_t {
      const std::optional<std::uint32_t> place = PlaceForText(*d, at);
      if (!place) {
        refused = true;
        return 0;
      }
      return OpenRegion(*d, *place, element);
    };
    // The hint counts only for an element of this story with no text. Such an element has no
    // character to find it by, so its content offset is used instead.
    if (hint != nullptr && hint->story == &story && !hint->own_story &&
        hint->text_start == hint->text_end) {
      region = open(hint->content_offset, hint);
      side = Side::Contain;
      into_empty = hint;
    } else if (start > 0 && is_text(story.at(start - 1))) {
      // The text before the insertion point is preferred to the text after it, so typing at the
      // end of an element extends that element.
      region = story.at(start - 1).region();
      side = Side::Before;
    } else if (start < size && is_text(story.at(start))) {
      region = story.at(start).region();
    } else if (start > 0) {
      // The character before is not text, for example a break between blocks, so its region cannot
      // take the new characters. A region is opened at its insertion point instead.
      const Region& before = d->regions[story.at(start - 1).region()];
      region = open(before.insert_at, before.element);
      side = Side::Contain;
    } else if (owner->own_story) {
      region = owner->field_region;
      side = Side::Contain;
    } else {
      region = open(owner->content_offset, owner);
      side = Side::Contain;
    }
    if (refused) return std::nullopt;
    if (side == Side::Before) {
      offset = story.at(start - 1).after();
    } else if (side == Side::After) {
      offset = story.at(start).before();
    } else {
      offset = d->regions[region].insert_at;
    }
  }

  std::vector<StoryChar> replacement;
  replacement.reserve(normal.size());
  // The region number and the inserted flag share one field. Inserted characters have an empty
  // source range at offset, which SplicesOf uses as their anchor.
  for (char32_t c : normal)
    replacement.push_back({c, region | StoryChar::kInserted, offset, offset});
  const std::size_t inserted = replacement.size();
  for (std::size_t i = start; i < end; ++i) {
    const StoryChar c = story.at(i);
    if (c.inserted()) continue;  // text put in earlier: simply gone
    Region& r = d->regions[c.region()];
    switch (r.kind) {
      case Region::Kind::Text:
      case Region::Kind::Break:
        // The deletion is recorded in the region of each removed character, not in the one chosen
        // for the new text, because a range can cross several regions.
        r.deleted.emplace_back(c.begin, c.end);
        r.dirty = true;
        break;
      case Region::Kind::Structure:
        replacement.push_back(c);  // markup stays: the break between blocks remains
        break;
      case Region::Kind::NewText: break;
    }
  }
  // Of the breaks between blocks that stay, one is enough, and none where nothing remains on
  // one side of it (the file shows none there either).
  if (replacement.size() > inserted) {
    // Example: "ab", a break, "cd" with "b", the break and "c" replaced by "X". The replacement is
    // "X" and the break, giving "aX", the break, "d". If the range had run to the end of the
    // story, the break would go too.
    const bool has_break =
        std::any_of(replacement.begin() + static_cast<std::ptrdiff_t>(inserted), replacement.end(),
                    [](const StoryChar& c) { return c.cp == U'\n'; });
    StoryChar kept = replacement[inserted];
    for (std::size_t i = inserted; i < replacement.size(); ++i) {
      if (replacement[i].cp == U'\n' || !has_break) {
        kept = replacement[i];
        break;
      }
    }
    replacement.resize(inserted);
    const bool nothing_before =
        inserted > 0 ? normal.back() == U'\n' : (start == 0 || story.at(start - 1).cp == U'\n');
    const bool nothing_after = end >= size || story.at(end).cp == U'\n';
    if (!nothing_before && !nothing_after) replacement.push_back(kept);
  }
  // SplicesOf skips regions that are not dirty, so without this mark the inserted text would show
  // in the story but not reach the file.
  if (inserted > 0) d->regions[region].dirty = true;
  story.Replace(start, end, replacement, inserted);

  // Elements in the body share one story and hold positions in it, so these must follow the edit.
  // An element with its own story needs no update, as BoundsOf takes its whole length.
  if (&story == d->body_story.get()) {
    const std::ptrdiff_t delta =
        static_cast<std::ptrdiff_t>(replacement.size()) - static_cast<std::ptrdiff_t>(end - start);
    // Example: 2 to 5 is replaced by one character and no break is kept, so delta is -2. Position
    // 7 becomes 5, 2 stays, and 3, which lay inside the range, becomes 3, just after the new text.
    auto adjust = [&](std::size_t p, bool is_start) -> std::size_t {
      if (p < start) return p;
      if (start < end) {
        if (p == start) return p;
        if (p >= end) return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + delta);
        return start + inserted;
      }
      if (p > start) return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + delta);
      // For a pure insertion, side decides which neighbour grows. With three characters put in at
      // 5 between elements 2 to 5 and 5 to 9, After gives 2 to 5 and 5 to 12, Before gives 2 to 8
      // and 8 to 12, and Contain gives 2 to 8 and 5 to 12.
      switch (side) {
        case Side::After: return p;
        case Side::Before: return p + inserted;
        case Side::Contain: return is_start ? p : p + inserted;
      }
      return p;
    };
    for (ElementData* m : d->body_members) {
      m->text_start = adjust(m->text_start, true);
      // The start is moved first and the end is held at or above it, so an element's range cannot
      // turn negative.
      m->text_end = std::max(m->text_start, adjust(m->text_end, false));
    }
    // An element without text had no breaks of its own in the story. Now that it has text, they
    // may have to be added around it.
    if (into_empty != nullptr && start == end && inserted > 0) {
      return PlaceLineBreaks(*d, story, *into_empty, start, start + inserted, offset);
    }
  }
  return start + inserted;
}

// Puts the line breaks around text just inserted at begin to end in an element that was empty, and
// shifts the body elements' positions to match. It returns the end of the new text after those
// shifts, which Replace passes on as its result.
std::size_t CPageModel::PlaceLineBreaks(DocumentData& d, CTextStory& story, ElementData& element,
                                        std::size_t begin, std::size_t end, std::uint32_t offset) {
  // The element and its ancestors contain the new text; other members merely lie beside it. The
  // two groups need different rules at positions equal to begin or end.
  auto family = [&](const ElementData* m) {
    for (const ElementData* a = &element; a != nullptr; a = a->parent) {
      if (a == m) return true;
    }
    return false;
  };
  // The break is a story character whose region covers no bytes. Each call appends a region, so it
  // should run only when the break is really going in.
  auto structure = [&]() {
    Region region;
    region.kind = Region::Kind::Structure;
    region.begin = region.end = region.insert_at = offset;
    region.element = &element;
    d.regions.push_back(std::move(region));
    return StoryChar{U'\n', static_cast<std::uint32_t>(d.regions.size() - 1), offset, offset};
  };
  // No break is needed at the very start of the story or straight after an existing newline.
  const bool need_before = element.break_before && begin > 0 && story.at(begin - 1).cp != U'\n';
  const bool need_after = element.break_after && end < story.size();
  bool break_follows = end < story.size() && story.at(end).cp == U'\n' &&
                       d.regions[story.at(end).region()].kind == Region::Kind::Structure;
  if (need_before) {
    if (break_follows && !need_after) {
      // The break that follows belongs before the new text.
      std::vector<StoryChar> moved{story.at(end)};
      for (std::size_t i = begin; i < end; ++i) moved.push_back(story.at(i));
      story.Replace(begin, end + 1, moved, end + 1 - begin);
      for (ElementData* m : d.body_members) {
        auto shift = [&](std::size_t& p) {
          // The element and its ancestors move with the text, by one. Others that pointed into or
          // just after it go past the moved block, while one ending at begin keeps its end before
          // the break.
          if (family(m) ? (p >= begin && p <= end) : (p > begin && p <= end))
            p = family(m) ? p + 1 : end + 1;
        };
        shift(m->text_start);
        shift(m->text_end);
      }
      break_follows = false;
    } else {
      story.Replace(begin, begin, {structure()}, 0);
      for (ElementData* m : d.body_members) {
        // An unrelated element that ends or starts exactly at begin stays in front of the new
        // break; the family starts after it.
        if (family(m) ? m->text_start >= begin : m->text_start > begin) ++m->text_start;
        if (family(m) ? m->text_end >= begin : m->text_end > begin) ++m->text_end;
      }
    }
    ++begin;
    ++end;
  }
  if (need_after && !break_follows) {
    story.Replace(end, end, {structure()}, 0);
    for (ElementData* m : d.body_members) {
      // Here the rule is reversed: at end, unrelated positions go behind the new break, while the
      // family's end stays in front of it, so the element does not take in its own closing break.
      if (!family(m) && m->text_start >= end) ++m->text_start;
      if (family(m) ? m->text_end > end : m->text_end >= end) ++m->text_end;
    }
  }
  return end;
}

// Finds the deepest element that contains both ends of a range, by climbing from the elements of
// its first and last characters until they meet. It falls back on the story's owner when there is
// no text, no element is recorded, or the paths do not meet inside the owner.
ElementData* CPageModel::ElementAround(const CTextStory& story, std::size_t start,
                                       std::size_t end) const {
  ElementData* owner = OwnerOf(&story);
  if (owner == nullptr || owner->own_story || story.size() == 0) return owner;
  const DocumentData* d = owner->document;
  const std::size_t last = story.size() - 1;
  std::size_t i, j;
  if (start < end) {
    i = std::min(start, last);
    j = std::min(end - 1, last);
  } else {
    // A bare caret looks at the character before it, matching Replace, which also prefers the text
    // before the insertion point. At 0 it takes the first character.
    i = j = std::min(start > 0 ? start - 1 : 0, last);
  }
  ElementData* a = d->regions[story.at(i).region()].element;
  ElementData* b = d->regions[story.at(j).region()].element;
  if (a == nullptr || b == nullptr) return owner;
  while (a->depth > b->depth) a = a->parent;
  while (b->depth > a->depth) b = b->parent;
  while (a != b && a != nullptr && b != nullptr) {
    a = a->parent;
    b = b->parent;
  }
  if (a == nullptr) return owner;
  // Above the body there is nothing of the body's text.
  for (ElementData* e = a; e != nullptr; e = e->parent) {
    // The common ancestor is accepted only if the owner is on its parent chain or is that ancestor
    // itself.
    if (e == owner) return a;
  }
  return owner;
}

bool CPageModel::BoundsOf(const ElementData& element, const CTextStory& story, std::size_t& start,
                          std::size_t& end) const {
  if (element.story != &story) return false;
  if (element.own_story) {
    start = 0;
    end = story.size();
    return true;
  }
  // End is limited first and start against it, so the caller gets start <= end <= story.size()
  // even from stale positions.
  end = std::min(element.text_end, story.size());
  start = std::min(element.text_start, end);
  return true;
}

namespace {

// Sorts splices by start (keeping the order of those that start together) and joins those
// that touch or overlap.
std::vector<Splice> Merge(std::vector<Splice> items) {
  // Stability matters because texts that start at the same offset are joined in list order.
  // Touching counts as overlap: {3,5,"x"} and {5,5,"y"} become {3,5,"xy"}.
  std::stable_sort(items.begin(), items.end(),
                   [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
  std::vector<Splice> out;
  for (Splice& s : items) {
    if (!out.empty() && s.begin <= out.back().end) {
      out.back().end = std::max(out.back().end, s.end);
      out.back().text += s.text;
    } else {
      out.push_back(std::move(s));
    }
  }
  return out;
}

enum class TextGuard { None, Markup, Rcdata };

// Tells which neighbouring characters are a danger for a region's splices. Contexts other than
// element text and text areas, such as attribute values, get None and are left alone by
// GuardNeighbours.
TextGuard GuardFor(const Region& region) {
  switch (region.context) {
    case EscapeContext::Text:
    case EscapeContext::PreformattedText:
      // In <xmp> and <plaintext> nothing but their own end is markup, and references stay.
      if (region.element != nullptr &&
          (region.element->lower_tag == "xmp" || region.element->lower_tag == "plaintext")) {
        return TextGuard::None;
      }
      return TextGuard::Markup;
    case EscapeContext::TextArea: return TextGuard::Rcdata;
    default: return TextGuard::None;
  }
}

bool IsAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char32_t c) { return IsAsciiAlpha(c) || (c >= '0' && c <= '9'); }

// Text that stays as it was can still change meaning when what follows it changes: a "<" that
// was text only because no letter followed it would start a tag ("a<>b" with the ">" replaced
// by "Q"), and a "&" with letters or digits after it could become, or extend, a reference.
// Where a splice would do that, the neighbouring "<" is written as "&lt;", a "&" that is text
// as "&amp;", and a reference without its ";" gets one, so that every character reads as
// before.
std::vector<Splice> GuardNeighbours(std::vector<Splice> splices, const std::string& parse,
                                    const std::map<std::uint32_t, TextGuard>& guards) {
  std::vector<Splice> extra;
  std::uint32_t previous_end = 0;
  for (Splice& s : splices) {
    const auto guard = guards.find(s.begin);
    const std::uint32_t begin = s.begin;
    const std::uint32_t floor = previous_end;
    previous_end = s.end;
    // Expects merged splices in order. If the splice starts where the previous one ended, or at
    // the start of the file, no kept byte stands before it and there is nothing to guard.
    if (guard == guards.end() || begin <= floor || begin > parse.size()) continue;
    // What the file holds right after the bytes that stay before the splice.
    char32_t next = 0;
    if (!s.text.empty()) {
      next = s.text.front();
    } else if (s.end < parse.size()) {
      // With no new text, the byte after the deletion moves up. It is a kept byte, since a splice
      // starting there would already have been merged into this one.
      next = static_cast<unsigned char>(parse[s.end]);
    }
    const char before = parse[begin - 1];
    if (before == '<') {
      const bool markup = guard->second == TextGuard::Markup
                              ? (IsAsciiAlpha(next) || next == '/' || next == '!' || next == '?')
                              : next == '/';
      if (markup) {
        // The splice is widened backwards to swallow the "<". For "a<>b" with {2,3,"Q"} it becomes
        // {1,3,"&lt;Q"}, and the file reads "a&lt;Qb".
        s.begin = begin - 1;
        s.text = U"&lt;" + s.text;
      }
      continue;
    }
    std::uint32_t a = begin;
    // Looks back for a "&" over at most 64 characters that could belong to a reference, without
    // crossing into bytes the previous splice replaces.
    while (a > floor && begin - a < 64 &&
           (IsAsciiAlnum(static_cast<unsigned char>(parse[a - 1])) || parse[a - 1] == '#')) {
      --a;
    }
    if (a <= floor || parse[a - 1] != '&') continue;
    --a;
    const bool risky = IsAsciiAlnum(next) || next == ';' || (next == '#' && a + 1 == begin);
    if (!risky) continue;
    // Decoding the kept bytes shows how the "&" reads today: as a plain ampersand one byte long,
    // or as a reference that works without its semicolon.
    const std::vector<DecodedChar> run =
        DecodeHtml(std::string_view(parse).substr(a, begin - a), a, DecodeMode::Text);
    if (run.empty()) continue;
    if (run.front().cp == U'&' && run.front().end - run.front().begin == 1) {
      if (a + 1 == begin) {
        s.begin = a;
        s.text = U"&amp;" + s.text;
      } else {
        // Example: "&am" with "p" put in after it would turn into a reference. The "&" gets a
        // splice of its own, and the file holds "&amp;amp", which still reads as "&amp".
        extra.push_back({a, a + 1, U"&amp;"});
      }
    } else {
      const std::uint32_t end = run.front().end;  // a reference written without its ";"
      if (end == begin) {
        // Example: after "&lt" a typed ";" would be swallowed as the end of the reference. Writing
        // ";;" closes the reference first and keeps the typed character.
        s.text = U";" + s.text;
      } else {
        extra.push_back({end, end, U";"});
      }
    }
  }
  if (extra.empty()) return splices;
  splices.insert(splices.end(), extra.begin(), extra.end());
  return Merge(std::move(splices));
}

}  // namespace

// Turns the edits of one document into sorted, separate splices against its source. It first scans
// the stories to collect what is left in each dirty region, then writes out deletions and
// insertions region by region, then adds the changes of documents held in attributes, and last
// merges and guards the lot.
std::vector<Splice> CPageModel::SplicesOf(DocumentData& d) {
  struct Group {
    std::uint32_t anchor;
    std::u32string chars;
  };
  struct Out {
    std::vector<Group> groups;
    std::size_t live = 0;
    bool has_first = false;
    char32_t first = 0;
    bool first_inserted = false;
    bool last_inserted = false;
  };
  std::unordered_map<std::uint32_t, Out> outs;
  auto scan = [&](const CTextStory& story) {
    const std::size_t size = story.size();
    for (std::size_t i = 0; i < size; ++i) {
      const StoryChar& c = story.at(i);
      const std::uint32_t r = c.region();
      if (!d.regions[r].dirty) continue;
      Out& o = outs[r];
      ++o.live;
      if (!o.has_first) {
        o.has_first = true;
        o.first = c.cp;
        o.first_inserted = c.inserted();
      }
      if (c.inserted()) {
        // Inserted characters that follow each other at one anchor form a group and are escaped
        // together. An original character of the region between them starts a new group.
        if (o.last_inserted && !o.groups.empty() && o.groups.back().anchor == c.begin) {
          o.groups.back().chars.push_back(c.cp);
        } else {
          o.groups.push_back({c.begin, std::u32string(1, c.cp)});
        }
      }
      o.last_inserted = c.inserted();
    }
  };
  if (d.body_story) scan(*d.body_story);
  for (const auto& story : d.field_stories) scan(*story);

  const std::u32string& newline = d.source.newline();
  std::vector<Splice> items;
  // Splices into text where the parser reads tags (Markup) or only its own end tag (Rcdata),
  // by where they begin: the text next to them must not turn into markup or a reference.
  std::map<std::uint32_t, TextGuard> guards;
  for (std::uint32_t r = 0; r < d.regions.size(); ++r) {
    const Region& region = d.regions[r];
    if (!region.dirty) continue;
    Out& o = outs[r];
    const std::size_t first_item = items.size();
    struct Guarded {
      std::map<std::uint32_t, TextGuard>& guards;
      const std::vector<Splice>& items;
      std::size_t first;
      TextGuard guard;
      // Doing this in a destructor covers each continue in the loop body: whatever items the
      // region added are registered under their start offsets when the pass ends. GuardNeighbours
      // looks them up by that offset.
      ~Guarded() {
        if (guard == TextGuard::None) return;
        for (std::size_t i = first; i < items.size(); ++i) guards.emplace(items[i].begin, guard);
      }
    } guarded{guards, items, first_item, GuardFor(region)};
    if (region.kind == Region::Kind::NewText) {
      std::u32string all;
      for (const Group& g : o.groups) all += g.chars;
      if (all.empty()) continue;
      // HTML drops a newline that directly follows the start tag of elements such as pre and
      // textarea, so a text that begins with one needs a second to keep it.
      if (region.at_content_start && all.front() == U'\n') all.insert(all.begin(), U'\n');
      items.push_back({region.insert_at, region.insert_at,
                       region.prefix + EscapeFor(all, region.context, newline) + region.suffix});
      continue;
    }
    if (region.context == EscapeContext::Unquoted && o.live == 0 && region.end > region.begin) {
      // With value=abc emptied, value= would be left, and the parser would take what comes next as
      // the value. Writing the quotes gives value="".
      items.push_back({region.begin, region.end, U"\"\""});  // an emptied unquoted value
      continue;
    }
    for (const auto& [a, b] : region.deleted) items.push_back({a, b, std::u32string()});
    bool leading_break = region.at_content_start && o.has_first && o.first == U'\n';
    for (Group& g : o.groups) {
      // If the leading newline was typed at the start of the region, the extra one joins its
      // group. Otherwise, as when "a" is deleted in front of an original newline, it is written as
      // a separate splice after the loop.
      if (leading_break && o.first_inserted && g.anchor == region.begin) {
        g.chars.insert(g.chars.begin(), U'\n');
        leading_break = false;
      }
      items.push_back({g.anchor, g.anchor, EscapeFor(g.chars, region.context, newline)});
    }
    if (leading_break) items.push_back({region.begin, region.begin, newline});
  }

  // Documents held in this one's attributes.
  for (const auto& held : documents_) {
    if (held->holder != &d) continue;
    // The recursion goes from the inside out: the held document's splices are offsets in its own
    // decoded text and must be mapped to the bytes of the attribute before they can join this
    // list.
    std::vector<Splice> inner = SplicesOf(*held);
    if (inner.empty()) continue;
    std::vector<Splice> mapped = MapToHoldingSource(inner, held->holder_units,
                                                    held->holder_value_begin, held->holder_context);
    items.insert(items.end(), mapped.begin(), mapped.end());
  }
  return GuardNeighbours(Merge(std::move(items)), d.source.parse(), guards);
}

// Builds the full new content of each file on disk, changed or not, and leaves out documents that
// are held in attributes or exist in memory. It starts from the loaded bytes each time, so edits
// already saved are included again.
std::vector<std::pair<std::string, std::string>> CPageModel::NewFiles() {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> paths;
  for (const auto& d : documents_) {
    if (d->holder != nullptr || d->in_memory || d->source.path().empty()) continue;
    if (std::find(paths.begin(), paths.end(), d->source.path()) == paths.end()) {
      paths.push_back(d->source.path());
    }
  }
  for (const std::string& path : paths) {
    DocumentData* first = nullptr;
    std::vector<Splice> taken;
    for (const auto& d : documents_) {
      if (d->holder != nullptr || d->in_memory || d->source.path() != path) continue;
      std::vector<Splice> splices = SplicesOf(*d);
      if (first == nullptr) {
        first = d.get();
        taken = std::move(splices);
        continue;
      }
      if (splices.empty()) continue;
      // The same file shown twice: changes to different places are all written; a change
      // that meets one already taken is dropped, with a note.
      bool conflict = d->source.file_bytes() != first->source.file_bytes();
      // Both lists are sorted and free of overlaps within themselves: one sweep finds a clash.
      for (std::size_t i = 0, j = 0; !conflict && i < splices.size() && j < taken.size();) {
        const Splice& s = splices[i];
        const Splice& t = taken[j];
        // An insertion at the edge of another change clashes, as the order of the texts would be a
        // guess: {4,4} meets both {2,4} and {4,7}. Two non-empty ranges that only touch, {2,4} and
        // {4,7}, are both kept.
        if ((s.begin < t.end && t.begin < s.end) || (s.begin == t.begin) ||
            (s.begin == s.end && s.begin == t.end) || (t.begin == t.end && t.begin == s.end)) {
          conflict = true;
        } else if (s.end <= t.begin) {
          ++i;
        } else {
          ++j;
        }
      }
      if (conflict) {
        const std::string text =
            "a second copy of this page was changed where the first was; "
            "its changes are not written";
        // NewFiles runs again for each query and each save, so the note is added only if the list
        // does not hold it yet.
        const bool noted = std::any_of(notes_.begin(), notes_.end(), [&](const EmbeddedNote& n) {
          return n.path == path && n.text == text;
        });
        if (!noted) Note(*d, 0, text);
        continue;
      }
      taken.insert(taken.end(), splices.begin(), splices.end());
      taken = Merge(std::move(taken));
    }
    out.emplace_back(path, first->source.Apply(taken));
  }
  return out;
}

// A page from disk goes through NewFiles, so the result includes changes made in another copy of
// the same file. Other documents have no file to share and get just their own splices.
std::optional<std::string> CPageModel::CurrentSource(DocumentData& d) {
  if (d.holder == nullptr && !d.in_memory && !d.source.path().empty()) {
    for (auto& [path, bytes] : NewFiles()) {
      if (path == d.source.path()) return bytes;
    }
    return std::nullopt;
  }
  return d.source.Apply(SplicesOf(d));
}

// What the file on disk is expected to hold: the bytes of the last successful save or, before any
// save, those that were loaded. The source itself keeps the loaded bytes, since the edit offsets
// refer to them.
const std::string& CPageModel::Baseline(const std::string& path) const {
  const auto last = written_.find(path);
  if (last != written_.end()) return last->second;
  for (const auto& d : documents_) {
    if (d->holder == nullptr && !d->in_memory && d->source.path() == path) {
      return d->source.file_bytes();
    }
  }
  static const std::string kNone;  // not reached for a path of NewFiles
  return kNone;
}

std::vector<std::string> CPageModel::ChangedFiles() {
  std::vector<std::string> out;
  for (auto& [path, bytes] : NewFiles()) {
    // Comparing bytes rather than dirty marks means an edit that was undone by hand does not
    // count. One undone after a save does, because the baseline is then the saved text.
    if (bytes != Baseline(path)) out.push_back(path);
  }
  return out;
}

// Writes each changed file on its own: a failure is put in the report and the loop goes on, so
// some files can be written while others are not.
SaveReport CPageModel::Save() {
  SaveReport report;
  for (auto& [path, bytes] : NewFiles()) {
    const std::string& baseline = Baseline(path);
    if (bytes == baseline) continue;
    // The re-read and the rename under one lock: another check of this file that wrote
    // meanwhile is seen, and neither correction is lost without a word.
    platform::Status status = platform::ERROR_SUCCESS;
    bool changed = false;
    if (!platform::ReplaceFileIfUnchanged(path, baseline, bytes, changed, &status)) {
      // A file that has disappeared is reported like one that was changed; other failures carry
      // the platform's own text.
      report.errors.push_back(changed || status == platform::ERROR_FILE_NOT_FOUND
                                  ? path +
                                        ": the file changed since it was loaded; the "
                                        "corrections to it were not written"
                                  : path + ": cannot write the corrections: " +
                                        platform::FileFailureText(path, status));
      continue;
    }
    // The baseline moves only after a successful write. A file that failed keeps its old one, so
    // ChangedFiles still lists it and the next Save tries again.
    written_[path] = bytes;
    report.written.push_back(path);
  }
  return report;
}

}  // namespace scrivla::host
