#pragma once

// A settings store held in memory, for the tests of the record and of the engine: two sources
// (machine-wide and per-user) that a test fills, the catalogue of languages, resource
// libraries and online dictionaries, and a log of what the record asked of it.

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "settings/spell_options.h"

namespace scrivla::testing {

class FakeSpellOptions;

// What one source of the fake store holds; unset parts count as absent.
struct FakeSource {
  // Absent and empty differ here: nullopt means nothing is stored, while an empty string is a
  // stored value.
  std::optional<std::string> language;
  std::map<settings::CheckingOption, std::int32_t> options;
  // This list has no absent state of its own: an unset list and an empty one are handed over
  // alike.
  std::vector<std::string> active_list;
  // A vector of pairs keeps the stored order and can hold the same name twice, which a map could
  // not.
  std::vector<std::pair<std::string, std::string>> custom_dics;  // paths as stored
  std::optional<std::string> online_dic;
};

class FakeSpellOptions final : public settings::CSpellOptions {
 public:
  FakeSource machine;
  FakeSource user;
  // The catalogue: language name -> its dictionary names, in offer order.
  std::vector<std::pair<std::string, std::vector<std::string>>> languages;
  std::map<std::string, std::string> resource_libraries;
  std::vector<std::pair<std::string, std::string>> online_dics;  // name -> URL
  // The group-2 order of both sources; empty keeps the default.
  std::vector<settings::CheckingOption> option_order;
  // Every question asked, in order: "ReadLanguage", "GetLanguages", the option keys,
  // "ReadActiveList", "ReadCustomDics", "ReadOnlineDic", "GetOnlineDicNames",
  // "ReadDictionaries:<language>", "ReadOnlineDicURL:<name>", "GetResourceLibrary:<language>".
  std::vector<std::string> log;
  // What `SavePlacement` was given, one entry per call.
  std::vector<settings::WindowPlacement> saved_placements;

  void LoadDefaults() override {
    Source source(*this, machine);
    LoadSource(source);
  }
  void Load() override {
    LoadDefaults();
    Source source(*this, user);
    LoadUserSource(source);
  }
  void Save() override {
    user.language = LanguageToSave();
    for (settings::CheckingOption option : AllOptions()) user.options[option] = OptionField(option);
    user.active_list = selectedCustom;
    user.custom_dics.assign(CustomDics.begin(), CustomDics.end());
    user.online_dic = GetOnlineDic();
  }
  // The placement stays in the record; what a save would write is kept as it was at the save.
  void SavePlacement() override { saved_placements.push_back(validator_wp); }
  bool DeleteOnlineDic(std::string name) override {
    const auto found = FindOnline(name);
    if (found == online_dics.end()) return false;
    online_dics.erase(found);
    return true;
  }
  bool WriteOnlineDic(std::string name, std::string url) override {
    const auto found = FindOnline(name);
    if (found != online_dics.end()) {
      found->second = std::move(url);
    } else {
      online_dics.emplace_back(std::move(name), std::move(url));
    }
    return true;
  }
  std::vector<std::string> GetOnlineDicNames() override {
    log.emplace_back("GetOnlineDicNames");
    std::vector<std::string> names;
    for (const auto& [name, url] : online_dics) names.push_back(name);
    return names;
  }
  std::string GetResourceLibrary(std::string language) override {
    log.push_back("GetResourceLibrary:" + language);
    const auto found = resource_libraries.find(language);
    return found != resource_libraries.end() ? found->second : std::string();
  }

  // Save walks this list, so an option left out of it would never reach the user source.
  static std::vector<settings::CheckingOption> AllOptions() {
    using settings::CheckingOption;
    return {CheckingOption::IgnoreUpperCase,
            CheckingOption::IgnoreMixedCase,
            CheckingOption::IgnoreWordsWithNumbers,
            CheckingOption::CaseSensitive,
            CheckingOption::IgnoreURLs,
            CheckingOption::IgnoreUnderscore,
            CheckingOption::IgnoreMarkups,
            CheckingOption::SuggestMode};
  }

 protected:
  std::vector<std::string> ReadLanguages() override {
    log.emplace_back("GetLanguages");
    std::vector<std::string> names;
    for (const auto& [name, dictionaries] : languages) names.push_back(name);
    return names;
  }
  std::vector<std::string> ReadDictionaries(std::string language) override {
    log.push_back("ReadDictionaries:" + language);
    for (const auto& [name, dictionaries] : languages) {
      if (name == language) return dictionaries;
    }
    return {};
  }
  std::string ReadOnlineDicURL(std::string name) override {
    log.push_back("ReadOnlineDicURL:" + name);
    const auto found = FindOnline(name);
    return found != online_dics.end() ? found->second : std::string();
  }

 private:
  // It holds references to the store and its data and copies neither, so it must not outlive the
  // call that builds it.
  class Source final : public settings::COptionsSource {
   public:
    Source(FakeSpellOptions& store, const FakeSource& data) : store_(store), data_(data) {}
    std::optional<std::string> ReadLanguage() override {
      store_.log.emplace_back("ReadLanguage");
      return data_.language;
    }
    std::optional<std::int32_t> ReadOption(settings::CheckingOption option) override {
      store_.log.emplace_back(settings::OptionKey(option));
      const auto found = data_.options.find(option);
      if (found == data_.options.end()) return std::nullopt;
      return found->second;
    }
    std::span<const settings::CheckingOption> OptionOrder() const override {
      // The qualified call picks the base class's order; an unqualified one would call this
      // override again without end. The other span views the store's own vector, which must not
      // change while it is in use.
      if (store_.option_order.empty()) return COptionsSource::OptionOrder();
      return store_.option_order;
    }
    std::vector<std::string> ReadActiveList() override {
      store_.log.emplace_back("ReadActiveList");
      return data_.active_list;
    }
    std::vector<std::pair<std::string, std::string>> ReadCustomDics() override {
      store_.log.emplace_back("ReadCustomDics");
      return data_.custom_dics;
    }
    std::optional<std::string> ReadOnlineDic() override {
      store_.log.emplace_back("ReadOnlineDic");
      return data_.online_dic;
    }

   private:
    FakeSpellOptions& store_;
    const FakeSource& data_;
  };

  // Names are compared exactly, case included, and the first match wins. The iterator is void once
  // an entry is added or erased.
  std::vector<std::pair<std::string, std::string>>::iterator FindOnline(const std::string& name) {
    return std::find_if(online_dics.begin(), online_dics.end(),
                        [&name](const auto& entry) { return entry.first == name; });
  }
};

}  // namespace scrivla::testing
