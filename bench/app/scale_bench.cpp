// Scripts at scale: the built `scrivla check` against Aspell's own command on the same text, each
// run as a child process of this one (wall time, and the peak memory the kernel counts for it),
// both sides in the same iteration so that the ratios compare runs on the same machine state:
//   BM_RepeatedWord    one unknown word 50,000 times in a text area, `--report` against
//                      `aspell -a` on the text (goals: time at most 0.05, peak at most 100 MB)
//   BM_DifferentWords  40,000 different unknown words, `--report` against `aspell -a`
//                      (goals: peak at most 0.5 of Aspell's, time at most 1.0)
//   BM_ManyPages       500 small pages in one run against an `aspell list` loop over their
//                      texts (goal: at most 0.5)
//   BM_StartUp         a tiny page, one run against one `aspell list` (goal: at most 1.5)
// The command runs in a private registry where the component is registered; Aspell reads the
// dictionaries of the build's data folder, as the component does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/app/private_registration.h"
#include "tests/support/test_environment.h"

extern char** environ;

namespace {

using scrivla::testing::TestEnvironment;

struct Child {
  int code = -1;
  double seconds = 0;
  double peak_mb = 0;
};

// Runs `arguments` with standard input from `input` (or /dev/null) and the outputs to
// /dev/null; its exit code, wall time and peak resident memory.
Child Spawn(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Child child;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return child;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  child.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  child.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

class Setup {
 public:
  Setup() {
    error = scrivla::bench::RegisterPrivately(environment_);
    if (Spawn({"aspell", "--version"}).code != 0) error = "aspell is not installed";
  }

  // The page with `text` in a text area, and the text alone for Aspell.
  std::pair<std::string, std::string> Write(const std::string& name, const std::string& text) {
    return {environment_.WriteFile(name + ".html",
                                   "<html><body><textarea>" + text + "</textarea></body></html>\n"),
            environment_.WriteFile(name + ".txt", text + "\n")};
  }

  static std::vector<std::string> Scrivla(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TestEnvironment::BinFolder() + "/scrivla");
    return arguments;
  }
  static std::vector<std::string> Aspell(const std::string& mode) {
    const std::string data = TestEnvironment::BinFolder() + "/data";
    return {"aspell",           mode, "--lang=en_US", "--dict-dir=" + data, "--data-dir=" + data,
            "--sug-mode=normal"};
  }

  std::string error;

 private:
  TestEnvironment environment_;
};

// Words of letters that no dictionary holds, each different.
std::vector<std::string> UnknownWords(std::size_t count) {
  std::mt19937 random(7);
  const std::string consonants = "bcdfghjklmnpqrstvwxz";
  std::vector<std::string> words;
  for (std::size_t i = 0; i < count; ++i) {
    std::string word;
    for (int k = 0; k < 3; ++k) word += consonants[random() % consonants.size()];
    word += "aeiou"[random() % 5];
    std::size_t n = i;
    do {
      word += consonants[n % consonants.size()];
      n /= consonants.size();
    } while (n > 0);
    words.push_back(word);
  }
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Our report and `aspell -a` on the same text.
void AgainstPipeMode(benchmark::State& state, const std::vector<std::string>& words,
                     double time_goal, double peak_goal_mb, double peak_ratio_goal) {
  Setup setup;
  const auto [page, text] = setup.Write("page", Joined(words));
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double ours = 0, theirs = 0, our_peak = 0, their_peak = 0;
  for (auto _ : state) {
    const Child mine = Spawn(Setup::Scrivla({"check", "--report", page}));
    const Child aspell = Spawn(Setup::Aspell("-a"), text);
    if (mine.code != 0 || aspell.code != 0) state.SkipWithError("a run failed");
    ours += mine.seconds;
    theirs += aspell.seconds;
    our_peak = std::max(our_peak, mine.peak_mb);
    their_peak = std::max(their_peak, aspell.peak_mb);
    state.SetIterationTime(mine.seconds);
  }
  state.counters["vs_aspell_a"] = theirs > 0 ? ours / theirs : 0;
  state.counters["peak_mb"] = our_peak;
  state.counters["aspell_peak_mb"] = their_peak;
  state.counters["peak_vs_aspell"] = their_peak > 0 ? our_peak / their_peak : 0;
  state.counters["time_goal"] = time_goal;
  if (peak_goal_mb > 0) state.counters["peak_goal_mb"] = peak_goal_mb;
  if (peak_ratio_goal > 0) state.counters["peak_ratio_goal"] = peak_ratio_goal;
}

void BM_RepeatedWord(benchmark::State& state) {
  AgainstPipeMode(state, std::vector<std::string>(50000, "wrold"), 0.05, 100, 0);
}

void BM_DifferentWords(benchmark::State& state) {
  AgainstPipeMode(state, UnknownWords(40000), 1.0, 0, 0.5);
}

void BM_ManyPages(benchmark::State& state) {
  Setup setup;
  std::vector<std::string> pages;
  std::vector<std::string> texts;
  for (int i = 0; i < 500; ++i) {
    const auto [page, text] =
        setup.Write("p" + std::to_string(i), "Some text with a wrold and teh words in page " +
                                                 std::to_string(i) + " of the site");
    pages.push_back(page);
    texts.push_back(text);
  }
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  std::vector<std::string> check = {"check", "--report"};
  check.insert(check.end(), pages.begin(), pages.end());
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const Child mine = Spawn(Setup::Scrivla(check));
    double loop = 0;
    for (const std::string& text : texts) {
      const Child aspell = Spawn(Setup::Aspell("list"), text);
      if (aspell.code != 0) state.SkipWithError("aspell list failed");
      loop += aspell.seconds;
    }
    if (mine.code != 0) state.SkipWithError("the check failed");
    ours += mine.seconds;
    theirs += loop;
    state.SetIterationTime(mine.seconds);
  }
  state.counters["vs_aspell_list_loop"] = theirs > 0 ? ours / theirs : 0;
  state.counters["goal"] = 0.5;
}

void BM_StartUp(benchmark::State& state) {
  Setup setup;
  const auto [page, text] = setup.Write("tiny", "Good words only");
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double iteration = 0;
    for (int i = 0; i < 50; ++i) {
      const Child mine = Spawn(Setup::Scrivla({"check", "--report", page}));
      const Child aspell = Spawn(Setup::Aspell("list"), text);
      if (mine.code != 0 || aspell.code != 0) state.SkipWithError("a run failed");
      ours += mine.seconds;
      theirs += aspell.seconds;
      iteration += mine.seconds;
    }
    state.SetIterationTime(iteration);
  }
  state.counters["vs_aspell_list"] = theirs > 0 ? ours / theirs : 0;
  state.counters["goal"] = 1.5;
}

}  // namespace

BENCHMARK(BM_RepeatedWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DifferentWords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
