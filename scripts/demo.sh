#!/usr/bin/env bash
# The demo: builds the add-on, the test host and the fake Tavro service, starts the fake on a
# free loopback port and lets the test host run a whole session against it, as the media center
# does when it starts the add-on. Options given are passed to pvr-host before the session step,
# e.g. bash scripts/demo.sh --span 6h --tune 205; the demo ends with pvr-host's exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/out/demo

# The test host and the fake service are built with the tests, whose configuration needs
# GoogleTest, so the demo installs the test packages too.
bash scripts/install-deps.sh build test

echo "=== building into out/demo ==="
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target pvr.tavrotv pvr-host tavro-fake-service >/dev/null

work=$(mktemp -d)
page=$build/guide.html
# The page is written beside its place and moved there only by a session that succeeds, so
# that a failed run keeps the last good page.
new_page=$build/.guide.html.$$
fake=
stop_fake() {
  if [[ -n "$fake" ]]; then
    kill -TERM "$fake" 2>/dev/null || true
    wait "$fake" 2>/dev/null || true
    fake=
  fi
}
trap 'stop_fake; rm -rf "$work" "$new_page"' EXIT

"$build/fakeservice/tavro-fake-service" --port 0 >"$work/port" 2>"$work/log" &
fake=$!
for _ in $(seq 100); do
  grep -q '^port=' "$work/port" && break
  kill -0 "$fake" 2>/dev/null || { cat "$work/log" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/^port=//p' "$work/port")
[[ -n "$port" ]] || { echo "demo: the fake service gave no port" >&2; exit 1; }
echo "=== the fake Tavro TV service listens on 127.0.0.1:$port ==="

# Only the proxy variable below may decide where the add-on's requests go.
unset all_proxy ALL_PROXY HTTP_PROXY NO_PROXY
status=0
http_proxy=http://127.0.0.1:$port no_proxy='' \
  "$build/testhost/pvr-host" --addon "$build/pvr.tavrotv/pvr.tavrotv.so" \
  --setting login=demo --setting password=demo --html "$new_page" "$@" session || status=$?
if ((status == 0)) && [[ -f "$new_page" ]]; then
  mv -f "$new_page" "$page"
fi

stop_fake
echo
echo "=== requests the fake service answered, per function ==="
# pvr-host stops before the first request on a bad option or an unreachable service.
if answered=$(grep -E '^[a-z_]+ [0-9]+$' "$work/log"); then
  sed 's/^/  /' <<<"$answered"
else
  echo "  none: nothing was asked of the fake service"
fi
if ((status == 0)) && [[ -f "$page" ]]; then
  echo "the guide as a page: $page"
elif [[ -f "$page" ]]; then
  echo "the guide as a page: $page, from the last run that succeeded"
fi
exit "$status"
