#!/usr/bin/env bash
# Builds tepsil, starts the local stand-in of the service, pipes a sample
# text through the real binary and fetches the new entry back.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
scripts/build.sh build -DTEPSIL_BENCH=OFF >/dev/null

work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The stand-in and its CONNECT proxy listen on loopback only; it writes the
# proxy's address and its CA certificate into $work once it is ready.
/usr/bin/python3 tests/fixture/standin.py serve --dir "$work" &
server_pid=$!
for _ in $(seq 100); do [[ -s $work/ready ]] && break; sleep 0.1; done
[[ -s $work/ready ]] || { echo "demo: the stand-in did not start" >&2; exit 1; }
proxy=$(cat "$work/proxy")

sample="Hello from tepsil, $(date -u +%FT%TZ).
Text goes in on standard input; a link comes out."
echo "--- input"
echo "$sample"
echo "--- tepsil prints"
link=$(printf '%s\n' "$sample" | env -i PATH="$PATH" HTTPS_PROXY="$proxy" SSL_CERT_FILE="$work/ca.pem" build/tepsil)
echo "$link"
echo "--- the entry, fetched back from the stand-in"
curl -sS --proxy "$proxy" --cacert "$work/ca.pem" "$link"
