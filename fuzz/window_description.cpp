// The description of the windows (an override file may replace the built-in one): every window
// it names is read with its controls and their styles.
#include "ui/InterfaceConfigurator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(InterfaceConfigurator::kMaxDocumentBytes))
        return 0; // larger files are not read
    InterfaceConfigurator configurator;
    if (!configurator.initFromText(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    for (const std::string& name : configurator.windowNames())
        configurator.getWindowInfo(name);
    return 0;
}
