#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/registry.h"

namespace scrivla::extension {

// A registration script in the registry-script form that the resources carry
// (resources/registry/scrivla.rgs), parsed, and run forwards (registration) or backwards
// (unregistration) against the registry stand-in.
//
//   HKCR                                   a root: HKCR, HKLM, HKCU or their long names
//   {
//     NoRemove CLSID                       kept: only opened (created when missing), and
//     {                                    never deleted by unregistration
//       ForceRemove {GUID} = s 'text'      replaced: deleted with everything below it,
//       {                                  then written afresh
//         InprocServer32 = s '%MODULE%'    a key and its default value
//         {
//           val ThreadingModel = s 'Apartment'   a named value
//         }
//       }
//     }
//   }
//
// Names are bare words or quoted with single quotes ('Internet Explorer'; '' is a quote
// inside). Values are `s 'text'` (REG_SZ) or `d 'number'` (REG_DWORD, decimal or 0x hex).
// A `{` or `}` is a brace only when it stands alone; "{GUID}" is a name.
//
// Replacements (%MODULE%, ...) are made in the parsed names and texts, never in the script's
// text, so a replacement holding quotes or braces (a path such as /home/o'brien/Scrivla.so)
// cannot change the script's structure. "%%" is a literal "%"; an unknown %NAME% is an error.
class CRegistrationScript {
 public:
  enum class Mark { kNone, kKept, kReplaced };

  struct Value {
    std::string name;  // "" for the key's default value
    std::uint32_t type = platform::REG_SZ;
    std::string text;          // REG_SZ
    std::uint32_t number = 0;  // REG_DWORD
  };
  struct Key {
    std::string name;
    Mark mark = Mark::kNone;
    int line = 0;
    std::optional<Value> default_value;
    std::vector<Value> values;
    std::vector<Key> subkeys;
  };
  struct Root {
    platform::RootKey root = platform::RootKey::ClassesRoot;
    std::vector<Key> keys;
  };

  // The script read from `text`, with `replacements` ("MODULE" -> path) made. nullopt on a
  // fault, with `error` set to "line N: what is wrong".
  static std::optional<CRegistrationScript> Parse(
      std::string_view text, const std::map<std::string, std::string, std::less<>>& replacements,
      std::string* error);

  const std::vector<Root>& roots() const { return roots_; }

  // Writes every key and value, roots and keys in script order. Stops at the first failure
  // and returns it as HRESULT_FROM_WIN32 of the registry's status; S_OK when all is written.
  com::HRESULT Register() const;
  // Deletes, in reverse order, every key not marked kept, with its values and subkeys; keys
  // marked kept are only descended into (and lose the named values the script lists in them).
  // What is already missing counts as removed. Stops at the first failure, as Register.
  com::HRESULT Unregister() const;

 private:
  std::vector<Root> roots_;
};

}  // namespace scrivla::extension
