// A tiny library the module tests load, look into and unload.
#define FIXTURE_EXPORT __attribute__((visibility("default")))

extern "C" FIXTURE_EXPORT int scrivla_fixture_answer() { return 42; }
extern "C" {
FIXTURE_EXPORT int scrivla_fixture_counter = 7;
}
