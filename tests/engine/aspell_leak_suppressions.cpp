// libaspell loses 24 bytes when a speller cannot be made because its dictionaries do not fit
// together (a main dictionary of one language with an extra one of another): the list built in
// aspeller::add_dicts is never freed. The leak checker of the sanitizer build is told so; every
// other leak still fails the test. The checker finds the hook by name, so it must be visible.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's own hook name
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:aspeller::add_dicts\n";
}
