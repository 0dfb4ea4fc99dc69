// The ".reg" parser of the registry hives and of import: any bytes parse without a crash, and
// what the writer makes of the result parses without an error back to the same hive.
//
// Input: the first byte chooses the root the text is meant for; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/reg_hive_key.h"
#include "platform/reg_text.h"

using scrivla::platform::ApplyRegTextChanges;
using scrivla::platform::CRegHiveKey;
using scrivla::platform::ParseRegText;
using scrivla::platform::RegTextParse;
using scrivla::platform::RootKey;
using scrivla::platform::WriteRegText;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr RootKey kRoots[] = {RootKey::CurrentUser, RootKey::LocalMachine,
                                       RootKey::ClassesRoot};
  const RootKey root = kRoots[data[0] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const RegTextParse parsed = ParseRegText(text, root);
  for (const auto& error : parsed.errors) FUZZ_CHECK(error.line >= 1 && !error.message.empty());
  CRegHiveKey hive;
  ApplyRegTextChanges(hive, parsed.changes);
  const std::string written = WriteRegText(hive, root, "");

  // The writer's text is a hive the parser reads whole, and it reads back as the same hive.
  const RegTextParse reread = ParseRegText(written, root);
  FUZZ_CHECK(reread.errors.empty());
  CRegHiveKey again;
  ApplyRegTextChanges(again, reread.changes);
  FUZZ_CHECK(WriteRegText(again, root, "") == written);
  return 0;
}
