// The cost of checking a live page, against the same check on the embedded host in the same
// run. Two pages of 500 fields (text inputs and text areas, eight words each): one without
// misspellings, one with 3% of its words misspelled.
//   LivePage/clean       counters: round trips per field, round trips per check
//   Interleaved/ignore   every misspelling answered Ignore
//   Interleaved/change   every misspelling answered Change with the right word: a real edit each
// An Interleaved iteration checks the page with typos on the embedded host and then live, so a
// machine that slows down slows both; counters: the live check's time as a ratio to the
// embedded one's, and its round trips per field. Only the calls' own work is timed (the button
// press, the page's call and putting the page back are not); the time shown is the live check's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bridge_harness.h"
#include "host/browser/bridge_host.h"
#include "host/embedded/embedded_page.h"
#include "document/object_model/html_object_model.h"
#include "platform/com/activation.h"
#include "platform/com/com_variant.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "tests/support/test_environment.h"
#include "ui/model/spell_validator_dlg.h"

namespace {

using namespace scrivla;

constexpr int kFields = 500;

const char* const kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs"};
const char* const kWrong[] = {"teh", "qiuck", "borwn", "fxo", "jmups", "oevr", "lazzy", "dgos"};

// The user of the benchmark: every message box OK, every word shown Ignore, or Change to the
// right word when `correct` is set.
class BenchUser : public platform::ModalAnswerer {
 public:
  int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle) override {
    if (dialog.Kind() != "validator") return platform::IDCANCEL;
    ++shown;
    if (!correct) return ui::CSpellValidatorDlg::kIgnore;
    auto& validator = dynamic_cast<ui::CSpellValidatorDlg&>(dialog);
    const std::string word = validator.GetWord();
    for (std::size_t i = 0; i < std::size(kWrong); ++i) {
      if (word == kWrong[i]) validator.SetReplacementText(kWords[i]);
    }
    return ui::CSpellValidatorDlg::kChange;
  }
  bool correct = false;
  int shown = 0;
};

std::string Page(bool typos) {
  std::string html = "<!doctype html><html><body>\n";
  int n = 0;
  for (int field = 0; field < kFields; ++field) {
    std::string text;
    for (int w = 0; w < 8; ++w, ++n) {
      // 3 words in every 100 are misspelled.
      const bool bad = typos && (n % 100 == 7 || n % 100 == 41 || n % 100 == 77);
      text += (w ? " " : "") + std::string(bad ? kWrong[w] : kWords[w]);
    }
    html += field % 2 ? "<textarea>" + text + "</textarea>\n" : "<input value=\"" + text + "\">\n";
  }
  return html + "</body></html>\n";
}

struct World {
  World() {
    env.WriteFile("registry/machine.reg",
                  testing::TestEnvironment::ReadFile(testing::TestEnvironment::BinFolder() +
                                                     "/registry/machine.reg"));
    platform::AllowMachineWrites(true);
    registered =
        com::RegisterServer(testing::TestEnvironment::BinFolder() + "/Scrivla.so") == com::S_OK;
    platform::AllowMachineWrites(false);
    platform::SetModalAnswerer(user);
    if (harness.ok()) {
      harness.browser().Serve("http://a.test/clean.html", Page(false));
      harness.browser().Serve("http://a.test/typos.html", Page(true));
    }
  }
  testing::TestEnvironment env;
  bool registered = false;
  std::shared_ptr<BenchUser> user = std::make_shared<BenchUser>();
  testing::CBridgeHarness harness;
};

World& TheWorld() {
  static World world;
  return world;
}

// One whole-page check of a live page; returns the seconds the call took.
double CheckLive(World& world, const std::string& url, std::uint64_t* trips) {
  if (!world.harness.PressToolbarButton(url)) return -1;
  auto invoke = world.harness.NextInvoke();
  if (!invoke) return -1;
  const std::uint64_t before = world.harness.connection()->stats().round_trips;
  const auto start = std::chrono::steady_clock::now();
  host::CBridgeHost(world.harness.connection()).Serve(*invoke);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (trips) *trips = world.harness.connection()->stats().round_trips - before;
  return seconds;
}

bool Usable(World& world, benchmark::State& state) {
  if (!world.harness.ok() || !world.registered) {
    state.SkipWithError(world.harness.ok() ? "the component is not registered"
                                           : world.harness.reason().c_str());
    return false;
  }
  return true;
}

