# Sourced by scripts/test: the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers, and the long runs (sqlmap and the
# soak). Expects ROOT to name the repository.

# Built with clang, unoptimised: clang compiles the sanitizers' checks in
# half the time g++ takes, and -O0 saves another third; the tests still run
# fast enough. The same build makes the fuzz targets libFuzzer programs
# (tests/fuzz/CMakeLists.txt).
SANITIZER_FLAGS="-O0 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
FUZZ_TARGETS=(ini_file form_events free_clause picture)

# The unit and integration tests and the fuzzers, built with both
# sanitizers: the programs CTest runs and what they start (the target
# test_programs), nothing else. Every program links the sanitizer options of
# tests/sanitizers/default_options.cpp.
build_sanitized() {
  local build_dir="$1"
  mkdir -p "$build_dir"
  clang++ -c -O1 -o "$build_dir/default_options.o" "$ROOT/tests/sanitizers/default_options.cpp"
  cmake -S "$ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE= -DTAMRIX_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$SANITIZER_FLAGS" -DCMAKE_C_FLAGS="$SANITIZER_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$build_dir/default_options.o" >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target test_programs
}

# Any finding ends the program that made it, and so fails its test.
run_sanitized_tests() {
  local build_dir="$1"
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
}

# Runs each fuzzer of the sanitizer build on a copy of its corpus in the
# repository; new inputs stay in the copy. A crash leaves its input in the
# build folder and fails the run. "short" runs a fixed number of inputs from
# a fixed seed (close to the same ones every time); "long" runs 5 minutes
# each from a random seed.
run_fuzzers() {
  local build_dir="$1" length="$2" status=0 bound
  for name in "${FUZZ_TARGETS[@]}"; do
    local work
    work=$(mktemp -d)
    cp -r "$ROOT/tests/fuzz/corpus/$name/." "$work/"
    if [ "$length" = long ]; then bound=(-max_total_time=300); else bound=(-seed=1 -runs=20000); fi
    echo "fuzz_$name: ${bound[*]}"
    if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
      "$build_dir/bin/fuzz_$name" "$work" "${bound[@]}" -timeout=20 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$build_dir/fuzz_$name-" >"$build_dir/fuzz_$name.log" 2>&1; then
      echo "fuzz_$name found a failure:" >&2
      tail -40 "$build_dir/fuzz_$name.log" >&2
      status=1
    fi
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$build_dir/fuzz_$name.log" | tr '\n' ' '
    echo
    rm -rf "$work"
  done
  return $status
}
