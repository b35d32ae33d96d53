/*
 * Wraps Crypto++ AES-CBC. encrypt draws a random 16-byte vector, writes it first and lets the
 * library add PKCS#7 padding. decrypt takes the vector from the first block, deciphers the rest
 * with no library padding and strips the padding itself. Library exceptions are caught, reported
 * and turned into an empty array.
 */
#include "network/KovAES.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>

#include <iostream>

namespace {

constexpr int kBlockBytes = 16;

const CryptoPP::byte* bytesOf(const QByteArray& array)
{
    return reinterpret_cast<const CryptoPP::byte*>(array.constData());
}

void reportCipherError(const CryptoPP::Exception& error)
{
    std::cerr << "Exception caught:" << std::endl << error.what() << std::endl;
}

// Length of the PKCS#7 padding at the end of deciphered text, or 0 when it is malformed.
int paddingLength(const std::string& deciphered)
{
    // For example, text ending in three bytes of value 3 gives 3. A last byte of 0 or 17, or a
    // mismatch among the last n bytes, gives 0.
    if (deciphered.empty())
        return 0;
    const int padding = static_cast<unsigned char>(deciphered.back());
    // Checking padding against the size keeps the loop below inside the string.
    if (padding < 1 || padding > kBlockBytes || padding > static_cast<int>(deciphered.size()))
        return 0;
    for (int i = 1; i <= padding; ++i) {
        if (static_cast<unsigned char>(deciphered[deciphered.size() - i]) != padding)
            return 0;
    }
    return padding;
}

} // namespace

QByteArray KovAES::decrypt(const QByteArray& data, const QByteArray& key)
{
    // For example, 48 bytes (vector plus two blocks) pass. 40 bytes fail as a partial block, and
    // 16 bytes fail because a padded text has at least one block.
    if (data.size() < 2 * kBlockBytes || (data.size() - kBlockBytes) % kBlockBytes != 0)
        return {};
    std::string deciphered;
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher;
        // The key length picks AES-128, -192 or -256. A length the library refuses throws, and the
        // catch below turns that into an empty result.
        cipher.SetKeyWithIV(bytesOf(key), static_cast<size_t>(key.size()), bytesOf(data), kBlockBytes);
        // Padding is checked below so that a bad file is refused without an exception.
        CryptoPP::StringSource source(
            bytesOf(data) + kBlockBytes, static_cast<size_t>(data.size() - kBlockBytes), true,
            new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(deciphered),
                                                     CryptoPP::BlockPaddingSchemeDef::NO_PADDING));
    } catch (const CryptoPP::Exception& error) {
        reportCipherError(error);
        return {};
    }
    const int padding = paddingLength(deciphered);
    if (padding == 0)
        return {};
    // Only the padding bytes are cut off the deciphered text.
    return QByteArray(deciphered.data(), static_cast<int>(deciphered.size()) - padding);
}

QByteArray KovAES::encrypt(const QByteArray& plain, const QByteArray& key)
{
    std::string enciphered;
    try {
        // The pool seeds itself from the operating system, so each call gets a fresh vector.
        CryptoPP::AutoSeededRandomPool random;
        CryptoPP::byte vector[kBlockBytes];
        random.GenerateBlock(vector, sizeof vector);
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher;
        cipher.SetKeyWithIV(bytesOf(key), static_cast<size_t>(key.size()), vector, sizeof vector);
        // The vector is put first; the StringSink appends the ciphertext after it, giving the
        // layout decrypt expects.
        enciphered.assign(reinterpret_cast<const char*>(vector), sizeof vector);
        CryptoPP::StringSource source(
            bytesOf(plain), static_cast<size_t>(plain.size()), true,
            new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(enciphered),
                                                     CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    } catch (const CryptoPP::Exception& error) {
        reportCipherError(error);
        return {};
    }
    return QByteArray(enciphered.data(), static_cast<int>(enciphered.size()));
}
