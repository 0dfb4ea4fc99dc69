#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace scrivla::document {

// The 16-bit boolean of the browser's variants: all bits set for true.
using HostBool16 = std::int16_t;
inline constexpr HostBool16 kHostTrue = -1;
inline constexpr HostBool16 kHostFalse = 0;

// An attribute value as the browser hands it out: empty, null (the element has no such
// attribute), a 16-bit boolean, a 32-bit integer or a UTF-16 string. A small value type,
// copied freely.
class CHostVariant {
 public:
  enum class Type { Empty, Null, Bool, Int, String };

  CHostVariant() = default;  // Empty
  static CHostVariant Null() { return CHostVariant(NullTag{}); }
  static CHostVariant Bool(bool value) { return CHostVariant(value ? kHostTrue : kHostFalse); }
  static CHostVariant Int(std::int32_t value) { return CHostVariant(value); }
  static CHostVariant String(std::u16string value) { return CHostVariant(std::move(value)); }

  Type type() const { return static_cast<Type>(value_.index()); }
  bool IsNull() const { return type() == Type::Null; }
  bool IsEmpty() const { return type() == Type::Empty; }

  // The value read as a 16-bit boolean, whatever its type: a boolean as it is, an integer by
  // its low 16 bits, and anything else as false. (So a boolean attribute of the browser reads
  // as kHostTrue exactly when it is set.)
  HostBool16 Bool16() const;
  // The value converted to a string: a string as it is, empty as "", a boolean as "true" or
  // "false", an integer in decimal. Null has no string form: nullopt.
  std::optional<std::u16string> ToString() const;

  // The stored string, or null when the value is not a string.
  const std::u16string* AsString() const { return std::get_if<std::u16string>(&value_); }

  bool operator==(const CHostVariant& other) const = default;

 private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  struct EmptyTag {
    bool operator==(const EmptyTag&) const = default;
  };
  explicit CHostVariant(NullTag tag) : value_(tag) {}
  explicit CHostVariant(HostBool16 value) : value_(value) {}
  explicit CHostVariant(std::int32_t value) : value_(value) {}
  explicit CHostVariant(std::u16string value) : value_(std::move(value)) {}

  // The order of the alternatives is the order of Type.
  std::variant<EmptyTag, NullTag, HostBool16, std::int32_t, std::u16string> value_;
};

}  // namespace scrivla::document
