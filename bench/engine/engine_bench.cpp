// What the engine costs on top of libaspell itself. Each benchmark runs the engine and a plain
// libaspell loop doing the same work on the same input, iteration by iteration in alternating
// order, with spellers made from the same configuration; the counter "vs_aspell" is the
// engine's time over the loop's. The reported time is the engine's.
//
//   BM_Scan                  the whole corpus, no suggestions asked: every misspelling of the
//                            corpus is in the change-all map, so the engine runs its rules and
//                            lookups and returns automatic changes; the loop feeds the same
//                            lines to a document checker and walks its misspellings.
//   BM_ScanWithSuggestions   a slice of the corpus in one suggestion mode; the loop also asks
//                            for the suggestions of every misspelling and walks them.
//   BM_Open                  Open with a custom dictionary of N words (which releases the
//                            previous speller, makes a new one and a checker, and loads the
//                            file) against plain libaspell doing the same: a speller and a
//                            checker from the same configuration, a loop of
//                            aspell_speller_add_to_session over the same words held in memory,
//                            and the release.
#include <aspell.h>  // the baseline loops call libaspell directly
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/engine/corpus.h"
#include "engine/line_scanner.h"
#include "engine/spell_engine_aspell.h"
#include "settings/spell_options.h"
#include "tests/support/test_environment.h"

namespace {

using scrivla::checker::CSpellResult;
using scrivla::engine::CLineScanner;
using scrivla::engine::CSpellEngineASpell;

constexpr std::size_t kCorpusBytes = 4u << 20;
// Changed words; the licences' own unknown words (names, terms) add about half a percent.
constexpr double kMisspellingRate = 0.025;

// A store that keeps its values in memory: one language, nothing to load or save.
class BenchOptions final : public scrivla::settings::CSpellOptions {
 public:
  void LoadDefaults() override {}
  void Load() override {}
  void Save() override {}
  void SavePlacement() override {}
  bool DeleteOnlineDic(std::string) override { return false; }
  bool WriteOnlineDic(std::string, std::string) override { return false; }
  std::vector<std::string> GetOnlineDicNames() override { return {}; }
  std::string GetResourceLibrary(std::string) override { return {}; }

 protected:
  std::vector<std::string> ReadDictionaries(std::string) override { return {"en_US.multi"}; }
  std::vector<std::string> ReadLanguages() override { return {"English (US)"}; }
  std::string ReadOnlineDicURL(std::string) override { return {}; }
};

struct Line {
  const char* start;
  int length;
};

// The corpus, its lines as the engine cuts them, and the settings, with every folder in a
// temporary place.
struct Shared {
  scrivla::testing::TestEnvironment environment;
  BenchOptions options;
  std::string corpus;
  std::vector<Line> lines;
  long words = 0;  // runs of letters

  Shared() {
    options.Language = "English (US)";
    corpus = scrivla::bench::BuildCorpus(kCorpusBytes, kMisspellingRate);
    CLineScanner scanner;
    scanner.SetText(corpus);
    for (int start = 0, end; (end = scanner.NextLineEnd()) >= 0; start = end) {
      lines.push_back({corpus.data() + start, end - start});
    }
    bool in_word = false;
    for (char c : corpus) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (letter && !in_word) ++words;
      in_word = letter;
    }
  }
};

Shared& TheShared() {
  static Shared shared;
  return shared;
}

// A speller and a document checker made the way the engine makes them.
class PlainAspell {
 public:
  explicit PlainAspell(scrivla::settings::CSpellOptions& options) {
    AspellConfig* config = new_aspell_config();
    for (const auto& entry : CSpellEngineASpell::Configuration(options)) {
      aspell_config_replace(config, entry.key.c_str(), entry.value.c_str());
    }
    AspellCanHaveError* made = new_aspell_speller(config);
    delete_aspell_config(config);
    if (aspell_error(made) != nullptr) {
      std::fprintf(stderr, "aspell: %s\n", aspell_error_message(made));
      std::abort();
    }
    speller_ = to_aspell_speller(made);
    checker_ = to_aspell_document_checker(new_aspell_document_checker(speller_));
  }
  PlainAspell(const PlainAspell&) = delete;
  PlainAspell& operator=(const PlainAspell&) = delete;
  ~PlainAspell() {
    delete_aspell_document_checker(checker_);
    delete_aspell_speller(speller_);
  }

  // The baseline scan: every line to the checker, every misspelling walked; with
  // `suggest`, every misspelling's suggestions too.
  long Scan(const std::vector<Line>& lines, bool suggest) {
    long found = 0;
    for (const Line& line : lines) {
      aspell_document_checker_process(checker_, line.start, line.length);
      for (AspellToken token; (token = aspell_document_checker_next_misspelling(checker_)).len;) {
        ++found;
        if (!suggest) continue;
        const AspellWordList* list = aspell_speller_suggest(speller_, line.start + token.offset,
                                                            static_cast<int>(token.len));
        AspellStringEnumeration* elements = aspell_word_list_elements(list);
        while (const char* word = aspell_string_enumeration_next(elements)) {
          benchmark::DoNotOptimize(word);
        }
        delete_aspell_string_enumeration(elements);
      }
    }
    return found;
  }

  std::set<std::string> MisspelledWords(const std::vector<Line>& lines) {
    std::set<std::string> words;
    for (const Line& line : lines) {
      aspell_document_checker_process(checker_, line.start, line.length);
      for (AspellToken token; (token = aspell_document_checker_next_misspelling(checker_)).len;) {
        words.emplace(line.start + token.offset, token.len);
      }
    }
    return words;
  }

