// Linked into every program of the sanitizer build (see
// scripts/lib/reliability.sh): the AddressSanitizer options each starts
// with, also one that a test runs with an environment of its own.
// ASAN_OPTIONS in the environment still come first.
//
// Leak checking is off: the Firebird client keeps memory until the process
// ends, and the leak checker's tracer does not survive the embedded engine.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1";
}
