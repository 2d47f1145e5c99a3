#!/usr/bin/env bash
# Draws the "before" renders (chart-deep-zoom-before.png,
# chart-crowded-labels-before.png, chart-high-dpi-before.png) with the chart
# of the commit before its long-series and extremes work, next to the renders
# the tests write. Takes the sources of that commit from git (no checkout),
# builds its chart library in Release with before_renders.cpp, and runs it.
# Usage: tests/chart/before/make_before_renders.sh [screenshot folder]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(git -C "$here" rev-parse --show-toplevel)"
out="${1:-$root/build-test/screenshots}"
before_commit=d9774a0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

git -C "$root" archive "$before_commit" | tar -x -C "$work"
cp "$here/before_renders.cpp" "$work/chart/"
cat >>"$work/chart/CMakeLists.txt" <<'CMAKE'
add_executable(before_renders before_renders.cpp)
target_link_libraries(before_renders PRIVATE movaris_chart)
CMAKE
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" -j 4 --target before_renders

mkdir -p "$out"
for render in deep-zoom crowded-labels high-dpi; do
  QT_QPA_PLATFORM=offscreen "$work/build/chart/before_renders" "$render" "$out/chart-$render-before.png"
  echo "$out/chart-$render-before.png"
done
