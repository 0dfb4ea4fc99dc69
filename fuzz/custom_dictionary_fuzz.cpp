// The custom-dictionary reader of the spelling engine: a dictionary file of any bytes loads
// when the engine opens, and every word line in it (a line of letters only) is known
// afterwards, wherever the 2048-byte blocks of the reader cut the file. Adding a word appends
// exactly one line and keeps every byte before it.
//
// Input: the dictionary file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/spell_engine_aspell.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "platform/modal.h"
#include "tests/settings/fake_spell_options.h"

using scrivla::checker::CSpellResult;
using scrivla::engine::CSpellEngineASpell;

namespace {

bool IsPlainWord(std::string_view line) {
  if (line.empty() || line.size() > 40) return false;
  for (char c : line) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// The words of `text` that the engine reports.
std::vector<std::string> Reported(CSpellEngineASpell& engine, const std::string& text) {
  std::vector<std::string> words;
  engine.SetText(text);
  while (engine.ProcessNextLine() >= 0) {
    for (CSpellResult r = engine.GetNextMisspelling(); r.GetKind() != CSpellResult::kLineDone;
         r = engine.GetNextMisspelling()) {
      words.push_back(r.GetWord());
    }
  }
  return words;
}

struct Setup {
  Setup() {
    // The engine's per-user folder (Aspell's home) is the scratch folder; nothing of the real
    // home is read. Message boxes back out at once.
    setenv("SCRIVLA_USER_DATA_DIR", scrivla::fuzz::ScratchFolder().c_str(), 1);
    scrivla::platform::SetModalAnswerer(std::make_shared<scrivla::platform::ScriptedAnswerer>());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  const std::string contents(reinterpret_cast<const char*>(data), size);
  const std::string path = scrivla::fuzz::WriteScratchFile("CUSTOM.DIC", contents);

  scrivla::testing::FakeSpellOptions options;
  options.languages = {{"English (US)", {"en_US.multi"}}};
  options.Language = "English (US)";
  options.SuggestMode = 0;
  options.CustomDics = {{"CUSTOM.DIC", path}};
  options.selectedCustom = {"CUSTOM.DIC"};
  CSpellEngineASpell engine;
  FUZZ_CHECK(engine.Init(&options));

  // The word lines, each once, at most a few dozen: each is known now.
  std::string text;
  std::size_t words = 0;
  for (std::size_t start = 0; start < contents.size() && words < 40;) {
    std::size_t feed = contents.find('\n', start);
    if (feed == std::string::npos) feed = contents.size();
    std::string_view line(contents.data() + start, feed - start);
    if (!line.empty() && line.back() == '\r' && feed < contents.size()) line.remove_suffix(1);
    if (IsPlainWord(line)) {
      text.append(line).push_back(' ');
      ++words;
    }
    start = feed + 1;
  }
  FUZZ_CHECK(Reported(engine, text).empty());

  // Adding a word keeps the file and appends the word as one line (after a line end when the
  // file did not end in one).
  engine.AddWord("Qzxvfuzzword");
  const std::string after = scrivla::fuzz::ReadScratchFile(path);
  std::string expected = contents;
  if (!expected.empty() && (expected.size() < 2 || expected.substr(expected.size() - 2) != "\r\n"))
    expected += "\r\n";
  expected += "Qzxvfuzzword\r\n";
  FUZZ_CHECK(after == expected);
  FUZZ_CHECK(Reported(engine, "Qzxvfuzzword").empty());
  return 0;
}
