/*
 * Pins down the string type that carries its length in front of its text, and the wrapper that
 * owns one. Null counts as an empty string, and embedded zeros belong to the text. Copies are
 * independent, while a move leaves the source null.
 */
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include "platform/com/com_bstr.h"

namespace scrivla::com {
namespace {

TEST(Bstr, KeepsLengthAndEmbeddedNulsWithATerminator) {
  const OLECHAR text[] = {u'a', 0, u'\u00E9', u'z'};
  BSTR bstr = SysAllocStringLen(text, 4);
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(SysStringLen(bstr), 4u);
  EXPECT_EQ(SysStringByteLen(bstr), 8u);
  EXPECT_EQ(BstrView(bstr), std::u16string_view(text, 4));
  // The terminator sits just past the four counted characters and is not part of the length.
  EXPECT_EQ(bstr[4], 0);
  SysFreeString(bstr);

  BSTR zeroed = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(BstrView(zeroed), std::u16string_view(u"\0\0\0", 3));
  SysFreeString(zeroed);
}

TEST(Bstr, NullIsTheEmptyStringEverywhere) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  SysFreeString(nullptr);
}

TEST(Bstr, RefusesALengthWhoseByteCountOverflowsThePrefix) {
  // 0x7FFFFFFF characters make 0xFFFFFFFE bytes, and the two-byte terminator already overflows 32
  // bits. 0xFFFFFFFF characters make 0x1FFFFFFFE, which 32 bits would cut short.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReallocatesFromItsOwnText) {
  BSTR bstr = SysAllocString(u"hello world");
  // The source is "world" inside the very string being replaced, so the old block must stay
  // readable until its text is copied.
  ASSERT_EQ(SysReAllocStringLen(&bstr, bstr + 6, 5), TRUE);
  EXPECT_EQ(BstrView(bstr), u"world");
  SysFreeString(bstr);
}

TEST(ComBstr, CopiesOwnTheirTextAndOutArgumentsAreFreed) {
  CComBSTR original(u"text");
  CComBSTR copy = original;
  ASSERT_NE(copy.get(), original.get());
  copy.get()[0] = u'n';
  EXPECT_EQ(original.view(), u"text");
  EXPECT_EQ(copy.view(), u"next");

  CComBSTR moved = std::move(copy);
  EXPECT_EQ(copy.get(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state
  EXPECT_EQ(moved.view(), u"next");

  BSTR out = nullptr;
  ASSERT_EQ(moved.CopyTo(&out), S_OK);
  EXPECT_EQ(BstrView(out), u"next");
  // put() frees the old text before the slot is reused (the leak checker watches this).
  *moved.put() = out;
  EXPECT_EQ(moved.view(), u"next");
  EXPECT_EQ(moved.CopyTo(nullptr), E_POINTER);
}

}  // namespace
}  // namespace scrivla::com
