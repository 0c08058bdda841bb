#!/usr/bin/env bash
# Soak run of the real program publishing: the Test Pattern connected, "Interval" 1, against a
# local FTP server, for MINUTES minutes (default 10). Prints the program's resident memory, its
# open descriptors and the number of pictures the server received once a minute; memory and
# descriptors must stay flat. Runs under Xvfb when there is no display.
#   bench/soak_publish.sh [MINUTES]      (after building: build/bin/stillwave, stillwave_profile_set)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
bin="$top/build/bin"
[ -x "$bin/stillwave" ] && [ -x "$bin/stillwave_profile_set" ] || {
  echo "build first: cmake --build build --target stillwave stillwave_profile_set" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{ftp,home,config,data,runtime,tmp}
chmod 700 "$work/runtime"
export STILLWAVE_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
       XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"

# The server ends by itself after the run (its lifetime bound), whatever happens to this script.
mkfifo "$work/port"
/usr/bin/python3 "$top/tests/net/ftp_server.py" --home "$work/ftp" --user cam:secret --record "$work/commands" \
  --max-seconds $(( minutes * 60 + 120 )) > "$work/port" 2>"$work/ftp.log" < /dev/null &
server_pid=$!
read -r port < "$work/port"

"$bin/stillwave_profile_set" "$STILLWAVE_HOME" \
  -s "Domain=127.0.0.1:$port" -s UserName=cam -s Password=secret \
  -n Publishing=1 -n Interval=1 -n PublishCamera=1 -s RootDirectory=webcam \
  -s ImageFileName=webcam.jpg -n DriverActive=1 -n DriverIndex=0 -n Preview=1
# No tip of the day in the way.
mkdir -p "$XDG_CONFIG_HOME/Orvello"
printf '[Tip]\nStartUp=1\n' > "$XDG_CONFIG_HOME/Orvello/Stillwave.ini"

run=( "$bin/stillwave" )
[ -z "${DISPLAY:-}" ] && run=( xvfb-run -a "$bin/stillwave" )
"${run[@]}" >"$work/program.log" 2>&1 &
launcher=$!
# Find the program itself (xvfb-run starts it as a child).
for _ in $(seq 50); do
  program_pid=$(pgrep -n -f "^$bin/stillwave\$" || true)
  [ -n "$program_pid" ] && break
  sleep 0.2
done
[ -n "$program_pid" ] || { echo "the program did not start" >&2; cat "$work/program.log" >&2; exit 1; }

stores() { grep -c "^STOR" "$work/commands" 2>/dev/null || echo 0; }
echo "minute  rss_kib  fds  files/uploads"
for minute in $(seq 0 "$minutes"); do
  [ "$minute" -gt 0 ] && sleep 60
  kill -0 "$program_pid" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$program_pid/status")
  fds=$(ls "/proc/$program_pid/fd" | wc -l)
  echo "$minute  $rss  $(printf '%4d' "$fds")  $(ls "$work/ftp/webcam" 2>/dev/null | wc -l)/$(stores)"
done
kill "$program_pid"
wait "$launcher" 2>/dev/null || true
program_pid=""
echo "event log:"; grep -v "^$" "$STILLWAVE_HOME/Log.txt" | tail -5 || true