void LivePage(benchmark::State& state, const char* page) {
  World& world = TheWorld();
  if (!Usable(world, state)) return;
  world.user->correct = false;
  const std::string url = std::string("http://a.test/") + page + ".html";
  auto tab = world.harness.Load(url);
  if (!tab) {
    state.SkipWithError("the page did not load");
    return;
  }
  std::uint64_t trips = 0;
  for (auto _ : state) {
    std::uint64_t these = 0;
    const double seconds = CheckLive(world, url, &these);
    if (seconds < 0) {
      state.SkipWithError("the check did not run");
      break;
    }
    state.SetIterationTime(seconds);
    trips += these;
  }
  const double checks = static_cast<double>(state.iterations());
  state.counters["round_trips_per_field"] = static_cast<double>(trips) / checks / kFields;
  state.counters["round_trips_per_check"] = static_cast<double>(trips) / checks;
  world.harness.browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

// One whole-page check of `html` on the embedded host; the seconds the call took (the page is
// parsed inside it, as the live check reads its snapshot inside its own).
double CheckEmbedded(World& world, const std::string& html) {
  host::EmbeddedPageOptions options;
  options.open_windows_with_shell = false;
  auto page = host::CEmbeddedPage::LoadHtml(html, world.env.root(), options);
  com::CLSID clsid{};
  com::CLSIDFromProgID("Scrivla.ScrivlaExtension", &clsid);
  com::CComPtr<com::IDispatch> object;
  com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IID_IDispatch,
                        object.put_void());
  std::u16string name = u"CheckAllLinkedDocuments";
  com::LPOLESTR names[] = {name.data()};
  com::DISPID dispid = com::DISPID_UNKNOWN;
  object->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &dispid);
  com::CComPtr<com::IDispatch> window = host::WrapHostObject(page->TopWindow());
  com::CComVariant argument(window.get());
  com::VARIANT arguments[] = {argument.get()};
  com::DISPPARAMS params;
  params.rgvarg = arguments;
  params.cArgs = 1;
  com::CComVariant result;
  const auto start = std::chrono::steady_clock::now();
  object->Invoke(dispid, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, &params,
                 result.put(), nullptr, nullptr);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Interleaved(benchmark::State& state, bool correct) {
  World& world = TheWorld();
  if (!Usable(world, state)) return;
  world.user->correct = correct;
  const std::string url = "http://a.test/typos.html";
  const std::string html = Page(true);
  auto tab = world.harness.Load(url);
  if (!tab) {
    state.SkipWithError("the page did not load");
    return;
  }
  double live = 0;
  double embedded = 0;
  std::uint64_t trips = 0;
  int corrected = 0;
  for (auto _ : state) {
    if (correct) {
      // The page as it was: the last check corrected it.
      world.harness.browser().Evaluate(tab->session, "window.checkedOnce = true");
      world.harness.browser().Command("Page.reload", testing::Json::object(), tab->session);
      if (!world.harness.browser().WaitUntil(tab->session,
                                             "!window.checkedOnce &&"
                                             " document.readyState === 'complete'")) {
        state.SkipWithError("the page did not load again");
        break;
      }
    }
    const double on_embedded = CheckEmbedded(world, html);
    std::uint64_t these = 0;
    const double on_live = CheckLive(world, url, &these);
    if (on_live < 0) {
      state.SkipWithError("the check did not run");
      break;
    }
    state.SetIterationTime(on_live);
    live += on_live;
    embedded += on_embedded;
    trips += these;
    if (correct) {
      auto left = world.harness.browser().Evaluate(
          tab->session,
          "Array.prototype.filter.call(document.querySelectorAll('input,textarea'),"
          " function (f) { return /teh|qiuck|borwn|fxo|jmups|oevr|lazzy|dgos/.test(f.value); "
          "}).length");
      if (left && left->is_number() && left->get<int>() == 0) ++corrected;
    }
  }
  const double checks = static_cast<double>(state.iterations());
  state.counters["ratio_to_embedded"] = embedded > 0 ? live / embedded : 0;
  state.counters["round_trips_per_field"] = static_cast<double>(trips) / checks / kFields;
  if (correct) state.counters["checks_all_corrected"] = corrected;
  world.harness.browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

BENCHMARK_CAPTURE(LivePage, clean, "clean")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(Interleaved, ignore, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(Interleaved, change, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
