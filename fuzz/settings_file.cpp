// The user's settings file, read as the client reads it at start.
#include "app/SettingsFile.h"
#include "platform/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(SettingsFile::kMaxFileBytes))
        return 0; // larger files are not read
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    const UserSettings settings = SettingsFile::fromJson(JsonText::parse(content).object());
    SettingsFile::toJson(settings);
    return 0;
}
