#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Reads a fuzzer's bytes as a few small choices followed by the payload. Missing bytes read as 0,
// so every input is a valid recipe.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint8_t byte() { return offset < size ? data[offset++] : 0; }
    QByteArray rest() const
    {
        return offset < size ? QByteArray(reinterpret_cast<const char*>(data + offset), int(size - offset))
                             : QByteArray();
    }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};
