# The stream side of the room emulator: screen streams decoded with libavcodec, optionally shown.
pkg_check_modules(PLIVORA_EMULATOR_FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale)
plivora_library(plivora_emulator_stream
  SOURCES
    StreamDecoder.h StreamDecoder.cpp
    StreamTimestampPattern.h StreamTimestampPattern.cpp
    StreamStatistics.h
    StreamReceiver.h StreamReceiver.cpp
    StreamDisplayWindow.h StreamDisplayWindow.cpp
    StreamOptions.h StreamOptions.cpp
    StreamService.h StreamService.cpp
    StreamInputEvents.h StreamInputEvents.cpp
    StreamInputScript.h StreamInputScript.cpp
    StreamInputPlayer.h StreamInputPlayer.cpp
    StreamWindowInput.h StreamWindowInput.cpp
  LIBS plivora_emulator Qt5::Gui Qt5::Network PkgConfig::PLIVORA_EMULATOR_FFMPEG)
