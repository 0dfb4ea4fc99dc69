/*
 * Drives a CResourceSourceState through library entries and settings records and reads the outcome
 * from three places: the tag of the current table, the loads and frees noted by the fake loader,
 * and the language ids that reach the hook. The MUI language and its hook live outside the
 * fixture, so its constructor saves both and its destructor puts them back. With LANG set to
 * en_GB, a return to the own resources after a library shows up as id 2057.
 */
#include "resources/resource_source_state.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "resources/mui_language.h"
#include "tests/support/test_environment.h"

namespace scrivla::resources {
namespace {

// Everything after the tag is zero or null, so the tests tell tables apart by tag, and a table is
// unfit only through its version.
constexpr ResourceTable MakeTable(const char* tag, std::uint32_t version = kResourceTableVersion) {
  return ResourceTable{
      version, sizeof(ResourceTable), tag, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
      nullptr};
}

const ResourceTable kOwnTable = MakeTable("en-US");
const ResourceTable kGermanTable = MakeTable("de-DE");
const ResourceTable kFrenchTable = MakeTable("fr-FR");
const ResourceTable kStaleTable = MakeTable("xx", kResourceTableVersion + 1);

// Stands in for dlopen where the test is about what the state asks of its loader: which paths
// it loads, how often, and what it frees. Files are the paths it knows.
class FakeLibraryLoader final : public CResourceLibraryLoader {
 public:
  // A library at `path`; a null table is a library without the entry point.
  void AddLibrary(const std::string& path, const ResourceTable* table) { files_[path] = table; }

  // The path is noted before the lookup, so failed attempts count in `loads` too. The handle is
  // the address of the map's value, which std::map keeps in place when further libraries are
  // added.
  void* Load(const std::string& path) override {
    loads.push_back(path);
    auto it = files_.find(path);
    if (it == files_.end()) return nullptr;
    ++live;
    return &it->second;
  }
  const ResourceTable* TableOf(void* module) override {
    return *static_cast<const ResourceTable**>(module);
  }
  // The map entry stays after a free, so the same path can be loaded again later.
  void Free(void* module) override {
    --live;
    freed.push_back(*static_cast<const ResourceTable**>(module));
  }

  std::vector<std::string> loads;
  std::vector<const ResourceTable*> freed;
  // Successful loads minus frees; 0 means that every loaded library was given back.
  int live = 0;

 private:
  std::map<std::string, const ResourceTable*> files_;
};

class ResourceSourceStateTest : public ::testing::Test {
 protected:
  // LC_ALL and LC_MESSAGES outrank LANG in the usual locale order, so values from the machine
  // running the tests would otherwise decide the user language that the tests expect to be 2057.
  ResourceSourceStateTest() {
    environment_.SetVariable("LC_ALL", std::nullopt);
    environment_.SetVariable("LC_MESSAGES", std::nullopt);
    environment_.SetVariable("LANG", "en_GB.UTF-8");
    loader_.AddLibrary("/opt/scrivla/ScrivlaDEU.so", &kGermanTable);
    loader_.AddLibrary("/opt/scrivla/ScrivlaFRA.so", &kFrenchTable);
    loader_.AddLibrary("/opt/scrivla/NoEntry.so", nullptr);
    loader_.AddLibrary("/opt/scrivla/Stale.so", &kStaleTable);
    // Must be read before the next line overwrites it with 0, the language each test starts from.
    saved_mui_ = GetMUILanguage();
    InitMUILanguage(0);
    // Installed after the reset to 0, so `mui_calls_` holds nothing from the setup itself.
    previous_hook_ = SetMUILanguageHook([this](LangId id) { mui_calls_.push_back(id); });
  }
  // The hook captures `this`, and `mui_calls_` is destroyed before `state_` because members go in
  // reverse order. Taking the hook back here, while all members still exist, keeps later language
  // changes from writing into a dead vector.
  ~ResourceSourceStateTest() override {
    SetMUILanguageHook(previous_hook_);
    InitMUILanguage(saved_mui_);
  }

  const char* CurrentTag() const { return state_.Current().table->language_tag; }

