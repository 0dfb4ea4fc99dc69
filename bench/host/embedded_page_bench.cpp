// Costs of the embedded host, as ratios measured in one run:
//   - corrections in a text area of a few megabytes, one every few hundred characters, made the
//     way the range checker makes them (move, moveEnd, put_text) and then written back: the
//     ratio of twice the text to the text, which stays near 2 when the cost is linear;
//   - loading and walking a page of 10,000 fields through the host interface, against gumbo's
//     own parse of the same page, and 20,000 fields against 10,000.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "document/host/host_text_range.h"
#include "host/embedded/embedded_page.h"

namespace {

using scrivla::document::IHostElement;
using scrivla::document::kUnitCharacter;
using scrivla::host::CEmbeddedPage;
using scrivla::host::EmbeddedPageOptions;

constexpr std::size_t kMegabyte = 1 << 20;
constexpr std::size_t kSpacing = 300;  // characters between two corrections

EmbeddedPageOptions Options() {
  EmbeddedPageOptions options;
  options.open_windows_with_shell = false;
  return options;
}

// A text area of about `bytes` characters of words, with "teh" every kSpacing characters.
std::string TextAreaPage(std::size_t bytes, std::vector<long>* positions) {
  static const char* const kWords[] = {"lorem", "ipsum",       "dolor",      "sit",
                                       "amet",  "consectetur", "adipiscing", "elit",
                                       "sed",   "do",          "eiusmod",    "tempor"};
  std::string text;
  text.reserve(bytes + 64);
  std::size_t next = kSpacing, w = 0;
  while (text.size() < bytes) {
    if (text.size() >= next) {
      if (positions != nullptr) positions->push_back(static_cast<long>(text.size()));
      text += "teh ";
      next += kSpacing;
      continue;
    }
    text += kWords[w++ % 12];
    text += (w % 17 == 0) ? "\n" : " ";  // lines of various lengths (LF: one character)
  }
  return "<!doctype html><body><textarea id=t>" + text + "</textarea>";
}

void Corrections(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kMegabyte;
  std::vector<long> positions;
  const std::string html = TextAreaPage(bytes, &positions);
  std::size_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = CEmbeddedPage::LoadHtml(html, "", Options());
    auto area = page->TopDocument()->get_body()->get_children()->item(0)->QueryTextAreaElement();
    auto range = area->createTextRange();
    state.ResumeTiming();
    benchmark::DoNotOptimize(range->get_text());
    long at = 0;  // where the range starts, in the changed text
    long shift = 0;
    for (long position : positions) {
      range->move(kUnitCharacter, position + shift - at);
      range->moveEnd(kUnitCharacter, 3);
      range->put_text(u"these");  // two characters longer
      shift += 2;
      at = position + shift;
    }
    written = page->CurrentSource(*page->TopDocument())->size();
  }
  state.counters["corrections"] = static_cast<double>(positions.size());
  state.counters["bytes_written"] = static_cast<double>(written);
}

std::string FieldsPage(int fields) {
  std::string html = "<!doctype html><body><form>";
  for (int i = 0; i < fields; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        html.append("<div class=row><label>Name ")
            .append(n)
            .append("</label><input name=f")
            .append(n)
            .append(" value='teh value ")
            .append(n)
            .append("'></div>");
        break;
      case 1:
        html.append("<div style='display:block'><textarea name=t")
            .append(n)
            .append(">some teh text ")
            .append(n)
            .append("</textarea></div>");
        break;
      case 2:
        html += "<p><input type=password value=secret><input type=hidden value=" + n + "></p>";
        break;
      default: html += "<div contenteditable=true>editable teh " + n + " <b>bold</b></div>"; break;
    }
  }
  return html + "</form>";
}

// A walk through the host interface the way the document walker makes it, reading every
// field's text.
std::size_t Walk(CEmbeddedPage& page) {
  auto document = page.TopDocument();
  auto body = document->get_body();
  std::size_t characters = 0;
  std::vector<std::shared_ptr<IHostElement>> stack{body};
  while (!stack.empty()) {
    auto element = stack.back();
    stack.pop_back();
    auto children = element->get_children();
    const long n = children->get_length().value_or(0);
    for (long i = n - 1; i >= 0; --i) {
      auto child = children->item(i);
      auto style = child->get_style();
      if (style->get_display() == u"none" || style->get_visibility() == u"hidden") continue;
      if (!child->getAttribute(u"Scrivla_ignored", 0)->IsNull()) continue;
      if (child->getAttribute(u"Disabled", 0)->Bool16() != 0) continue;
      if (child->QueryDivElement() &&
          child->getAttribute(u"ContentEditable", 0)->ToString() == u"true") {
        auto range = child->get_parentTextEdit()->QueryBodyElement()->createTextRange();
        range->moveToElementText(*child);
        characters += range->get_text()->size();
      } else if (auto area = child->QueryTextAreaElement()) {
        characters += area->createTextRange()->get_text()->size();
      } else if (auto input = child->QueryInputElement()) {
        const std::u16string type = input->get_type().value_or(u"");
        if (type != u"password" && type != u"hidden")
          characters += input->createTextRange()->get_text()->size();
      } else {
        stack.push_back(child);
      }
    }
  }
  return characters;
}

void LoadAndWalk(benchmark::State& state) {
  const std::string html = FieldsPage(static_cast<int>(state.range(0)));
  std::size_t characters = 0;
  for (auto _ : state) {
    auto page = CEmbeddedPage::LoadHtml(html, "", Options());
    characters = Walk(*page);
  }
  state.counters["characters"] = static_cast<double>(characters);
}

void GumboParse(benchmark::State& state) {
  const std::string html = FieldsPage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&options, output);
  }
}

// Collects the mean real time per iteration of every run, by name.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Arguments: megabytes of text; fields on the page.
  benchmark::RegisterBenchmark("Corrections", Corrections)
      ->Arg(2)
      ->Arg(4)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GumboParse", GumboParse)->Arg(10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LoadAndWalk", LoadAndWalk)
      ->Arg(10000)
      ->Arg(20000)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* what, const char* a, const char* b, const char* goal) {
    const auto x = reporter.times.find(a), y = reporter.times.find(b);
    if (x == reporter.times.end() || y == reporter.times.end() || y->second <= 0) return;
    std::printf("%-58s %6.2f   %s\n", what, x->second / y->second, goal);
  };
  std::printf("\nRatios (same run)\n");
  ratio("text area corrections, 4 MB / 2 MB", "Corrections/4", "Corrections/2",
        "goal: at most 2.2 (linear)");
  ratio("10,000 fields: load and walk / gumbo parse alone", "LoadAndWalk/10000", "GumboParse/10000",
        "");
  ratio("load and walk, 20,000 fields / 10,000", "LoadAndWalk/20000", "LoadAndWalk/10000",
        "goal: about 2 (linear)");
  benchmark::Shutdown();
  return 0;
}
