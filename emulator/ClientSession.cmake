# The meeting side of the room emulator: "CLIENT" connections (the control channel) and the
# "FILE_TRANSFER" connections of the files it accepts.
plivora_library(plivora_emulator_client
  SOURCES
    ClientSessionOptions.h ClientSessionOptions.cpp
    ClientSession.h ClientSession.cpp
    FileTransferOptions.h FileTransferOptions.cpp
    FileTransferService.h FileTransferService.cpp
  LIBS plivora_emulator plivora_framing Qt5::Gui Qt5::Network)
