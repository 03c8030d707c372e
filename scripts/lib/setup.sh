# Shared by scripts/demo and scripts/test: installs what is missing and builds.
# Source it; it expects ROOT to name the repository.

# What building and running the programs needs; ensure_packages always
# installs these.
APT_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libboost-dev libssl-dev libicu-dev zlib1g-dev libturbojpeg0-dev libstb-dev libsystemd-dev
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  openssl
)
# What the tests need beside: GoogleTest, the browser tests' node and
# Chromium, nginx for the scale-out test.
TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev
  nodejs npm chromium
  nginx
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  for package in "${APT_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' && continue
    # A nodejs package of another origin brings its own npm, which Debian's
    # npm package conflicts with.
    if [ "$package" = npm ] && command -v npm >/dev/null; then continue; fi
    missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  fi
}

# The embedded engine keeps its lock files here; it must exist and be writable.
ensure_firebird_lock_dir() {
  if [ ! -d /tmp/firebird ]; then as_root install -d -m 1777 /tmp/firebird; fi
}

# build_project BUILD_DIR: every target, the tests among them.
# build_project BUILD_DIR TARGET...: only these targets, with the tests left
# out of the configuration (nothing of GoogleTest is needed then).
build_project() {
  local build_dir="$1" tests=ON
  shift
  if [ $# -gt 0 ]; then tests=OFF; fi
  # Paths below the checkout count as relative, and the build folder is left
  # out of each entry's key (ccache keeps it in by default for debugging
  # information), so that another clone of the repository reuses the
  # compiler cache; a debugger may then look for a source file in that
  # clone's folder.
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  # The test programs use precompiled headers, which the cache takes only
  # with these.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  cmake -S "$ROOT" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAMRIX_TESTS=$tests >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" ${1:+--target "$@"}
}
