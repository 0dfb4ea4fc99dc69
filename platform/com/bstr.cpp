#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace scrivla::com {
namespace {

using Prefix = std::uint32_t;

Prefix* PrefixOf(BSTR bstr) { return reinterpret_cast<Prefix*>(bstr) - 1; }

// The allocation holds the byte count, the units and a NUL unit. Lengths whose byte count
// would not fit the 32-bit prefix are refused as out of memory.
BSTR Allocate(UINT length) {
  constexpr UINT kMaxLength = (std::numeric_limits<Prefix>::max() - sizeof(Prefix)) / 2 - 1;
  if (length > kMaxLength) return nullptr;
  const std::size_t bytes =
      sizeof(Prefix) + (static_cast<std::size_t>(length) + 1) * sizeof(OLECHAR);
  void* block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  auto* prefix = static_cast<Prefix*>(block);
  *prefix = static_cast<Prefix>(length * sizeof(OLECHAR));
  BSTR bstr = reinterpret_cast<BSTR>(prefix + 1);
  bstr[length] = 0;
  return bstr;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  BSTR bstr = Allocate(length);
  if (bstr == nullptr) return nullptr;
  if (text != nullptr) {
    std::memcpy(bstr, text, length * sizeof(OLECHAR));
  } else {
    std::memset(bstr, 0, length * sizeof(OLECHAR));
  }
  return bstr;
}

BOOL SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (bstr == nullptr) return FALSE;
  // Copy first: `text` may point into the old string.
  BSTR fresh = SysAllocStringLen(text, length);
  if (fresh == nullptr) return FALSE;
  SysFreeString(*bstr);
  *bstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstr) {
  if (bstr != nullptr) std::free(PrefixOf(bstr));
}

UINT SysStringLen(BSTR bstr) { return bstr == nullptr ? 0 : *PrefixOf(bstr) / sizeof(OLECHAR); }

UINT SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : *PrefixOf(bstr); }

}  // namespace scrivla::com
