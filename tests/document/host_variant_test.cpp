/*
 * Runs values of each type through the type, null, 16-bit boolean and string readings, then checks
 * equality and direct access to the string, where values that read alike must still be told apart.
 */
#include "document/host/host_variant.h"

#include <gtest/gtest.h>

namespace scrivla::document {
namespace {

// The walk reads "Disabled" as a 16-bit boolean whatever the type, and "ContentEditable" as a
// string; attributes that are absent come as null, which has no string form.
TEST(CHostVariantTest, ReadsAsBooleanAndString) {
  struct Row {
    const char* name;
    CHostVariant value;
    CHostVariant::Type type;
    // Compared as a number, not just for truth. An integer gives its low 16 bits: 1 stays 1, -1
    // equals kHostTrue, and 0x10000 becomes kHostFalse. The string u"true" is still false.
    HostBool16 bool16;
    std::optional<std::u16string> text;
  };
  const Row rows[] = {
      {"empty", CHostVariant(), CHostVariant::Type::Empty, kHostFalse, u""},
      {"null", CHostVariant::Null(), CHostVariant::Type::Null, kHostFalse, std::nullopt},
      {"true", CHostVariant::Bool(true), CHostVariant::Type::Bool, kHostTrue, u"true"},
      {"false", CHostVariant::Bool(false), CHostVariant::Type::Bool, kHostFalse, u"false"},
      {"int -1", CHostVariant::Int(-1), CHostVariant::Type::Int, kHostTrue, u"-1"},
      {"int 1", CHostVariant::Int(1), CHostVariant::Type::Int, 1, u"1"},
      {"int low bits", CHostVariant::Int(0x10000), CHostVariant::Type::Int, kHostFalse, u"65536"},
      {"string true", CHostVariant::String(u"true"), CHostVariant::Type::String, kHostFalse,
       u"true"},
      {"empty string", CHostVariant::String(u""), CHostVariant::Type::String, kHostFalse, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.value.type(), row.type);
    EXPECT_EQ(row.value.IsNull(), row.type == CHostVariant::Type::Null);
    EXPECT_EQ(row.value.Bool16(), row.bool16);
    EXPECT_EQ(row.value.ToString(), row.text);
  }
  // Both sides read as kHostFalse and as u"" in the table, so equality must also take the type
  // into account.
  EXPECT_NE(CHostVariant::String(u""), CHostVariant());
  EXPECT_NE(CHostVariant::Null(), CHostVariant());
  // Fatal, because the next line dereferences the result, and AsString() gives null for a value
  // that holds no string, as Int(3) shows.
  ASSERT_NE(CHostVariant::String(u"x").AsString(), nullptr);
  EXPECT_EQ(*CHostVariant::String(u"x").AsString(), u"x");
  EXPECT_EQ(CHostVariant::Int(3).AsString(), nullptr);
}

}  // namespace
}  // namespace scrivla::document
