#!/usr/bin/env bash
# Kovrant build driver.
#   ./build.sh run    build (Release), assemble build/game/ and start the game there
#   ./build.sh test   build with AddressSanitizer and UndefinedBehaviorSanitizer and run every test
#   ./build.sh bench  build (Release) and run the benchmarks
#   ./build.sh fuzz [seconds]  build the fuzz targets with clang and libFuzzer and run
#                     each for that long (default 60); KOVRANT_FUZZ_JOBS targets at a time (2)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.1-0-dev libtinyxml-dev
  libsdl2-dev libgl-dev libegl-dev libepoxy-dev libegl-mesa0 libgl1-mesa-dri
  libopenal-dev libsndfile1-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libstb-dev libjpeg62-turbo-dev libpng-dev libfreetype-dev fonts-dejavu-core
)
BENCH_PACKAGES=(libbullet-dev libode-dev torcs)
FUZZ_PACKAGES=(clang libclang-rt-dev)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# KOVRANT_JOBS caps the parallel compiles (several builds on one machine).
jobs() { echo "${KOVRANT_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

configure_and_build() { # dir, extra cmake args...
  local dir=$1; shift
  local launcher=()
  # A compiler cache, where one is installed, makes rebuilds of other trees cheap.
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@"
  cmake --build "$dir" -j "$(jobs)"
}

case "${1:-}" in
  run)
    install_missing "${PACKAGES[@]}"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DKOVRANT_TESTS=OFF \
      -DKOVRANT_GAME_DIR="$ROOT/build/game"
    cd build/game
    exec ./kovrant "${@:2}"
    ;;
  test)
    install_missing "${PACKAGES[@]}"
    # Line tables only (-g1): the sanitizers' reports keep file and line, and
    # the build needs half the disk it would with full debug information.
    configure_and_build build/test -DCMAKE_BUILD_TYPE=Debug -DKOVRANT_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
    export KOVRANT_HEADLESS=1 ALSOFT_DRIVERS=null
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1
    ctest --test-dir build/test --output-on-failure -j "$(jobs)" --timeout 600
    ;;
  bench)
    install_missing "${PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DKOVRANT_TESTS=OFF \
      -DKOVRANT_GAME_DIR="$ROOT/build/game"
    for b in build/release/bench/*; do
      [ -x "$b" ] && [ -f "$b" ] && "$b"
    done
    ;;
  fuzz)
    install_missing "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    seconds=${2:-60}
    cmake -S "$ROOT" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKOVRANT_FUZZ=ON -DKOVRANT_TESTS=OFF
    cmake --build build/fuzz --target fuzzers -j "$(jobs)"
    exec bash "$ROOT/tools/run_fuzzers.sh" build/fuzz "$seconds" "${KOVRANT_FUZZ_JOBS:-2}"
    ;;
  *)
    echo "usage: $0 run|test|bench|fuzz [seconds]" >&2
    exit 2
    ;;
esac
