#!/usr/bin/env bash
# Installs what it needs, builds tepsil, starts a local stand-in of the
# service, pipes a sample text through the real binary, and fetches the new
# entry back to check that it holds exactly the text posted.  One line per
# step; the output of a step that fails is shown in full.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

say() { printf 'demo: %s\n' "$*"; }
# Runs a step quietly, keeping its output for when it fails.
step() {
  local what=$1
  shift
  say "$what"
  if ! "$@" >"$work/step.log" 2>&1; then
    cat "$work/step.log" >&2
    say "failed while ${what%% (*} (its output is above)" >&2
    exit 1
  fi
}
indent() { sed 's/^/    /'; }

step "installing the Debian packages it needs (apt-get; a few minutes on a fresh machine)" scripts/setup.sh
step "building tepsil into build/ (cmake; a few minutes the first time)" \
  scripts/build.sh build -DTEPSIL_BENCH=OFF

# The stand-in and its CONNECT proxy listen on 127.0.0.1 only, with a
# certificate authority made for this run; it writes the proxy's address
# and that CA's certificate into $work once everything listens.  Those
# settings are the demo's own business: they are handed to tepsil below,
# and gone when the demo ends.
say "starting a local stand-in of the service (on 127.0.0.1 only, with a certificate authority of its own)"
/usr/bin/python3 tests/fixture/standin.py serve --dir "$work/standin" >"$work/standin.log" 2>&1 &
server_pid=$!
for _ in $(seq 300); do
  [[ -s $work/standin/ready ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -s $work/standin/ready ]]; then
  cat "$work/standin.log" >&2
  say "the stand-in did not start (its output is above)" >&2
  exit 1
fi
proxy=$(cat "$work/standin/proxy")
ca=$work/standin/ca.pem

# A quote, a backslash, a tab and letters beyond ASCII: all must come back
# exactly as they went.
printf '%s\n' "Hello from tepsil, $(date -u +%FT%TZ)." \
  'Text goes in on standard input; a link comes out.' \
  $'A quote ", a backslash \\, a tab \t and accents (naïve café) arrive as sent.' >"$work/input.txt"
say "posting this text with build/tepsil:"
indent <"$work/input.txt"
if ! env -i PATH="$PATH" HTTPS_PROXY="$proxy" SSL_CERT_FILE="$ca" build/tepsil <"$work/input.txt" \
    >"$work/link.txt" 2>"$work/tepsil.err"; then
  cat "$work/tepsil.err" >&2
  say "tepsil failed (its report is above)" >&2
  exit 1
fi
link=$(cat "$work/link.txt")
say "tepsil printed this link; the local stand-in serves it, not the real service:"
indent <"$work/link.txt"

curl -sS --fail --proxy "$proxy" --cacert "$ca" -o "$work/fetched.txt" "$link"
if cmp -s "$work/input.txt" "$work/fetched.txt"; then
  say "fetched the entry back from the stand-in: it equals the text posted, byte for byte"
else
  say "the entry fetched back differs from the text posted:" >&2
  diff "$work/input.txt" "$work/fetched.txt" | indent >&2 || true
  exit 1
fi
