// What a whole-page check costs on top of the engine. The page: 2,000 fields (three text areas
// to each single-line input) holding about 200,000 words of English prose, about 3% of them
// misspelled. The check: the session of a scripted call (the real store, engine and validator
// dialog object) lent to the walker, over the embedded host, every word answered Ignore by the
// scripted user. The baseline, in the same run: the session's own engine (so the same speller
// and suggestion mode) alone, scanning the same texts as the fields' ranges read them,
// suggestions and all. Iterations alternate which side runs first; the counter "vs_engine" is
// the page check's time over the engine's, and the reported time is the page check's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/engine/corpus.h"
#include "checker/spell_checker.h"
#include "document/spell_check_html.h"
#include "engine/spell_engine_aspell.h"
#include "host/embedded/embedded_page.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "tests/support/test_environment.h"
#include "ui/model/spell_validator_dlg.h"

namespace {

using scrivla::checker::CSpellResult;

constexpr int kFields = 2000;
constexpr long kWords = 200000;
// Changed words; the prose's own unknown words (names, terms) add about half a percent.
constexpr double kMisspellingRate = 0.025;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page's fields: the corpus cut into kFields pieces of kWords / kFields words each.
std::vector<std::string> FieldTexts(const std::string& corpus) {
  std::vector<std::string> texts;
  const long per_field = kWords / kFields;
  std::size_t at = 0;
  while (static_cast<int>(texts.size()) < kFields && at < corpus.size()) {
    while (at < corpus.size() && !IsLetter(corpus[at])) ++at;  // start on a word
    const std::size_t start = at;
    long words = 0;
    bool in_word = false;
    for (; at < corpus.size(); ++at) {
      const bool letter = IsLetter(corpus[at]);
      if (letter && !in_word && ++words > per_field) break;
      in_word = letter;
    }
    std::string text = corpus.substr(start, at - start);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    texts.push_back(std::move(text));
  }
  return texts;
}

double SecondsOf(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Setup {
  scrivla::testing::TestEnvironment environment;
  std::shared_ptr<scrivla::host::CEmbeddedPage> page;
  scrivla::checker::CSpellChecker session;
  // Each field's text as its range reads it (CR LF line breaks), in the code page.
  std::vector<std::string> texts;
  long words = 0;
  long asked = 0;  // the words a check asks about
  std::string error;

  Setup() {
    environment.WriteFile("registry/machine.reg",
                          "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla]\r\n"
                          "\"Language\"=\"English (US)\"\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere co\\Scrivla\\Languages]\r\n"
                          "\"English (US)\"=\"en_US.multi\"\r\n");
    const std::string corpus = scrivla::bench::BuildCorpus(1600u << 10, kMisspellingRate);
    std::string html = "<!doctype html>\n<html><body>\n";
    int index = 0;
    for (std::string text : FieldTexts(corpus)) {
      if (index++ % 4 == 3) {
        for (char& c : text) {
          if (c == '\n') c = ' ';
        }
        html += "<input value=\"" + Escaped(text) + "\">\n";
      } else {
        html += "<textarea>" + Escaped(text) + "</textarea>\n";
      }
    }
    html += "</body></html>\n";
    scrivla::host::EmbeddedPageOptions options;
    options.open_windows_with_shell = false;
    page = scrivla::host::CEmbeddedPage::Load(environment.WriteFile("page.htm", html), options,
                                              &error);
    if (!page) return;
    if (!session.Initialize(scrivla::platform::kNoWindow)) {
      error = "the session cannot start";
      return;
    }
    auto children = page->TopDocument()->get_body()->get_children();
    for (long i = 0; i < children->get_length().value_or(0); ++i) {
      auto element = children->item(i);
      std::shared_ptr<scrivla::document::IHostTextRange> range;
      if (auto area = element->QueryTextAreaElement()) range = area->createTextRange();
      if (auto input = element->QueryInputElement()) range = input->createTextRange();
      if (range) texts.push_back(scrivla::platform::Utf16ToAnsi(range->get_text().value_or(u"")));
    }
    for (const std::string& text : texts) {
      bool in_word = false;
      for (char c : text) {
        const bool letter = IsLetter(c);
        if (letter && !in_word) ++words;
        in_word = letter;
      }
    }
  }
};

// The engine alone over the texts; returns the words it would have asked about.
long EngineScan(scrivla::engine::CSpellEngineASpell& engine,
                const std::vector<std::string>& texts) {
  long asked = 0;
  for (const std::string& text : texts) {
    engine.SetText(text);
    while (engine.ProcessNextLine() >= 0) {
      for (CSpellResult result = engine.GetNextMisspelling();
           result.GetKind() != CSpellResult::kLineDone; result = engine.GetNextMisspelling()) {
        benchmark::DoNotOptimize(result);
        if (result.GetKind() == CSpellResult::kMisspelled) ++asked;
      }
    }
  }
  return asked;
}

void BM_WholePageCheck(benchmark::State& state) {
  Setup setup;
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  // The session's own engine, between checks: the same speller on both sides.
  scrivla::engine::CSpellEngineASpell& engine = *setup.session.GetEngine();
  setup.asked = EngineScan(engine, setup.texts);

  double page_seconds = 0;
  double engine_seconds = 0;
  bool page_first = true;
  for (auto _ : state) {
    double page_time = 0;
    auto check_page = [&] {
      // Every word answered Ignore: one answer for each word the engine asks about.
      auto user = std::make_shared<scrivla::platform::ScriptedAnswerer>();
      for (long i = 0; i < setup.asked; ++i) {
        user->AnswerDialog("validator", [](scrivla::platform::ModalDialog&) {
          return scrivla::ui::CSpellValidatorDlg::kIgnore;
        });
      }
      scrivla::platform::ScopedModalAnswerer scoped(user);
      const auto start = std::chrono::steady_clock::now();
      scrivla::document::CSpellCheckHTML walker;
      walker.SetChecker(&setup.session, false);
      walker.CollectDocuments(setup.page->TopDocument());
      const bool completed = walker.CheckAllDocuments();
      walker.ClearSelections();
      page_time = SecondsOf(start);
      if (!completed || user->Pending() != 0 || !user->Unexpected().empty()) {
        state.SkipWithError("the page check did not ask about the words the engine reports");
      }
    };
    auto scan = [&] {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(EngineScan(engine, setup.texts));
      engine_seconds += SecondsOf(start);
    };
    if (page_first) {
      check_page();
      scan();
    } else {
      scan();
      check_page();
    }
    page_first = !page_first;
    page_seconds += page_time;
    state.SetIterationTime(page_time);
  }
  state.counters["vs_engine"] = engine_seconds > 0 ? page_seconds / engine_seconds : 0;
  state.counters["engine_ms"] = 1000 * engine_seconds / static_cast<double>(state.iterations());
  state.counters["fields"] = static_cast<double>(setup.texts.size());
  state.counters["words"] = static_cast<double>(setup.words);
  state.counters["asked"] = static_cast<double>(setup.asked);
  state.counters["misspelled_share"] =
      static_cast<double>(setup.asked) / static_cast<double>(setup.words);
  for (const auto& entry :
       scrivla::engine::CSpellEngineASpell::Configuration(*setup.session.GetOptions())) {
    if (entry.key == "sug-mode") state.SetLabel(entry.value);
  }
}

}  // namespace

BENCHMARK(BM_WholePageCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

BENCHMARK_MAIN();