  void AddAll(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
      aspell_speller_add_to_session(speller_, word.data(), static_cast<int>(word.size()));
    }
  }

 private:
  AspellSpeller* speller_ = nullptr;
  AspellDocumentChecker* checker_ = nullptr;
};

long EngineScan(CSpellEngineASpell& engine, const std::string& text) {
  long found = 0;
  engine.SetText(text);
  while (engine.ProcessNextLine() >= 0) {
    for (CSpellResult result = engine.GetNextMisspelling();
         result.GetKind() != CSpellResult::kLineDone; result = engine.GetNextMisspelling()) {
      benchmark::DoNotOptimize(result);
      ++found;
    }
  }
  return found;
}

template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the engine's and the baseline's work once per iteration, the order alternating, and
// reports the engine's time and the ratio. Each work returns the seconds that count.
template <typename EngineWork, typename PlainWork>
void Compare(benchmark::State& state, EngineWork&& engine_work, PlainWork&& plain_work) {
  double engine_seconds = 0;
  double plain_seconds = 0;
  bool engine_first = true;
  for (auto _ : state) {
    double engine_time = 0;
    if (engine_first) {
      engine_time = engine_work();
      plain_seconds += plain_work();
    } else {
      plain_seconds += plain_work();
      engine_time = engine_work();
    }
    engine_first = !engine_first;
    engine_seconds += engine_time;
    state.SetIterationTime(engine_time);
  }
  state.counters["vs_aspell"] = plain_seconds > 0 ? engine_seconds / plain_seconds : 0;
  state.counters["aspell_ms"] = 1000 * plain_seconds / static_cast<double>(state.iterations());
}

void BM_Scan(benchmark::State& state) {
  Shared& shared = TheShared();
  shared.options.SuggestMode = 2;
  CSpellEngineASpell engine;
  if (!engine.Init(&shared.options)) {
    state.SkipWithError("the engine cannot open");
    return;
  }
  PlainAspell plain(shared.options);
  const std::set<std::string> misspelled = plain.MisspelledWords(shared.lines);
  for (const std::string& word : misspelled) engine.ChangeAll(word, word);

  long engine_found = 0;
  long plain_found = 0;
  Compare(
      state, [&] { return Seconds([&] { engine_found = EngineScan(engine, shared.corpus); }); },
      [&] { return Seconds([&] { plain_found = plain.Scan(shared.lines, false); }); });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(shared.corpus.size()));
  state.counters["misspellings"] = static_cast<double>(plain_found);
  state.counters["reported"] = static_cast<double>(engine_found);
  state.counters["misspelled_share"] =
      static_cast<double>(plain_found) / static_cast<double>(shared.words);
}

// Arguments: suggestion mode, lines of the corpus checked.
void BM_ScanWithSuggestions(benchmark::State& state) {
  Shared& shared = TheShared();
  shared.options.SuggestMode = static_cast<std::int32_t>(state.range(0));
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(state.range(1)), shared.lines.size());
  const std::vector<Line> lines(shared.lines.begin(), shared.lines.begin() + count);
  const std::string slice(
      shared.corpus.data(),
      static_cast<std::size_t>(lines.back().start + lines.back().length - shared.corpus.data()));
  CSpellEngineASpell engine;
  if (!engine.Init(&shared.options)) {
    state.SkipWithError("the engine cannot open");
    return;
  }
  PlainAspell plain(shared.options);

  long engine_found = 0;
  long plain_found = 0;
  Compare(
      state, [&] { return Seconds([&] { engine_found = EngineScan(engine, slice); }); },
      [&] { return Seconds([&] { plain_found = plain.Scan(lines, true); }); });
  state.counters["misspellings"] = static_cast<double>(plain_found);
  state.counters["reported"] = static_cast<double>(engine_found);
  for (const auto& entry : CSpellEngineASpell::Configuration(shared.options)) {
    if (entry.key == "sug-mode") state.SetLabel(entry.value);
  }
}

// Argument: the number of custom words.
void BM_Open(benchmark::State& state) {
  Shared& shared = TheShared();
  shared.options.SuggestMode = 2;
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> words;
  std::string file;
  for (int i = 0; i < count; ++i) {
    std::string word = "zq";
    for (int n = i, digits = 0; digits < 5; ++digits, n /= 26) {
      word += static_cast<char>('a' + n % 26);
    }
    file += word + "\r\n";
    words.push_back(std::move(word));
  }
  const std::string path = shared.options.CustomDics.at("CUSTOM");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

  // Aspell shares loaded dictionaries between live spellers. A speller kept open for the
  // whole run lets both sides make theirs at the same price, whatever the order.
  PlainAspell anchor(shared.options);
  CSpellEngineASpell engine;
  if (!engine.Init(&shared.options)) {
    state.SkipWithError("the engine cannot open");
    return;
  }
  Compare(
      state, [&] { return Seconds([&] { benchmark::DoNotOptimize(engine.Open()); }); },
      [&] {
        return Seconds([&] {
          PlainAspell plain(shared.options);
          plain.AddAll(words);
        });
      });
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_Scan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScanWithSuggestions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->Args({0, 800})
    ->Args({1, 800})
    ->Args({2, 800})
    ->Args({3, 80});
BENCHMARK(BM_Open)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Arg(10000)
    ->Arg(100000);

BENCHMARK_MAIN();
