#!/usr/bin/env bash
# The guide page in headless Chromium: pvr-host writes a page of the fake service's channels
# over two days, and guide_page.test.js loads it, scrolls it both ways and checks what stays in
# view. puppeteer-core comes from npm (package-lock.json); it drives the system's Chromium and
# downloads no browser.
#   run.sh BUILD-FOLDER    (a build with pvr-host, tavro-fake-service and the add-on folder)
# The browser is CHROMIUM, or the chromium on PATH.
set -euo pipefail
build=$(cd "${1:?run.sh BUILD-FOLDER}" && pwd)
cd "$(dirname "$0")"
CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
if [[ -z $CHROMIUM ]]; then
  echo "run.sh: no chromium on PATH; CHROMIUM names the browser" >&2
  exit 1
fi
export CHROMIUM

if [[ ! -d node_modules/puppeteer-core ]] || [[ package-lock.json -nt node_modules ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

work=$(mktemp -d)
fake=
cleanup() {
  [[ -n $fake ]] && kill "$fake" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/fakeservice/tavro-fake-service" --port 0 >"$work/port" 2>/dev/null &
fake=$!
for _ in $(seq 100); do grep -q '^port=' "$work/port" && break; sleep 0.1; done
port=$(sed -n 's/^port=//p' "$work/port")
# A zone of half an hour and no name of its own: the widest that the corner names, and clocks that
# fall between the zone's hours.
TZ='<+0530>-5:30' http_proxy=http://127.0.0.1:$port no_proxy= NO_PROXY= \
  "$build/testhost/pvr-host" --addon "$build/pvr.tavrotv" --setting login=demo \
  --setting password=demo --span 2d --html "$work/guide.html" session >/dev/null
GUIDE_PAGE="$work/guide.html" node --test guide_page.test.js
