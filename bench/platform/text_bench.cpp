// How much the conversions at the browser boundary cost next to copying the same bytes: the
// counter "vs_copy" is the conversion's time over a plain copy's, both measured here in the
// same run, so the figure compares across machines. The composed text is what a check reads
// of every range (NFC in UTF-8, with the map back to the source); set beside the plain
// UTF-16 to UTF-8 conversion it shows what composing and the map cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/text.h"

namespace {

using scrivla::platform::AnsiToUtf16;
using scrivla::platform::CComposedText;
using scrivla::platform::Utf16ToAnsi;
using scrivla::platform::Utf16ToUtf8;
using scrivla::platform::Utf8ToUtf16;

// About 4 MB of words as a page holds them: mostly ASCII, with accented letters, the euro
// sign, a character 1252 lacks and an emoji now and then.
const std::u16string& SampleUtf16() {
  static const std::u16string text = [] {
    // NOLINTBEGIN(bugprone-suspicious-missing-comma): a literal split ends a hex escape
    const char* words[] = {"the",
                           "caf\xC3\xA9",
                           "na\xC3\xAFve",
                           "Stra\xC3\x9F"
                           "e",
                           "spelling",
                           "checker",
                           "\xE2\x82\xAC"
                           "5",
                           "\xC3\x86r\xC3\xB8",
                           "r\xC3\xA9sum\xC3\xA9",
                           "\xC4\x80",
                           "e\xCC\x81t\xC3\xA9",
                           "\xF0\x9F\x98\x80",
                           "words\r\n"};
    // NOLINTEND(bugprone-suspicious-missing-comma)
    std::string utf8;
    unsigned state = 12345;
    while (utf8.size() < 4u << 20) {
      state = state * 1103515245u + 12345u;
      utf8 += words[(state >> 16) % (sizeof(words) / sizeof(words[0]))];
      utf8 += ' ';
    }
    return Utf8ToUtf16(utf8);
  }();
  return text;
}

const std::string& SampleAnsi() {
  static const std::string text = Utf16ToAnsi(SampleUtf16());
  return text;
}

// Copies `bytes` into a fresh string `iterations` times and returns the seconds it took.
double CopySeconds(const char* bytes, std::size_t size, benchmark::IterationCount iterations) {
  auto start = std::chrono::steady_clock::now();
  for (benchmark::IterationCount i = 0; i < iterations; ++i) {
    std::string copy(bytes, size);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Convert>
void RunAgainstCopy(benchmark::State& state, std::size_t input_bytes, const char* input,
                    Convert convert) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto converted = convert();
    benchmark::DoNotOptimize(converted.data());
  }
  double converting =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double copying = CopySeconds(input, input_bytes, state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input_bytes));
  state.counters["vs_copy"] = copying > 0 ? converting / copying : 0;
}

void BM_Utf16ToAnsi(benchmark::State& state) {
  const std::u16string& text = SampleUtf16();
  RunAgainstCopy(state, text.size() * sizeof(char16_t), reinterpret_cast<const char*>(text.data()),
                 [&] { return Utf16ToAnsi(text); });
}

void BM_AnsiToUtf16(benchmark::State& state) {
  const std::string& text = SampleAnsi();
  RunAgainstCopy(state, text.size(), text.data(), [&] { return AnsiToUtf16(text); });
}

void BM_Utf16ToUtf8(benchmark::State& state) {
  const std::u16string& text = SampleUtf16();
  RunAgainstCopy(state, text.size() * sizeof(char16_t), reinterpret_cast<const char*>(text.data()),
                 [&] { return Utf16ToUtf8(text); });
}

void BM_ComposedText(benchmark::State& state) {
  const std::u16string& text = SampleUtf16();
  RunAgainstCopy(state, text.size() * sizeof(char16_t), reinterpret_cast<const char*>(text.data()),
                 [&] {
                   const CComposedText composed(text);
                   return std::string(composed.utf8());
                 });
}

// The baseline on its own, for reference: "vs_copy" near 1 shows the measurement is sound.
void BM_ByteCopy(benchmark::State& state) {
  const std::string& text = SampleAnsi();
  RunAgainstCopy(state, text.size(), text.data(), [&] { return std::string(text); });
}

BENCHMARK(BM_ByteCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnsiToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposedText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
