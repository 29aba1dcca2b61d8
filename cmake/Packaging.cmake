# The Debian package, made by scripts/package (cpack in a Release build configured with
# CMAKE_INSTALL_PREFIX=/usr). Library dependencies come from dpkg-shlibdeps; the recommended
# packages are what runs beside the program: a Secret Service for the API keys, an audio server
# for the microphone, GStreamer's PulseAudio output for the start and stop sounds, and a CJK font
# for the Japanese, Korean and Chinese names in the language list (boxes without one).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SONORIX_EXECUTABLE})
set(CPACK_PACKAGE_VENDOR "${SONORIX_DEVELOPER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${SONORIX_COMMENT}")
# The long description, in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Press Control+Space in any program and speak: Sonorix records the
microphone while a small bar shows the level and the elapsed time. Press it
again and the speech is turned into text by a speech-to-text service (Groq,
OpenAI or an OpenAI-compatible server on your own machine) or on this computer
by whisper.cpp (x86-64 processors with AVX2), optionally polished by a chat
model, and pasted where you were typing. API keys are kept in the desktop's
Secret Service.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SONORIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SONORIX_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded on the first request rather than linked, so the library scan cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gnome-keyring | libkf5wallet-bin | keepassxc, pulseaudio | pipewire-pulse, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
