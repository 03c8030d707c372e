# Sourced by scripts/test: the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzzers, and the long runs (sqlmap and the
# soak). Expects ROOT to name the repository.

SANITIZER_FLAGS="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
FUZZ_TARGETS=(ini_file form_events free_clause picture)

# The unit and integration tests, built with both sanitizers. Every program
# links the sanitizer options of tests/sanitizers/default_options.cpp.
build_sanitized() {
  local build_dir="$1"
  mkdir -p "$build_dir"
  c++ -c -O1 -o "$build_dir/default_options.o" "$ROOT/tests/sanitizers/default_options.cpp"
  cmake -S "$ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE= \
    -DCMAKE_CXX_FLAGS="$SANITIZER_FLAGS" -DCMAKE_C_FLAGS="$SANITIZER_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$build_dir/default_options.o" >/dev/null
  # The tests and what they run; no benchmarks.
  cmake --build "$build_dir" -j "$(nproc)" --target tests/all
}

# Any finding ends the program that made it, and so fails its test.
run_sanitized_tests() {
  local build_dir="$1"
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
}

# The fuzz targets as libFuzzer programs, built with clang.
build_fuzzers() {
  local build_dir="$1" targets=()
  for name in "${FUZZ_TARGETS[@]}"; do targets+=("fuzz_$name"); done
  cmake -S "$ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE= -DTAMRIX_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-O1 -g1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"
}

# Runs each fuzzer for the given seconds on a copy of its corpus in the
# repository; new inputs stay in the copy. A crash leaves its input in
# the build folder and fails the run.
run_fuzzers() {
  local build_dir="$1" seconds="$2" status=0
  for name in "${FUZZ_TARGETS[@]}"; do
    local work
    work=$(mktemp -d)
    cp -r "$ROOT/tests/fuzz/corpus/$name/." "$work/"
    echo "fuzz_$name: ${seconds} s"
    if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
      "$build_dir/bin/fuzz_$name" "$work" -max_total_time="$seconds" -timeout=20 \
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
