#!/usr/bin/env bash
# Makes the Debian package from the build tree into a temporary folder (the tree must be built)
# and checks the files it installs and the Depends computed from the linked libraries.
#   package_test.sh <build folder>
# Exit 77: skipped.
set -euo pipefail
build=$1
app_id=org.orvello.Stillwave

for tool in dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
(cd "$build" && cpack -G DEB -B "$stage" >"$stage/cpack.log") || { cat "$stage/cpack.log"; exit 1; }
deb=$(compgen -G "$stage/*.deb" | head -n 1) || { echo "FAIL: no package made"; exit 1; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

files=$(dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//; s/ -> .*//')
for path in ./usr/bin/stillwave \
            "./usr/share/applications/$app_id.desktop" \
            "./usr/share/metainfo/$app_id.metainfo.xml" \
            "./usr/share/systemd/user/$app_id.service" \
            "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
            "./usr/share/icons/hicolor/16x16/apps/$app_id.png" \
            "./usr/share/icons/hicolor/256x256/apps/$app_id.png" \
            "./usr/share/orvello-stillwave/HTML Schemes/Modern/webcam.htm" \
            "./usr/share/orvello-stillwave/HTML Background Images/Slate.jpg" \
            "./usr/share/orvello-stillwave/Overlay Images/Sun.png" \
            "./usr/share/orvello-stillwave/Watermark Images/Stillwave.png" \
            "./usr/share/orvello-stillwave/Help/Index.htm"; do
  grep -qxF -- "$path" <<<"$files" || fail "the package does not install $path"
done
# Nothing of the build or the tests rides along.
stray=$(grep -vE '^\./usr/(bin/stillwave|share/(applications|metainfo|icons|orvello-stillwave|systemd)(/.*)?)?/?$|^\./(usr/(bin|share)/?)?$' <<<"$files" || true)
[ -z "$stray" ] || fail "unexpected files in the package: $stray"

# The packaged unit starts the packaged program.
unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/systemd/user/$app_id.service" 2>/dev/null || true)
grep -qx "ExecStart=/usr/bin/stillwave --headless" <<<"$unit" || fail "the packaged unit does not run /usr/bin/stillwave --headless"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libjpeg62-turbo libpng16-16 libtiff6 libopenjp2-7 'libwmf(lite)?-0\.2-7' \
               libv4l-0 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
               libqt6multimedia6 libqt6svg6 qt6-qpa-plugins; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends does not name $library"
done

[ "$failures" = 0 ]
