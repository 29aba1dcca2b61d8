# What Sonorix says about itself, in one place: compiled into the program (core/identity.h), and
# written into the desktop entry, the AppStream metainfo and the Debian package. The version is
# the project's.
set(SONORIX_PRODUCT_NAME "Sonorix")
set(SONORIX_APP_ID "com.sonorix.app")
set(SONORIX_EXECUTABLE "sonorix")
set(SONORIX_GENERIC_NAME "Dictation")
set(SONORIX_COMMENT "Dictate into any program with a push-to-talk key")
set(SONORIX_KEYWORDS "dictation;speech;voice;speech-to-text;transcription;push-to-talk;microphone;")
set(SONORIX_DEVELOPER "The Sonorix developers")
set(SONORIX_RELEASE_DATE "2026-12-15")

configure_file(${PROJECT_SOURCE_DIR}/src/core/identity.h.in
  ${PROJECT_BINARY_DIR}/generated/core/identity.h @ONLY)

# Where the project lives; the metainfo's links and screenshot addresses hang off it.
set(SONORIX_HOMEPAGE_URL "https://github.com/sonorix/sonorix" CACHE STRING
  "The project's home page, written into the metainfo and the package")
set(SONORIX_SCREENSHOT_URL "${SONORIX_HOMEPAGE_URL}/raw/main/docs/screenshots")
# No licence has been chosen yet: the metainfo and the package say so instead of naming one.
set(SONORIX_PROJECT_LICENSE "LicenseRef-proprietary")
set(SONORIX_MAINTAINER "The Sonorix developers <sonorix@users.noreply.github.com>")
