#!/usr/bin/env bash
# publishing_guide.sh GUIDE SOURCE BUILD_TREE [LAUNCHER]: runs every ```sh block of GUIDE, in
# order, in one shell, as a publisher would from the top of SOURCE, then checks that the stub
# started the guide's installer. It runs in a private network where the guide's host is
# 127.0.0.1 and its site folder is served on port 80, with a display, home and temporary
# folder of its own (under BUILD_TREE, so that a compiler cache finds the same paths each
# run), and nothing of the machine's environment.
set -euo pipefail
guide=$(realpath "$1")
source_tree=$(realpath "$2")
build_tree=$(realpath "$3")
launcher=${4:-}

if [ "${GUIDE_INSIDE:-}" != 1 ]; then
  export GUIDE_INSIDE=1
  exec env -u DISPLAY unshare --net --mount --map-root-user "$0" "$@"
fi

work=$(mktemp -d "$build_tree/publishing-guide.XXXXXX")
source "$source_tree/scripts/private_site.sh"
trap 'stop_background; umount /etc/hosts 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

home=$work/home
mkdir -p "$home/publish/site" "$work/tmp"

# The guide's host is this machine, its site the folder the guide lays out.
host=$(sed -n 's/^host=\([^ ]*\).*/\1/p' "$guide")
[ -n "$host" ] || fail "the guide sets no host"
{ cat /etc/hosts; echo "127.0.0.1 $host"; } >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts
start_site "$home/publish/site" "$work/site.log"
private_x_sockets
start_display

awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$guide" >"$work/guide.sh"
[ -s "$work/guide.sh" ] || fail "no commands in the guide"
environment=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" TMPDIR="$work/tmp" DISPLAY="$DISPLAY" NO_AT_BRIDGE=1)
if [ -n "$launcher" ]; then
  environment+=(CMAKE_C_COMPILER_LAUNCHER="$launcher" CMAKE_CXX_COMPILER_LAUNCHER="$launcher")
  for name in CCACHE_DIR CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_MAXSIZE; do
    [ -z "${!name:-}" ] || environment+=("$name=${!name}")
  done
fi
(cd "$source_tree" && env -i "${environment[@]}" bash -euo pipefail "$work/guide.sh") || fail "a command of the guide failed"

# webupdate's release checks started nothing; the stub started the installer twice, with the
# page's parameters: built as in step 3, then with the locks, from the signed pages.
record=$(cat "$home/example-product-install.log" 2>/dev/null || true)
started="Example Product 2.0 installer started with: --quiet --lang en US"
[ "$record" = "$started"$'\n'"$started" ] || fail "installer record: $record"
about=$("$home/publish/tools/bin/updater" --version)
grep -q '^Pages: read only with a valid signature' <<<"$about" || fail "the stub installed last is not locked: $about"
for request in example-setup-2.0.sh version.html.sig release-2.0.html.sig; do
  grep -q "\"GET /download/$request HTTP/1.0\" 200" "$work/site.log" || fail "site log: $(cat "$work/site.log")"
done
echo "PASSED"
