# The meeting side of the room emulator: "CLIENT" connections (the control channel).
plivora_library(plivora_emulator_client
  SOURCES
    ClientSessionOptions.h ClientSessionOptions.cpp
    ClientSession.h ClientSession.cpp
  LIBS plivora_emulator plivora_framing Qt5::Gui Qt5::Network)
