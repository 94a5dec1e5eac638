#!/usr/bin/env bash
# Installs what is missing, builds, checks the formatting and runs every
# test program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
# The programs are linked without their symbols: the suite needs none, and
# a full build then takes some 5 GB of disk instead of 13.
cmake --preset default -DCMAKE_EXE_LINKER_FLAGS=-s -DCMAKE_SHARED_LINKER_FLAGS=-s >/dev/null
cmake --build --preset default

tools/format.sh --check

ZQ_BUILD=build
source tools/wineenv.sh
# Wine's heap checks run under every test: a freed block is filled, so a
# use after free shows, and a double free or a damaged block is reported.
export WINEDEBUG=-all,warn+heap,err+heap
status=0
ctest --preset default || status=$?
# The failed tests' last lines once more at the end, where a report that
# keeps only the tail of the output still shows why each failed.
if [ "$status" -ne 0 ] && [ -s build/Testing/Temporary/LastTestsFailed.log ]; then
    echo "Why the failed tests failed (their output's last lines):"
    while IFS=: read -r _ name; do
        echo "== $name"
        awk -v name="$name" '
            $0 ~ "^[0-9]+/[0-9]+ Testing: " name "$" { on = 1; n = 0; next }
            on && /^<end of output>/ { exit }
            on { line[n++ % 12] = $0 }
            END { for (i = (n > 12 ? n - 12 : 0); i < n; i++) print "   " substr(line[i % 12], 1, 300) }
        ' build/Testing/Temporary/LastTest.log
    done <build/Testing/Temporary/LastTestsFailed.log
fi
# Requests too large for the address space are refused on purpose by the
# allocation tests; any other heap report fails the run.
if grep -E '^[0-9a-f]+:(warn|err):heap:' build/Testing/Temporary/LastTest.log | grep -v 'allocate_region Could not allocate' >build/heap-reports.txt; then
    echo "Heap reports in the tests' output (build/heap-reports.txt):"
    head -n 20 build/heap-reports.txt
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
