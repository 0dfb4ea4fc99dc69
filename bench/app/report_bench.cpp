// What the report of `scrivla check --report` costs against the same check answered from an
// answers file (every word Ignore), both run in-process as the command runs them: the page
// loaded from a file, the component made through the registry, the check page run by the
// script host. Two pages of each shape are checked: one, and one with twice the text (a text
// area of prose) or twice the fields (text areas of a few lines each). Each iteration runs the
// four checks of a shape, in an order that alternates, so that the ratios compare runs of the
// same process (each run timed by the processor time it takes):
//   vs_answers  the report over the answered check, on the smaller page (goal: at most 1.10)
//   double      the report of the larger page over that of the smaller one (goal: at most 2.2)
//   answers_double  the same for the answered check, as the engine's own scaling
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/scrivla_command.h"
#include "bench/engine/corpus.h"
#include "bench/app/private_registration.h"
#include "tests/support/test_environment.h"

namespace {

using scrivla::testing::TestEnvironment;

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      default: out += c;
    }
  }
  return out;
}

struct Run {
  int code = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

Run Command(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "scrivla");
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  scrivla::app::CScrivlaCommand command(in, out, err);
  Run run;
  // Processor time, so that the other work of a busy machine moves the ratios less.
  const std::clock_t start = std::clock();
  run.code = command.Run(static_cast<int>(argv.size()), argv.data());
  run.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::size_t Lines(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += c == '\n' ? 1 : 0;
  return count;
}

// One page and the answers file that ignores each of its words.
struct Page {
  std::string path;
  std::string answers;
  std::size_t words = 0;
};

class Setup {
 public:
  Setup() { error = scrivla::bench::RegisterPrivately(environment_); }

  // Writes the page, finds its words by a report and writes the answers for them.
  Page Make(const std::string& name, const std::string& html) {
    Page page;
    page.path = environment_.WriteFile(name + ".html", html);
    const Run report = Command({"check", "--report", page.path});
    if (report.code != 0) error = name + ": the report failed: " + report.err;
    page.words = Lines(report.out);
    std::string answers;
    for (std::size_t i = 0; i < page.words; ++i) answers += "ignore\n";
    page.answers = environment_.WriteFile(name + ".answers.txt", answers + "ok\n");
    return page;
  }

  std::string error;

 private:
  TestEnvironment environment_;
};

// A text area of prose of about `bytes`.
std::string TextPage(std::size_t bytes) {
  std::string corpus = scrivla::bench::BuildCorpus(bytes, 0.025);
  corpus.resize(std::min(corpus.size(), bytes));
  return "<html><body><textarea id=\"text\">" + Escaped(corpus) + "</textarea></body></html>\n";
}

// `fields` text areas of three lines of prose each.
std::string FieldsPage(int fields) {
  const std::string corpus =
      scrivla::bench::BuildCorpus(static_cast<std::size_t>(fields) * 240, 0.025);
  std::string html = "<html><body>\n";
  std::size_t at = 0;
  for (int i = 0; i < fields; ++i) {
    std::string text;
    for (int line = 0; line < 3 && at < corpus.size(); ++line) {
      const std::size_t end = corpus.find('\n', at);
      text += corpus.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
      at = end == std::string::npos ? corpus.size() : end + 1;
    }
    html += "<textarea name=\"f" + std::to_string(i) + "\">" + Escaped(text) + "</textarea>\n";
  }
  return html + "</body></html>\n";
}

void Measure(benchmark::State& state, const std::string& small_html,
             const std::string& large_html) {
  Setup setup;
  const Page small = setup.Make("small", small_html);
  const Page large = setup.Make("large", large_html);
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double report_small = 0, report_large = 0, answers_small = 0, answers_large = 0;
  bool report_first = true;
  for (auto _ : state) {
    auto report = [&](const Page& page, double& seconds) {
      const Run run = Command({"check", "--report", page.path});
      if (run.code != 0 || Lines(run.out) != page.words) state.SkipWithError("the report changed");
      seconds += run.seconds;
      return run.seconds;
    };
    auto answered = [&](const Page& page, double& seconds) {
      const Run run = Command({"check", "--answers", page.answers, page.path});
      if (run.code != 0 || !run.err.empty())
        state.SkipWithError(("the answered check failed: " + run.err).c_str());
      seconds += run.seconds;
    };
    double iteration = 0;
    if (report_first) {
      iteration += report(small, report_small);
      answered(small, answers_small);
      iteration += report(large, report_large);
      answered(large, answers_large);
    } else {
      answered(small, answers_small);
      iteration += report(small, report_small);
      answered(large, answers_large);
      iteration += report(large, report_large);
    }
    report_first = !report_first;
    state.SetIterationTime(iteration);
  }
  state.counters["vs_answers"] = answers_small > 0 ? report_small / answers_small : 0;
  state.counters["large_vs_answers"] = answers_large > 0 ? report_large / answers_large : 0;
  state.counters["double"] = report_small > 0 ? report_large / report_small : 0;
  state.counters["answers_double"] = answers_small > 0 ? answers_large / answers_small : 0;
  state.counters["words"] = static_cast<double>(small.words);
  state.counters["report_ms"] = 1000 * report_small / static_cast<double>(state.iterations());
}

void BM_ReportOfText(benchmark::State& state) {
  Measure(state, TextPage(128u << 10), TextPage(256u << 10));
}
void BM_ReportOfFields(benchmark::State& state) {
  Measure(state, FieldsPage(1000), FieldsPage(2000));
}

}  // namespace

BENCHMARK(BM_ReportOfText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ReportOfFields)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHMARK_MAIN();
