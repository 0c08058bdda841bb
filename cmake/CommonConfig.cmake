# One interface target carries the language level, warnings, Qt strictness and sanitizers;
# every target of the project links it.
add_library(stillwave_common INTERFACE)
target_compile_features(stillwave_common INTERFACE cxx_std_20)
target_compile_options(stillwave_common INTERFACE -Wall -Wextra)
target_compile_definitions(stillwave_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS)

if(STILLWAVE_ASAN AND STILLWAVE_TSAN)
  message(FATAL_ERROR "STILLWAVE_ASAN and STILLWAVE_TSAN cannot be combined")
endif()
if(STILLWAVE_ASAN)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(stillwave_common INTERFACE ${_san})
  target_link_options(stillwave_common INTERFACE ${_san})
endif()
if(STILLWAVE_TSAN)
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(stillwave_common INTERFACE ${_san})
  target_link_options(stillwave_common INTERFACE ${_san})
endif()
if(STILLWAVE_FUZZ)
  # Coverage guidance for the fuzzers reaches into the library code, not only the harness.
  target_compile_options(stillwave_common INTERFACE -fsanitize=fuzzer-no-link)
endif()
