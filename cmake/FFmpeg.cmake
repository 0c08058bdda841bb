# FFmpeg's libraries as Debian ships them, found once for every target that decodes or encodes
# video (network cameras, timelapse). Imported targets: PkgConfig::AVFORMAT, PkgConfig::AVCODEC,
# PkgConfig::SWSCALE, PkgConfig::AVUTIL.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(AVFORMAT REQUIRED IMPORTED_TARGET GLOBAL libavformat)
pkg_check_modules(AVCODEC REQUIRED IMPORTED_TARGET GLOBAL libavcodec)
pkg_check_modules(SWSCALE REQUIRED IMPORTED_TARGET GLOBAL libswscale)
pkg_check_modules(AVUTIL REQUIRED IMPORTED_TARGET GLOBAL libavutil)
