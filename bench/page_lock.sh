#!/usr/bin/env bash
# What the locks cost a check: the time from the last byte of the information page to the
# arrival of the download's request, with the locks off and on. A small server on 127.0.0.1
# serves a page made and signed by `webupdate make-page` and `sign-page`, its signature and a
# 1 MiB installer, and notes on one monotonic clock when it has handed a response's last byte
# to the connection and when a request has been read. `webupdate check --no-run` (the engine,
# without the signature test of the download, which comes after the measured span either
# way) runs with the locks off, then with all three on (--page-trust-store, --signed-after,
# --minimum-version): the page's signature fetched and checked, its signing time and the
# version compared. The two take turns, run after run; median, least and most of each. The
# locked runs are also timed from the signature's last byte, which leaves the check without
# its request. Where it may (as root), the server and the engine run at a real-time priority
# (chrt -f): on a machine shared with other work the server's clock readings would otherwise
# lag behind its writes whenever it waits for a core, and the spans would show that waiting.
# Usage: bench/page_lock.sh [BUILD_DIR] [RUNS]   (default build-release, configured as Release; 31 runs)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
runs=${2:-31}

for tool in openssl python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

[ -f "$build/build.ninja" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF -DUpdateTrustMachineRoots=ON >/dev/null
cmake --build "$build" --target webupdate_cli >/dev/null
engine=$(realpath "$build/cli/webupdate")

realtime=()
! chrt -f 10 true 2>/dev/null || realtime=(chrt -f 10)

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www/download" "$work/out"

# A publisher's key, as the publishing guide makes it; the page signed as a publisher signs it.
openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 30 -keyout "$work/publisher.key" \
  -out "$work/publisher.pem" -subj "/CN=Bench Publisher" -addext "basicConstraints=critical,CA:FALSE" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
head -c 1048576 /dev/urandom >"$work/www/download/setup.bin"
"$engine" make-page "$work/www/download/setup.bin" -o "$work/www/download/version.html" --product Bench \
  --version 2.0 --download /download/setup.bin --client-file setup.bin
"$engine" sign-page "$work/www/download/version.html" --key "$work/publisher.key" --cert "$work/publisher.pem"

cat >"$work/server.py" <<'PYTHON'
import http.server, os, sys, time

root, port_file, log_file = sys.argv[1:4]
log = open(log_file, "a", buffering=1)

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    # Headers and body leave in one write, without waiting for an acknowledgement, as a web
    # server sends a small file.
    wbufsize = -1
    disable_nagle_algorithm = True

    def do_GET(self):
        arrived = time.monotonic_ns()
        path = os.path.join(root, self.path.lstrip("/"))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as source:
            body = source.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        log.write("%s %d %d\n" % (self.path, arrived, time.monotonic_ns()))

    def log_message(self, *arguments):
        pass

server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file, "w") as out:
    out.write(str(server.server_address[1]))
server.serve_forever()
PYTHON
"${realtime[@]}" python3 "$work/server.py" "$work/www" "$work/port" "$work/requests.log" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { echo "the server did not start" >&2; exit 1; }
port=$(cat "$work/port")

off=(check --no-run --overwrite --local-version 0.0 --version-format string --port "$port"
     --target-folder "$work/out/" "http://127.0.0.1/download/version.html")
on=("${off[@]:0:${#off[@]}-1}" --page-trust-store "$work/publisher.pem" --signed-after 2020-01-01
    --minimum-version 2.0 "http://127.0.0.1/download/version.html")

# One check; the microseconds from the last byte of FROM to the download's request.
gap_us() {
  local from=$1
  shift
  : >"$work/requests.log"
  "${realtime[@]}" "$engine" "$@" >"$work/engine.log" || { echo "the check failed:" >&2; cat "$work/engine.log" >&2; exit 1; }
  cmp -s "$work/www/download/setup.bin" "$work/out/setup.bin" || { echo "the download differs" >&2; exit 1; }
  awk -v from="$from" '$1 == from { sent = $3 } $1 == "/download/setup.bin" { asked = $2 }
       END { if (!sent || !asked) exit 1; printf "%d\n", (asked - sent) / 1000 }' "$work/requests.log"
}

# The page cache warm, and the locked check known to pass.
"$engine" "${on[@]}" >/dev/null || { echo "the locked check failed" >&2; exit 1; }
: >"$work/off.txt"
: >"$work/on.txt"
: >"$work/on-sig.txt"
for _ in $(seq "$runs"); do
  gap_us /download/version.html "${off[@]}" >>"$work/off.txt"
  gap_us /download/version.html "${on[@]}" >>"$work/on.txt"
  # The same locked check seen from the signature's last byte: what is left is the check.
  awk '$1 == "/download/version.html.sig" { sent = $3 } $1 == "/download/setup.bin" { asked = $2 }
       END { if (!sent || !asked) exit 1; printf "%d\n", (asked - sent) / 1000 }' "$work/requests.log" >>"$work/on-sig.txt" ||
    { echo "the locked check fetched no signature" >&2; exit 1; }
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf '%-44s %10s %10s %10s\n' "microseconds to the download's request" median min max
row() { printf '%-44s %10s %10s %10s\n' "$1" "$(median "$2")" "$(sort -n "$2" | head -1)" "$(sort -n "$2" | tail -1)"; }
row "locks off, from the page's last byte" "$work/off.txt"
row "locks on, from the page's last byte" "$work/on.txt"
row "locks on, from the signature's last byte" "$work/on-sig.txt"
off_us=$(median "$work/off.txt")
on_us=$(median "$work/on.txt")
printf 'the locks add %d us (median on - median off, %d runs each, %s)\n' "$(( on_us - off_us ))" "$runs" \
  "$([ ${#realtime[@]} -gt 0 ] && echo "real-time priority" || echo "ordinary priority")"