  scrivla::testing::TestEnvironment environment_;
  FakeLibraryLoader loader_;
  // Only its address is used, as a module handle that can be recognised again.
  int own_module_ = 0;
  // Declared after `loader_` because it frees its cached libraries through that loader when it is
  // destroyed; the reverse order of destruction keeps the loader alive until then.
  CResourceSourceState state_{ResourceSource{&own_module_, &kOwnTable}, loader_};
  std::vector<LangId> mui_calls_;
  MUILanguageHook previous_hook_;
  LangId saved_mui_ = 0;
};

TEST_F(ResourceSourceStateTest, StartsWithTheOwnResources) {
  EXPECT_TRUE(state_.CurrentIsOwn());
  EXPECT_EQ(state_.Current().module, &own_module_);
  EXPECT_STREQ(CurrentTag(), "en-US");
}

TEST_F(ResourceSourceStateTest, EntryWithSpacesAndIdLoadsFromTheInstallFolder) {
  // Spaces around both fields are dropped and the folder gets its slash: the name becomes
  // "ScrivlaDEU.so", the path "/opt/scrivla/ScrivlaDEU.so" and the id 1031.
  state_.ApplyResourceLibraryEntry("/opt/scrivla", " ScrivlaDEU.so ; 1031 ");
  EXPECT_EQ(loader_.loads, std::vector<std::string>{"/opt/scrivla/ScrivlaDEU.so"});
  EXPECT_STREQ(CurrentTag(), "de-DE");
  EXPECT_EQ(mui_calls_, std::vector<LangId>{1031});
  EXPECT_EQ(GetMUILanguage(), 1031);
}

TEST_F(ResourceSourceStateTest, FileNameOnlyAsksForLanguageZeroUnlessAlreadyZero) {
  // This folder already ends in a slash; the exact comparison of the path shows that no second one
  // is added.
  state_.ApplyResourceLibraryEntry("/opt/scrivla/", "ScrivlaDEU.so");
  EXPECT_EQ(loader_.loads, std::vector<std::string>{"/opt/scrivla/ScrivlaDEU.so"});
  EXPECT_STREQ(CurrentTag(), "de-DE");
  EXPECT_TRUE(mui_calls_.empty()) << "the MUI language was already 0";

  // Moves the language from 0 to 1036, so that the next entry, which has no id and thus means 0,
  // is a real change and reaches the hook.
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaFRA.so;1036");
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so");
  EXPECT_EQ(mui_calls_, (std::vector<LangId>{1036, 0}));
}

TEST_F(ResourceSourceStateTest, NoEntryWhileOwnChangesNothing) {
  // All three count as no entry. As the own resources are already current, the user language 2057
  // is not applied either, although the MUI language is 0.
  for (const char* entry : {"", "x", " "}) {
    SCOPED_TRACE(entry);
    state_.ApplyResourceLibraryEntry("/opt/scrivla", entry);
    EXPECT_TRUE(state_.CurrentIsOwn());
  }
  EXPECT_TRUE(loader_.loads.empty());
  EXPECT_TRUE(mui_calls_.empty());
}

TEST_F(ResourceSourceStateTest, NoEntryAfterALibraryRestoresOwnAndTheUserLanguage) {
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "x");
  EXPECT_TRUE(state_.CurrentIsOwn());
  EXPECT_EQ(mui_calls_, (std::vector<LangId>{1031, 2057}));
  EXPECT_EQ(state_.CachedLibraryCount(), 1u) << "the library stays cached";
  EXPECT_EQ(loader_.live, 1);
}

TEST_F(ResourceSourceStateTest, SwitchingBackAndForthLoadsEachLibraryOnce) {
  state_.AddSettingsRecord();
  // Nine switches in three rounds cause two loads, because going back to the own resources leaves
  // both libraries in the cache.
  for (int round = 0; round < 3; ++round) {
    state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
    EXPECT_STREQ(CurrentTag(), "de-DE");
    state_.ApplyResourceLibraryEntry("/opt/scrivla", "");
    EXPECT_STREQ(CurrentTag(), "en-US");
    state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaFRA.so;1036");
    EXPECT_STREQ(CurrentTag(), "fr-FR");
  }
  EXPECT_EQ(loader_.loads,
            (std::vector<std::string>{"/opt/scrivla/ScrivlaDEU.so", "/opt/scrivla/ScrivlaFRA.so"}));
  EXPECT_EQ(state_.CachedLibraryCount(), 2u);
  state_.ReleaseSettingsRecord();
}

TEST_F(ResourceSourceStateTest, TwoLanguagesNamingOneLibraryShareItsModule) {
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
  const void* first = state_.Current().module;
  // The cache goes by the trimmed file name and not by the whole entry, so the module is reused
  // while the new id 3079 still reaches the hook.
  state_.ApplyResourceLibraryEntry("/opt/scrivla", " ScrivlaDEU.so ;3079");
  EXPECT_EQ(state_.Current().module, first);
  EXPECT_EQ(loader_.loads.size(), 1u);
  EXPECT_EQ(mui_calls_, (std::vector<LangId>{1031, 3079}));
}

TEST_F(ResourceSourceStateTest, LibrariesThatDoNotServeFallBackSilently) {
  struct Row {
    const char* name;
    const char* entry;
    // Separates names that are refused before the loader is asked from libraries that are tried
    // and then rejected.
    bool load_attempted;
  };
  const Row rows[] = {
      {"missing file", "ScrivlaITA.so;1040", true},
      {"no entry point", "NoEntry.so;1040", true},
      {"table of another version", "Stale.so;1040", true},
      {"a path instead of a file name", "/opt/scrivla/ScrivlaDEU.so;1031", false},
      {"a relative path", "../scrivla/ScrivlaDEU.so;1031", false},
      {"a name of spaces", "  ;1031", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from the German library, so that falling back is a visible change. It is
    // loaded in the first round and comes from the cache afterwards, which is why the records are
    // cleared before the entry under test.
    state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
    loader_.loads.clear();
    mui_calls_.clear();
    state_.ApplyResourceLibraryEntry("/opt/scrivla", row.entry);
    EXPECT_TRUE(state_.CurrentIsOwn());
    EXPECT_EQ(loader_.loads.size(), row.load_attempted ? 1u : 0u);
    // The id in the failed entry, such as 1040, is never announced; the hook sees just the user
    // language.
    EXPECT_EQ(mui_calls_, std::vector<LangId>{2057});
    EXPECT_EQ(state_.CachedLibraryCount(), 1u) << "only the German library is kept";
    EXPECT_EQ(loader_.live, 1) << "a library without a usable table is freed at once";
  }
}

TEST_F(ResourceSourceStateTest, NoInstallFolderLoadsNothing) {
  // Without a folder the bare file name is not tried. Given a name without a slash, dlopen would
  // search the system's library directories.
  state_.ApplyResourceLibraryEntry("", "ScrivlaDEU.so;1031");
  EXPECT_TRUE(state_.CurrentIsOwn());
  EXPECT_TRUE(loader_.loads.empty());
}

TEST_F(ResourceSourceStateTest, LastReleaseFreesEveryLibraryAndRestoresOwn) {
  state_.AddSettingsRecord();
  state_.AddSettingsRecord();
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaFRA.so;1036");
  EXPECT_EQ(state_.SettingsRecordCount(), 2);

  // The count goes from 2 to 1, which leaves the current language and both cached libraries alone.
  state_.ReleaseSettingsRecord();
  EXPECT_STREQ(CurrentTag(), "fr-FR");
  EXPECT_EQ(loader_.live, 2) << "libraries stay while a settings record lives";

  mui_calls_.clear();
  state_.ReleaseSettingsRecord();
  EXPECT_EQ(state_.SettingsRecordCount(), 0);
  EXPECT_TRUE(state_.CurrentIsOwn());
  EXPECT_EQ(state_.CachedLibraryCount(), 0u);
  EXPECT_EQ(loader_.live, 0);
  EXPECT_EQ(loader_.freed.size(), 2u);
  EXPECT_EQ(mui_calls_, std::vector<LangId>{2057});

  // If this took the count to -1, the next AddSettingsRecord would only bring it back to 0 and the
  // final release would not be the one from 1 to 0.
  state_.ReleaseSettingsRecord();
  EXPECT_EQ(state_.SettingsRecordCount(), 0) << "a release at zero is ignored";

  state_.AddSettingsRecord();
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
  // Two loads from before the release plus this one; `loads` was not cleared in between.
  EXPECT_EQ(loader_.loads.size(), 3u) << "a later language loads its library again";
  state_.ReleaseSettingsRecord();
  EXPECT_EQ(loader_.live, 0);
}

TEST_F(ResourceSourceStateTest, TheToolkitHookMayAskTheStateWhileItSwitches) {
  std::vector<std::size_t> cached;
  // Replaces the fixture's hook for this test; the fixture's destructor still restores the one
  // from before the test.
  SetMUILanguageHook([&](LangId) { cached.push_back(state_.CachedLibraryCount()); });
  state_.AddSettingsRecord();
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "");
  state_.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
  state_.ReleaseSettingsRecord();
  // The hook runs after the cache has been updated: the library already counts at the first
  // switch, stays through the next two, and is gone when the last release announces the user
  // language.
  EXPECT_EQ(cached, (std::vector<std::size_t>{1, 1, 1, 0}));
}

TEST_F(ResourceSourceStateTest, DestroyingTheStateFreesWhatIsCached) {
  {
    // A second state on the same loader, with no settings record, so the free can only come from
    // its destructor.
    CResourceSourceState state(ResourceSource{&own_module_, &kOwnTable}, loader_);
    state.ApplyResourceLibraryEntry("/opt/scrivla", "ScrivlaDEU.so;1031");
    EXPECT_EQ(loader_.live, 1);
  }
  EXPECT_EQ(loader_.live, 0);
}

}  // namespace
}  // namespace scrivla::resources
