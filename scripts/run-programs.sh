#!/usr/bin/env bash
# Sets up, builds everything and runs the seven programs, each writing its
# report on the standard output.  The two programs that wait for a character
# read from /dev/null, so they go on at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
for prog in closure-demo cascade-transfer-demo circuit-transfer-demo idempotence-check \
            star-product-check star-product-check-sorted odot-fixed-point-demo agreement-demo; do
  echo "===== $prog"
  status=0
  ./build/bin/$prog </dev/null || status=$?
  echo "===== $prog: exit status $status"
done
