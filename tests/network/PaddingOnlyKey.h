#pragma once

#include "network/KovAES.h"

#include <QByteArray>

// Deciphering with a wrong key passes the padding check about once in 256 tries and gives junk.
// Enciphers plain with one key after another (never readingKey) until deciphering the result
// with readingKey passes the padding; empty if none of 100000 keys does (chance about e^-390).
inline QByteArray encipherSoThatPaddingPassesWith(const QByteArray& plain, const QByteArray& readingKey)
{
    for (int i = 0; i < 100000; ++i) {
        const QByteArray otherKey =
            QByteArray("other-key-").append(QByteArray::number(i)).leftJustified(32, '-');
        const QByteArray content = KovAES::encrypt(plain, otherKey);
        if (otherKey != readingKey && !KovAES::decrypt(content, readingKey).isEmpty())
            return content;
    }
    return {};
}
