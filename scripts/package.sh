#!/usr/bin/env bash
# Builds the Debian packages plivora-client and plivora-room-emulator into build/packages/
# (or $BUILD_DIR/packages). Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/fetch-font.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DPLIVORA_WERROR=ON "$@" >/dev/null
# Only what the packages hold, not the tests and tools.
cmake --build "$build_dir" -j "$(nproc)" \
  --target plivora-client plivora-network-file-tool plivora-room-emulator plivora-stream-probe \
           plivora_translations plivora_icons plivora_package_docs
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir/packages" >/dev/null
ls -l "$build_dir"/packages/*.deb
