#pragma once

#include <QByteArray>

// AES in CBC mode for the enciphered network configuration file "network":
//   bytes 0..15  initialisation vector, random per file
//   bytes 16..   AES ciphertext of the plain JSON, PKCS#7 padded (1 to 16 bytes of value n)
// The key length chooses the AES variant (32 bytes: AES-256, what network files use).
// Stateless and thread-safe. Failures return an empty array; a cipher-library error is also
// written to standard error as "Exception caught:" and the library's text.
class KovAES
{
public:
    // Deciphers the enciphered form. A buffer shorter than 32 bytes, a ciphertext whose length
    // is not a multiple of 16, or padding that is not 1 to 16 bytes all equal to their count
    // is refused.
    static QByteArray decrypt(const QByteArray& data, const QByteArray& key);

    // Enciphers with a fresh random vector: 16 + 16 * (plain.size() / 16 + 1) bytes.
    static QByteArray encrypt(const QByteArray& plain, const QByteArray& key);
};
