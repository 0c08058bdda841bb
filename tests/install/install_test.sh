#!/usr/bin/env bash
# Installs the build tree into a temporary DESTDIR under a prefix it was not configured for, checks
# what a desktop reads from it with the desktop's own validators, and starts the installed program
# to ask which data folder it resolved.
#   install_test.sh <build folder>
# Exit 77: skipped.
set -euo pipefail
build=$1
app_id=org.orvello.Stillwave

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/bootstrap installs it)"; exit 77; }
done

stage=$(cd "$(mktemp -d)" && pwd -P)  # the program reports its folders with links resolved
trap 'rm -rf "$stage"' EXIT
prefix=/opt/stillwave-elsewhere
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

desktop-file-validate "$root/share/applications/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" || fail "AppStream metadata"
# The tree as a whole: the metainfo file, and the desktop entry and icon it leads to.
appstreamcli validate-tree --no-net "$root" || fail "AppStream metadata of the installed tree"
grep -qx "Icon=$app_id" "$root/share/applications/$app_id.desktop" || fail "desktop entry's icon name"

[ -s "$root/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png" 2>/dev/null || echo)
  width=$(( (${w1:-0} << 24) | (${w2:-0} << 16) | (${w3:-0} << 8) | ${w4:-0} ))
  height=$(( (${h1:-0} << 24) | (${h2:-0} << 16) | (${h3:-0} << 8) | ${h4:-0} ))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}, not ${size}x${size}"
done

# The user service runs the installed program headless and restarts it after a failure. It is
# checked by systemd itself, against the staged program (the unit names the final path).
unit=$root/share/systemd/user/$app_id.service
if [ -s "$unit" ]; then
  grep -qx "ExecStart=$prefix/bin/stillwave --headless" "$unit" || fail "the unit does not run $prefix/bin/stillwave --headless"
  grep -qx "Restart=on-failure" "$unit" || fail "the unit does not restart on failure"
  grep -qE "^RestartSec=[1-9]" "$unit" || fail "the unit restarts without a pause"
  if command -v systemd-analyze >/dev/null; then
    mkdir -p "$stage/verify"
    sed "s|^ExecStart=$prefix/|ExecStart=$root/|" "$unit" >"$stage/verify/$app_id.service"
    verdict=$(systemd-analyze verify "$stage/verify/$app_id.service" 2>&1) || fail "systemd refuses the unit: $verdict"
    [ -z "$verdict" ] || fail "systemd finds fault with the unit: $verdict"
  fi
else
  fail "no user service at $unit"
fi

# The installed program reads the data installed beside it, not what its build configured.
export QT_QPA_PLATFORM=offscreen
data=$("$root/bin/stillwave" --print-data-folder) || fail "installed program did not start"
[ "$data" = "$root/share/orvello-stillwave" ] || fail "installed program reads its data from '$data'"
for file in "HTML Schemes/Modern/webcam.htm" "HTML Schemes/Simple/webcam.htm" \
            "HTML Schemes/Camera and Screen/webcam.htm" "Help/Index.htm"; do
  [ -s "$data/$file" ] || fail "'$file' is not in the data folder the program reads"
done
for folder in "HTML Background Images" "Overlay Images" "Watermark Images"; do
  compgen -G "$data/$folder/*.png" >/dev/null || fail "no pictures in '$folder'"
done
# The build tree keeps reading the copy beside its executable.
built=$("$build/bin/stillwave" --print-data-folder) || fail "built program did not start"
[ "$built" = "$(cd "$build/bin" && pwd -P)" ] || fail "built program reads its data from '$built'"

[ "$failures" = 0 ]
