// The cost of checking a live page, against the same check on the embedded host in the same
// run. Two pages of 500 fields (text inputs and text areas, eight words each): one without
// misspellings, one with 3% of its words misspelled, every one answered Ignore.
//   LivePage/clean       counters: round trips per field, round trips per document
//   EmbeddedPage/typos   the baseline
//   LivePage/typos       counter: ratio to the embedded check of the same page
// Only the call's own work is timed (the button press and the page's call are not).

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
constexpr int kDocuments = 1;

// Answers every validator with Ignore and every message box with OK: the user of the benchmark.
class IgnoringUser : public platform::ModalAnswerer {
 public:
  int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle) override {
    if (dialog.Kind() == "validator") {
      ++shown;
      return ui::CSpellValidatorDlg::kIgnore;
    }
    return platform::IDCANCEL;
  }
  int shown = 0;
};

std::string Page(bool typos) {
  const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs"};
  const char* wrong[] = {"teh", "qiuck", "borwn", "fxo", "jmups", "oevr", "lazzy", "dgos"};
  std::string html = "<!doctype html><html><body>\n";
  int n = 0;
  for (int field = 0; field < kFields; ++field) {
    std::string text;
    for (int w = 0; w < 8; ++w, ++n) {
      // 3 words in every 100 are misspelled.
      const bool bad = typos && (n % 100 == 7 || n % 100 == 41 || n % 100 == 77);
      text += (w ? " " : "") + std::string(bad ? wrong[w] : words[w]);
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
    registered = com::RegisterServer(testing::TestEnvironment::BinFolder() + "/Scrivla.so") == com::S_OK;
    platform::AllowMachineWrites(false);
    platform::SetModalAnswerer(user);
    if (harness.ok()) {
      harness.browser().Serve("http://a.test/clean.html", Page(false));
      harness.browser().Serve("http://a.test/typos.html", Page(true));
    }
  }
  testing::TestEnvironment env;
  bool registered = false;
  std::shared_ptr<IgnoringUser> user = std::make_shared<IgnoringUser>();
  testing::CBridgeHarness harness;
  double embedded_seconds = 0;  // per check of the page with typos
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
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (trips) *trips = world.harness.connection()->stats().round_trips - before;
  return seconds;
}

void LivePage(benchmark::State& state, const char* page) {
  World& world = TheWorld();
  if (!world.harness.ok() || !world.registered) {
    state.SkipWithError(world.harness.ok() ? "the component is not registered" : world.harness.reason().c_str());
    return;
  }
  const std::string url = std::string("http://a.test/") + page + ".html";
  auto tab = world.harness.Load(url);
  if (!tab) {
    state.SkipWithError("the page did not load");
    return;
  }
  double total = 0;
  std::uint64_t trips = 0;
  for (auto _ : state) {
    std::uint64_t these = 0;
    const double seconds = CheckLive(world, url, &these);
    if (seconds < 0) {
      state.SkipWithError("the check did not run");
      break;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    trips += these;
  }
  const double checks = static_cast<double>(state.iterations());
  state.counters["round_trips_per_field"] = static_cast<double>(trips) / checks / kFields;
  state.counters["round_trips_per_check"] = static_cast<double>(trips) / checks;
  if (std::string(page) == "typos" && world.embedded_seconds > 0) {
    state.counters["ratio_to_embedded"] = total / checks / world.embedded_seconds;
  }
  world.harness.browser().Command("Target.closeTarget", {{"targetId", tab->target}});
}

void EmbeddedPage(benchmark::State& state) {
  World& world = TheWorld();
  if (!world.registered) {
    state.SkipWithError("the component is not registered");
    return;
  }
  const std::string html = Page(true);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    host::EmbeddedPageOptions options;
    options.open_windows_with_shell = false;
    auto page = host::CEmbeddedPage::LoadHtml(html, world.env.root(), options);
    com::CLSID clsid{};
    com::CLSIDFromProgID("Scrivla.ScrivlaExtension", &clsid);
    com::CComPtr<com::IDispatch> object;
    com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IID_IDispatch, object.put_void());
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
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    // The page is parsed inside the call's time on the live side too (its snapshot): count the
    // load here as well.
    object->Invoke(dispid, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, &params,
                   result.put(), nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  world.embedded_seconds = total / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(LivePage, clean, "clean")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(EmbeddedPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LivePage, typos, "typos")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
