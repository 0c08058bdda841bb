#!/usr/bin/env bash
# Timelapse encoding: `stillwave --timelapse` over an archive of 640 x 480 pictures beside the
# ffmpeg command line doing the same (-framerate 30 -i %05d.jpg -c:v libx264), each pinned to
# the same core. Prints the time per picture and the peak memory for each count.
#   bench/timelapse_bench.sh [BUILD_DIR] [CORE] [COUNTS...]     (defaults: build 2 300 3000)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
core=${2:-2}
shift $(( $# > 2 ? 2 : $# )) || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(300 3000)
most=0
for count in "${counts[@]}"; do (( count > most )) && most=$count; done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{home,config,runtime,seq} "$scratch/home/Archive/2027/01/02"
chmod 700 "$scratch/runtime"
export STILLWAVE_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
       XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen

# Pictures a camera might take: moving content and noise, JPEG at a usual quality.
ffmpeg -v error -f lavfi -i "testsrc2=size=640x480:rate=30,noise=alls=12:allf=t" \
       -frames:v "$most" -q:v 4 "$scratch/seq/%05d.jpg"
# The same files in the archive, one a second from midnight.
for ((i = 0; i < most; ++i)); do
  ln "$scratch/seq/$(printf %05d $((i + 1))).jpg" \
     "$scratch/home/Archive/2027/01/02/$(printf %02d%02d%02d $((i / 3600)) $((i / 60 % 60)) $((i % 60))).jpg"
done

measure() {  # prints "seconds peak-KB" of the command given
  /usr/bin/time -f "%e %M" -o "$scratch/time" taskset -c "$core" "$@" >/dev/null 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  cat "$scratch/time"
}

printf "%-7s %-10s %10s %12s %12s\n" pictures program seconds ms/picture peak-MB
for count in "${counts[@]}"; do
  to=$(printf "2027-01-02T%02d:%02d" $((count / 3600)) $((count / 60 % 60)))
  read -r ours oursKB < <(measure "$build/bin/stillwave" --timelapse 2027-01-02 "$to" "$scratch/ours.mp4")
  read -r theirs theirsKB < <(measure ffmpeg -v error -y -framerate 30 -i "$scratch/seq/%05d.jpg" \
                                    -frames:v "$count" -c:v libx264 "$scratch/theirs.mp4")
  frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$scratch/ours.mp4")
  [ "$frames" = "$count" ] || { echo "ours has $frames frames, not $count" >&2; exit 1; }
  for row in "stillwave $ours $oursKB" "ffmpeg $theirs $theirsKB"; do
    read -r name seconds kb <<<"$row"
    awk -v c="$count" -v n="$name" -v s="$seconds" -v k="$kb" \
        'BEGIN { printf "%-7d %-10s %10.2f %12.2f %12.1f\n", c, n, s, 1000 * s / c, k / 1024 }'
  done
  awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "        ratio %.3f\n", a / b }'
done
