/*
 * Checks a record that holds one spelling outcome, where a setter changes the kind, word and
 * offset but leaves the field belonging to the other kind as it was.
 */
#include "checker/spell_result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace scrivla::checker {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SpellResultTest, AFreshRecordSaysTheLineIsDone) {
  const CSpellResult result;
  EXPECT_EQ(result.GetKind(), CSpellResult::kLineDone);
  EXPECT_EQ(result.GetOffset(), -1);
  EXPECT_EQ(result.GetWord(), "");
  EXPECT_EQ(result.GetReplacement(), "");
  EXPECT_THAT(result.GetSuggestions(), IsEmpty());
}

TEST(SpellResultTest, ACopyOwnsItsOwnSuggestions) {
  auto original = std::make_unique<CSpellResult>();
  original->SetMisspelled("teh", 4, {"the", "tech", "ten"});
  const CSpellResult copy = *original;
  // Changing and then destroying the source proves the copy shares no storage: a shallow copy
  // would show "wrod" or read freed memory.
  original->SetMisspelled("wrod", 9, {});
  original.reset();
  EXPECT_EQ(copy.GetKind(), CSpellResult::kMisspelled);
  EXPECT_EQ(copy.GetWord(), "teh");
  EXPECT_EQ(copy.GetOffset(), 4);
  EXPECT_THAT(copy.GetSuggestions(), ElementsAre("the", "tech", "ten"));
}

TEST(SpellResultTest, EachSetterLeavesTheOtherKindsFieldAlone) {
  CSpellResult result;
  result.SetAutoChange("teh", 2, "the");
  result.SetMisspelled("wrod", 7, {});
  EXPECT_EQ(result.GetKind(), CSpellResult::kMisspelled);
  // The replacement is left over from the earlier auto-change, so a reader has to look at the kind
  // before trusting this field.
  EXPECT_EQ(result.GetReplacement(), "the");
  EXPECT_THAT(result.GetSuggestions(), IsEmpty());

  result.SetMisspelled("wrod", 7, {"word"});
  result.SetAutoChange("teh", 2, "ten");
  EXPECT_EQ(result.GetKind(), CSpellResult::kAutoChange);
  EXPECT_EQ(result.GetWord(), "teh");
  EXPECT_EQ(result.GetOffset(), 2);
  EXPECT_THAT(result.GetSuggestions(), ElementsAre("word"));
}

}  // namespace
}  // namespace scrivla::checker
