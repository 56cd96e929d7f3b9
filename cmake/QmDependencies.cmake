# The seven third-party libraries come from the system; nothing is vendored.
find_package(PkgConfig REQUIRED)
set(QM_MISSING "")

find_package(mimalloc CONFIG QUIET)
if(NOT TARGET mimalloc)
  list(APPEND QM_MISSING "mimalloc (Debian package libmimalloc-dev)")
endif()

find_package(ZLIB QUIET)
if(NOT ZLIB_FOUND)
  list(APPEND QM_MISSING "zlib (Debian package zlib1g-dev)")
endif()

pkg_check_modules(QM_LZ4 QUIET IMPORTED_TARGET liblz4)
if(NOT QM_LZ4_FOUND)
  list(APPEND QM_MISSING "LZ4 (Debian package liblz4-dev)")
endif()

pkg_check_modules(QM_VPX QUIET IMPORTED_TARGET vpx)
if(NOT QM_VPX_FOUND)
  list(APPEND QM_MISSING "libvpx (Debian package libvpx-dev)")
endif()

pkg_check_modules(QM_OPUS QUIET IMPORTED_TARGET opus)
if(NOT QM_OPUS_FOUND)
  list(APPEND QM_MISSING "Opus (Debian package libopus-dev)")
endif()

# libwebm and mbedTLS ship no pkg-config or CMake files on Debian.
find_path(QM_WEBM_INCLUDE webm/webm_parser.h)
find_library(QM_WEBM_LIB webm)
if(NOT QM_WEBM_INCLUDE OR NOT QM_WEBM_LIB)
  list(APPEND QM_MISSING "libwebm (Debian package libwebm-dev)")
else()
  add_library(qm::webm UNKNOWN IMPORTED)
  set_target_properties(qm::webm PROPERTIES IMPORTED_LOCATION ${QM_WEBM_LIB}
                        INTERFACE_INCLUDE_DIRECTORIES ${QM_WEBM_INCLUDE})
endif()

find_path(QM_MBEDTLS_INCLUDE mbedtls/ssl.h)
find_library(QM_MBEDTLS_LIB mbedtls)
find_library(QM_MBEDX509_LIB mbedx509)
find_library(QM_MBEDCRYPTO_LIB mbedcrypto)
if(NOT QM_MBEDTLS_INCLUDE OR NOT QM_MBEDTLS_LIB OR NOT QM_MBEDX509_LIB OR NOT QM_MBEDCRYPTO_LIB)
  list(APPEND QM_MISSING "mbedTLS (Debian package libmbedtls-dev)")
else()
  add_library(qm::mbedtls INTERFACE IMPORTED)
  set_target_properties(qm::mbedtls PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${QM_MBEDTLS_INCLUDE}
    INTERFACE_LINK_LIBRARIES "${QM_MBEDTLS_LIB};${QM_MBEDX509_LIB};${QM_MBEDCRYPTO_LIB}")
endif()

if(QM_MISSING)
  list(JOIN QM_MISSING "\n  " QM_MISSING_TEXT)
  message(FATAL_ERROR "Missing required libraries:\n  ${QM_MISSING_TEXT}\n"
                      "Run scripts/test or scripts/run, which install them.")
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
if(QM_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
