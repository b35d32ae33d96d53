#pragma once

#include <QByteArray>
#include <QList>

// The nal_unit_type of every NAL unit of an Annex B byte stream (start codes 00 00 01).
inline QList<int> nalUnitTypes(const QByteArray& stream)
{
    QList<int> types;
    for (int i = 0; i + 3 < stream.size(); ++i) {
        if (stream.at(i) == 0 && stream.at(i + 1) == 0 && stream.at(i + 2) == 1) {
            types.append(stream.at(i + 3) & 0x1F);
            i += 3;
        }
    }
    return types;
}

constexpr int NalSlice = 1;
constexpr int NalIdrSlice = 5;
constexpr int NalSequenceParameterSet = 7;
