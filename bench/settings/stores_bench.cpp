// How a settings load grows with the per-user store: the counter "x2" is the time of a load of
// a store twice as large over the time of a load of the store itself, both measured here in the
// same run. Linear loading gives about 2 (the goal is at most 2.2), quadratic loading 4.
//
// The stores keep the last parse of a file while it holds the same bytes, which a fresh
// process does not have: before each load the file is rewritten with one byte that differs
// from the last load's, outside the timing, so that every load reads and parses it as a new
// command would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <string>

#include "settings/spell_options_ini.h"
#include "settings/spell_options_registry.h"
#include "tests/support/test_environment.h"

namespace {

using scrivla::settings::CSpellOptionsINI;
using scrivla::settings::CSpellOptionsRegistry;
using scrivla::testing::TestEnvironment;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A user hive with `keys` sibling keys beside the product's key, which holds a few values.
std::string HiveWithSiblings(int keys) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  text +=
      "[HKEY_CURRENT_USER\\SOFTWARE\\Tallowmere "
      "co\\Scrivla]\r\n\"SuggestMode\"=dword:00000001\r\n\r\n";
  for (int i = 0; i < keys; ++i) {
    text += "[HKEY_CURRENT_USER\\SOFTWARE\\Siblings\\Key" + std::to_string(i) +
            "]\r\n\"v\"=\"x\"\r\n\r\n";
  }
  return text;
}

// A user.ini whose "Language" is `bytes` long.
std::string IniWithLongValue(std::size_t bytes) {
  return "[Spell_Check_Options]\r\nIgnoreUpperCase=1\r\nLanguage=" + std::string(bytes, 'l') +
         "\r\n[CustomDics]\r\nCUSTOM=C:\\CUSTOM.DIC\r\n";
}

// The time of one load: the wall clock's, and this thread's processor time (which other
// processes on a busy machine do not swing; reading and parsing the file are in it, waiting for
// the disk is not).
struct Seconds {
  double wall = 0;
  double cpu = 0;
  Seconds& operator+=(const Seconds& other) {
    wall += other.wall;
    cpu += other.cpu;
    return *this;
  }
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times one load of `path`, made to hold `text` with a last line that changes every time.
template <typename Load>
Seconds TimedLoad(const std::string& path, const std::string& text, long round, Load load) {
  Write(path, text + (round % 2 == 0 ? ";a\r\n" : ";b\r\n"));
  const double cpu_start = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  load();
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), ThreadCpuSeconds() - cpu_start};
}

// "x2": the large load's wall time over the small one's; "x2_cpu" the same in processor time.
void Report(benchmark::State& state, const Seconds& small, const Seconds& large) {
  state.counters["x2"] = small.wall > 0 ? large.wall / small.wall : 0;
  state.counters["x2_cpu"] = small.cpu > 0 ? large.cpu / small.cpu : 0;
}

void BM_RegistryLoadBySiblingKeys(benchmark::State& state) {
  TestEnvironment env;
  const int keys = static_cast<int>(state.range(0));
  const std::string small = HiveWithSiblings(keys);
  const std::string large = HiveWithSiblings(2 * keys);
  const std::string small_path = env.Path("small.reg");
  const std::string large_path = env.Path("large.reg");
  auto load = [] {
    CSpellOptionsRegistry record;
    record.Load();
    benchmark::DoNotOptimize(record.SuggestMode);
  };
  Seconds small_seconds;
  Seconds large_seconds;
  long round = 0;
  for (auto _ : state) {
    ++round;
    env.SetVariable("SCRIVLA_HKCU", small_path);
    small_seconds += TimedLoad(small_path, small, round, load);
    env.SetVariable("SCRIVLA_HKCU", large_path);
    large_seconds += TimedLoad(large_path, large, round, load);
  }
  Report(state, small_seconds, large_seconds);
}

void BM_IniLoadByValueLength(benchmark::State& state) {
  TestEnvironment env;
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  const std::string small = IniWithLongValue(bytes);
  const std::string large = IniWithLongValue(2 * bytes);
  const std::string small_path = env.Path("small.ini");
  const std::string large_path = env.Path("large.ini");
  auto load_from = [](const std::string& path) {
    return [path] {
      CSpellOptionsINI record;
      record.GetUserIni().SetPathName(path);
      record.Load();
      benchmark::DoNotOptimize(record.IgnoreUpperCase);
    };
  };
  Seconds small_seconds;
  Seconds large_seconds;
  long round = 0;
  for (auto _ : state) {
    ++round;
    small_seconds += TimedLoad(small_path, small, round, load_from(small_path));
    large_seconds += TimedLoad(large_path, large, round, load_from(large_path));
  }
  Report(state, small_seconds, large_seconds);
}

BENCHMARK(BM_RegistryLoadBySiblingKeys)
    ->Arg(10000)
    ->Arg(40000)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniLoadByValueLength)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->MinTime(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
