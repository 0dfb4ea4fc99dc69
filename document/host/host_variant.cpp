/*
 * Converts a stored attribute value to a boolean or a string by switching on its type, leaving the
 * value itself unchanged.
 */
#include "document/host/host_variant.h"

#include <string>

namespace scrivla::document {

HostBool16 CHostVariant::Bool16() const {
  switch (type()) {
    case Type::Bool: return std::get<HostBool16>(value_);
    // Only the low half counts: 65535 becomes -1, which equals kHostTrue, while 65536 becomes 0
    // and reads as false.
    case Type::Int: return static_cast<HostBool16>(std::get<std::int32_t>(value_) & 0xFFFF);
    default: return kHostFalse;
  }
}

std::optional<std::u16string> CHostVariant::ToString() const {
  switch (type()) {
    case Type::Empty: return std::u16string();
    case Type::Null: return std::nullopt;
    case Type::Bool:
      return std::get<HostBool16>(value_) != kHostFalse ? std::u16string(u"true")
                                                        : std::u16string(u"false");
    case Type::Int: {
      std::string digits = std::to_string(std::get<std::int32_t>(value_));
      // Decimal digits and the minus sign are ASCII, so each char widens to one UTF-16 unit.
      return std::u16string(digits.begin(), digits.end());
    }
    case Type::String: return std::get<std::u16string>(value_);
  }
  return std::nullopt;
}

}  // namespace scrivla::document
