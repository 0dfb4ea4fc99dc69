/*
 * Checks the GUID text conversions in both directions: narrow strings through GuidFromString and
 * GuidToString, compile-time literals through MakeGuid, and UTF-16 through the Windows-style
 * calls. The narrow parser reports bad text as an empty optional, while the wide calls return an
 * HRESULT or a length. The tests share no state.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace scrivla::com {
namespace {

TEST(Guid, ParsesEitherCaseAndFormatsUpperCase) {
  // Mixed case as the browser's extension keys are written.
  const std::optional<GUID> guid = GuidFromString("{0E17D5B7-9F5D-4fee-9DF6-CA6EE38B68A8}");
  ASSERT_TRUE(guid);
  EXPECT_EQ(guid->Data1, 0x0E17D5B7u);
  EXPECT_EQ(guid->Data2, 0x9F5D);
  EXPECT_EQ(guid->Data3, 0x4FEE);
  // The last eight bytes follow the order of the text, across the final dash, while Data1 to Data3
  // compare as whole integers.
  const std::uint8_t tail[8] = {0x9D, 0xF6, 0xCA, 0x6E, 0xE3, 0x8B, 0x68, 0xA8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(guid->Data4[i], tail[i]) << i;
  EXPECT_EQ(GuidToString(*guid), "{0E17D5B7-9F5D-4FEE-9DF6-CA6EE38B68A8}");
  constexpr GUID compiled = MakeGuid("{0e17d5b7-9f5d-4FEE-9df6-ca6ee38b68a8}");
  EXPECT_EQ(compiled, *guid);
}

TEST(Guid, RejectsAnythingButTheBracedForm) {
  // The row with its last dash missing still has 38 characters, so a length check alone would not
  // refuse it.
  const char* rows[] = {
      "0E17D5B7-9F5D-4FEE-9DF6-CA6EE38B68A8",     // no braces
      "{0E17D5B7-9F5D-4FEE-9DF6-CA6EE38B68A8",    // one brace
      "{0E17D5B7-9F5D-4FEE-9DF6-CA6EE38B68A8} ",  // trailing blank
      "{0E17D5B79-F5D-4FEE-9DF6-CA6EE38B68A8}",   // dash misplaced
      "{0E17D5B7-9F5D-4FEE-9DF6-CA6EE38B68AG}",   // not hex
      "{0E17D5B7-9F5D-4FEE-9DF6CA6EE38B68A8A}",   // last dash missing
      "",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(GuidFromString(row));
  }
}

TEST(Guid, WideFormsReportTheirFailures) {
  const std::u16string text = u"{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}";
  CLSID clsid;
  ASSERT_EQ(CLSIDFromString(text.c_str(), &clsid), S_OK);
  EXPECT_EQ(clsid, MakeGuid("{6EC5A970-7A86-483E-B9FF-0D0EBCB744F4}"));

  OLECHAR buffer[39];
  // The text takes 38 units and the terminator one more, so a buffer of 38 gets 0 and one of 39
  // succeeds.
  EXPECT_EQ(StringFromGUID2(clsid, buffer, 38), 0);
  ASSERT_EQ(StringFromGUID2(clsid, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), text);

  // A program identifier is not an identifier here; a non-ASCII unit never parses.
  EXPECT_EQ(CLSIDFromString(u"Scrivla.ScrivlaExtension", &clsid), CO_E_CLASSSTRING);
  // The failed call overwrote the identifier parsed earlier instead of leaving it in place.
  EXPECT_EQ(clsid, GUID_NULL);
  IID iid;
  EXPECT_EQ(IIDFromString(u"{6EC5A970-7A86-483E-B9FF-0D0EBCB744F\u00C4}", &iid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_POINTER);
}

}  // namespace
}  // namespace scrivla::com
