#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace scrivla::bench {

// The benchmark's text: English prose that every Debian system ships (the licence texts in
// /usr/share/common-licenses, each regular file once, in name order), repeated until the text
// holds at least `min_bytes`, with about `misspelling_rate` of its words (runs of ASCII
// letters) misspelled on top of the few words the licences hold that a dictionary lacks. Words
// of 4 or more letters are chosen, at the rate that makes the changed ones that share of all
// words, and changed in one of four ways: two neighbouring letters swapped, a letter dropped, a
// letter doubled, a vowel replaced by another. The choices come from a fixed-seed generator, so
// every run, on every machine with the same licence files, checks the same text. Lines end in line
// feeds, as the files have them. Empty when no licence file can be read.
std::string BuildCorpus(std::size_t min_bytes, double misspelling_rate, std::uint32_t seed = 2718);

}  // namespace scrivla::bench
