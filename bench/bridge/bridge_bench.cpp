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
// Live pages against live pages, each iteration checking both (counters: the first's time as a
// ratio to the second's, and where words are changed the pages left without a misspelling;
// the time shown is the first's):
//   Division/every_tenth_line   200 KB in an editable division, lines of its own (<div>s), a
//                               misspelling in every tenth line, Change; against the same text
//                               in a text area
//   Grows/text                  the same division with twice the text, against the one above
//   Grows/fields                1,000 text areas, a misspelling in each, Change; against 250
//   Division/beyond_latin1      1 MB in an editable division, Ignore, with characters beyond
//                               Latin-1 in it (one beyond 16 bits); against the same in ASCII
//   Manual/first_word           a manual of about 1 MB in one editable division: the seconds
//                               from the call to its first question (the user stops there)

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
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
// right word when `correct` is set; with `stop` set the first word shown ends the check (and
// the moment it came is kept).
class BenchUser : public platform::ModalAnswerer {
 public:
  int ShowMessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
  int RunDialog(platform::ModalDialog& dialog, platform::WindowHandle) override {
    if (dialog.Kind() != "validator") return platform::IDCANCEL;
    if (!shown++) first = std::chrono::steady_clock::now();
    if (stop) return ui::CSpellValidatorDlg::kCancel;
    if (!correct) return ui::CSpellValidatorDlg::kIgnore;
    auto& validator = dynamic_cast<ui::CSpellValidatorDlg&>(dialog);
    const std::string word = validator.GetWord();
    for (std::size_t i = 0; i < std::size(kWrong); ++i) {
      if (word == kWrong[i]) validator.SetReplacementText(kWords[i]);
    }
    return ui::CSpellValidatorDlg::kChange;
  }
  bool correct = false;
  bool stop = false;
  int shown = 0;
  std::chrono::steady_clock::time_point first;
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

// `lines` lines of ten words (about 60 characters), every `every`-th with a misspelling (none
// when 0), each line prefixed by `mark` (characters beyond ASCII, say).
std::string Lines(int lines, int every, const std::string& mark, const char* separator) {
  std::string text;
  int n = 0;
  for (int line = 0; line < lines; ++line) {
    if (line) text += separator;
    text += mark;
    for (int w = 0; w < 10; ++w, ++n) {
      const bool bad = every && line % every == every / 2 && w == 4;
      text += (w ? " " : "") + std::string(bad ? kWrong[n % 8] : kWords[n % 8]);
    }
  }
  return text;
}

std::string DivisionPage(int lines, int every, const std::string& mark = "") {
  return "<!doctype html><html><body><div contenteditable=\"true\"><div>" +
         Lines(lines, every, mark, "</div><div>") + "</div></div></body></html>\n";
}

std::string TextAreaPage(int lines, int every) {
  return "<!doctype html><html><body><textarea cols=\"80\" rows=\"40\">" +
         Lines(lines, every, "", "\n") + "</textarea></body></html>\n";
}

std::string FieldsPage(int fields) {
  std::string html = "<!doctype html><html><body>\n";
  for (int field = 0; field < fields; ++field) {
    std::string text;
    for (int w = 0; w < 8; ++w)
      text += (w ? " " : "") + std::string(w == 3 ? kWrong[w] : kWords[w]);
    html += "<textarea>" + text + "</textarea>\n";
  }
  return html + "</body></html>\n";
}

// A manual of about 1 MB in one editable division: chapters of headings, paragraphs with
// typographic quotes, lists, tables and preformatted examples; the first misspelling is in its
// last chapter.
std::string ManualPage() {
  const std::string paragraph =
      "<p>The \xE2\x80\x9Coptions\xE2\x80\x9D page lists every setting of the program, "
      "and <b>each</b> of them is described below \xE2\x80\x94 with the value it starts with "
      "and the <i>file</i> it is kept in.</p>";
  const std::string list =
      "<ul><li>the first item of the list</li><li>the second item</li><li>the third one</li>"
      "</ul>";
  const std::string table =
      "<table><tr><td>name</td><td>value</td></tr><tr><td>width</td><td>eighty</td></tr>"
      "</table>";
  const std::string example = "<pre>  options --list\n  options --set width=80\n</pre>";
  std::string html = "<!doctype html><html><body><div contenteditable=\"true\">";
  int chapter = 0;
  while (html.size() < 1000000) {
    html += "<h2>Chapter " + std::to_string(++chapter) + "</h2>";
    for (int i = 0; i < 6; ++i) html += paragraph;
    html += list + table + example;
  }
  return html + "<p>The last chapter has a mistaek.</p></div></body></html>\n";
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
      // 200 KB, and twice that.
      harness.browser().Serve("http://a.test/division.html", DivisionPage(3300, 10));
      harness.browser().Serve("http://a.test/division2.html", DivisionPage(6600, 10));
      harness.browser().Serve("http://a.test/area.html", TextAreaPage(3300, 10));
      harness.browser().Serve("http://a.test/fields250.html", FieldsPage(250));
      harness.browser().Serve("http://a.test/fields1000.html", FieldsPage(1000));
      // 1 MB, a misspelling in every hundredth line.
      harness.browser().Serve("http://a.test/ascii.html", DivisionPage(16500, 100));
      harness.browser().Serve("http://a.test/beyond.html",
                              DivisionPage(16500, 100, "\xE2\x80\xA2 \xF0\x9F\x98\x80 "));
      harness.browser().Serve("http://a.test/manual.html", ManualPage());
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

// Whether no misspelling of the pages is left in the page of `session`: in its text outside
// the text areas (whose children hold only their first value), and in the text areas' values.
bool AllCorrected(World& world, const std::string& session) {
  auto left = world.harness.browser().Evaluate(
      session,
      "(function () { var copy = document.body.cloneNode(true);"
      " copy.querySelectorAll('textarea').forEach(function (f) { f.remove(); });"
      " return /\\b(teh|qiuck|borwn|fxo|jmups|oevr|lazzy|dgos)\\b/.test(copy.textContent +"
      " Array.prototype.map.call(document.querySelectorAll('textarea'),"
      " function (f) { return ' ' + f.value; }).join('')); })()");
  return left && left->is_boolean() && !left->get<bool>();
}

// One live check of `url` in a fresh tab; the seconds it took, or nullopt. `corrected` counts
// the checks after which no misspelling was left.
std::optional<double> CheckFresh(World& world, const std::string& url, int* corrected) {
  auto tab = world.harness.Load(url);
  if (!tab) return std::nullopt;
  const double seconds = CheckLive(world, url, nullptr);
  if (corrected && seconds >= 0 && AllCorrected(world, tab->session)) ++*corrected;
  world.harness.browser().Command("Target.closeTarget", {{"targetId", tab->target}});
  if (seconds < 0) return std::nullopt;
  return seconds;
}

// Each iteration checks `page` and then `baseline`, both live, each in a new tab.
void LiveAgainstLive(benchmark::State& state, const char* page, const char* baseline,
                     bool correct) {
  World& world = TheWorld();
  if (!Usable(world, state)) return;
  world.user->correct = correct;
  world.user->stop = false;
  double first = 0;
  double second = 0;
  int corrected = 0;
  for (auto _ : state) {
    int* count = correct ? &corrected : nullptr;
    auto a = CheckFresh(world, std::string("http://a.test/") + page + ".html", count);
    auto b = CheckFresh(world, std::string("http://a.test/") + baseline + ".html", count);
    if (!a || !b) {
      state.SkipWithError("a check did not run");
      break;
    }
    state.SetIterationTime(*a);
    first += *a;
    second += *b;
  }
  state.counters["ratio"] = second > 0 ? first / second : 0;
  // Both pages of every iteration.
  if (correct) state.counters["pages_all_corrected"] = corrected;
}

void FirstWord(benchmark::State& state) {
  World& world = TheWorld();
  if (!Usable(world, state)) return;
  world.user->stop = true;
  const std::string url = "http://a.test/manual.html";
  for (auto _ : state) {
    auto tab = world.harness.Load(url);
    if (!tab || !world.harness.PressToolbarButton(url)) {
      state.SkipWithError("the page did not load");
      break;
    }
    auto invoke = world.harness.NextInvoke();
    if (!invoke) {
      state.SkipWithError("the check did not run");
      break;
    }
    world.user->shown = 0;
    const auto start = std::chrono::steady_clock::now();
    host::CBridgeHost(world.harness.connection()).Serve(*invoke);
    const bool asked = world.user->shown > 0;
    world.harness.browser().Command("Target.closeTarget", {{"targetId", tab->target}});
    if (!asked) {
      state.SkipWithError("no word was asked");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(world.user->first - start).count());
  }
  world.user->stop = false;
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
BENCHMARK_CAPTURE(LiveAgainstLive, division_every_tenth_line, "division", "area", true)
    ->Name("Division/every_tenth_line")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(LiveAgainstLive, grows_text, "division2", "division", true)
    ->Name("Grows/text")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(LiveAgainstLive, grows_fields, "fields1000", "fields250", true)
    ->Name("Grows/fields")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(LiveAgainstLive, division_beyond_latin1, "beyond", "ascii", false)
    ->Name("Division/beyond_latin1")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(FirstWord)
    ->Name("Manual/first_word")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
