# The Debian package (cpack -G DEB, or scripts/package): what `cmake --install` puts under /usr.
# Its Depends are computed by dpkg-shlibdeps from the libraries the executable links; only what
# the program loads at run time without linking it is named here.
set(STILLWAVE_PACKAGE_MAINTAINER "Orvello Stillwave maintainers <stillwave@orvello.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvello-stillwave)
set(CPACK_PACKAGE_VENDOR Orvello)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${STILLWAVE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "webcam publisher: capture, effects, overlays, FTP and e-mail")
set(CPACK_PACKAGE_DESCRIPTION [=[
Orvello Stillwave turns a video capture device (any V4L2 camera, or its
built-in test pattern) into a published webcam. Frames pass through a chain
of image effects, optional chroma keying and overlays (texts, time and date,
clock, calendar, rectangles, pictures, watermarks); the composed picture is
uploaded to an FTP server at an interval, on request or on motion, sent by
e-mail, and built into web pages from HTML schemes.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plug-ins (xcb and the others) are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# libwmf reads no metafile without its standard fonts; "Arial" in overlays and schemes resolves to
# Liberation Sans; addresses and mail files open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-urw-base35, fonts-liberation, xdg-utils")
# Dial-up drives NetworkManager's nmcli.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager")
if(STILLWAVE_WEB_SITE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${STILLWAVE_WEB_SITE}")
endif()
include(CPack)
