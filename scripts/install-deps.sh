#!/usr/bin/env bash
# Installs the Debian packages that are missing, for running (scripts/install-deps.sh run) or also
# for the tests (scripts/install-deps.sh test, the default). As root it uses apt-get and keeps its
# output in build/install-deps.log; otherwise it names what to install and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
purpose=${1:-test}

# What building and running the system needs: the compiler, CMake, SDL for the window, stb for
# the images, libseccomp for the programs' confinement.
run_packages=(build-essential binutils pkgconf cmake ninja-build libsdl2-dev libstb-dev libseccomp-dev)
# What the tests, fuzzers and benchmarks add: GoogleTest and Google Benchmark, clang with its
# sanitizer runtimes and llvm-symbolizer (in llvm) for readable fuzzer reports, clang-format for
# the layout check, pixman and tinyobjloader as the benchmarks' references, QEMU for the driver, a
# virtual X server and xdotool for the window test, Python (with Pillow for the image tests) for the
# QEMU test and the figures, and the console font the glyphs were made from.
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libtinyobjloader-dev
  clang lld libclang-rt-14-dev llvm clang-format
  qemu-system-x86 python3 python3-pil xvfb xauth xdotool libx11-dev console-setup-linux
)

case $purpose in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
mkdir -p build
log=build/install-deps.log
echo "Installing for $purpose: ${missing[*]} (apt-get's output: $log)"
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
  >>"$log" 2>&1; then
  tail -20 "$log" >&2
  echo "Installing failed; the whole output is in $log" >&2
  exit 1
fi
