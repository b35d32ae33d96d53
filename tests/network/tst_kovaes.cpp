/*
 * Checks KovAES against AES-256-CBC ciphertexts made with a fixed key and vector. decrypt() reads
 * the 16-byte vector, then the ciphertext, and must strip padding whose bytes all equal its
 * length, from 1 to 16. Every malformed input or wrong-sized key must give an empty QByteArray.
 * encrypt() is checked by output size and by decrypting its result, and two encryptions of the
 * same text must differ.
 */
#include "network/KovAES.h"

#include <QtTest>

// Ciphertexts were produced independently (openssl enc -aes-256-cbc) with this key and vector.
static const QByteArray kKey =
    QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
// Prepended to each ciphertext below, because decrypt() takes the vector from the first 16 bytes.
static const QByteArray kVector = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");

class KovAESTest : public QObject
{
    Q_OBJECT

private slots:
    void decryptsKnownFiles_data();
    void decryptsKnownFiles();
    void refusesInvalidFiles_data();
    void refusesInvalidFiles();
    void encryptRoundTrips_data();
    void encryptRoundTrips();
    void encryptDrawsFreshVectors();
};

void KovAESTest::decryptsKnownFiles_data()
{
    QTest::addColumn<QByteArray>("ciphertext");
    QTest::addColumn<QByteArray>("plain");
    // The 19-byte plaintext fills one block plus 3 bytes, so 13 padding bytes complete the second
    // block.
    QTest::newRow("padding of 13 bytes")
        << QByteArray::fromHex("70e4ed18ca4bcdab53e56f9727d0f0bc8922f5fc6dd1a9dacf91307f437b33ab")
        << QByteArray("{\"udpUnicast\":true}");
    // A 16-byte plaintext needs a whole extra block of padding, which must be removed entirely.
    QTest::newRow("padding byte 16 removes a whole block")
        << QByteArray::fromHex("c8a60f1c95df2e4f7cc5a11ac4c040bf0752db37b840477b9e6b4de0e9fb9666")
        << QByteArray("0123456789abcdef");
}

void KovAESTest::decryptsKnownFiles()
{
    QFETCH(QByteArray, ciphertext);
    QFETCH(QByteArray, plain);
    QCOMPARE(KovAES::decrypt(kVector + ciphertext, kKey), plain);
}

void KovAESTest::refusesInvalidFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("key");
    const QByteArray valid =
        kVector + QByteArray::fromHex("70e4ed18ca4bcdab53e56f9727d0f0bc8922f5fc6dd1a9dacf91307f437b33ab");
    QTest::newRow("empty") << QByteArray() << kKey;
    QTest::newRow("vector only") << kVector << kKey;
    // 31 bytes cannot hold a vector and one block.
    QTest::newRow("shorter than 32 bytes") << valid.left(31) << kKey;
    // 40 bytes is a vector plus 24 bytes, which is not whole blocks.
    QTest::newRow("truncated inside a block") << valid.left(40) << kKey;
    QTest::newRow("ciphertext not a multiple of 16") << valid + QByteArray(1, 'x') << kKey;
    // Changing the final byte garbles the last decrypted block, so its padding is refused.
    QTest::newRow("corrupted last block")
        << kVector + QByteArray::fromHex("70e4ed18ca4bcdab53e56f9727d0f0bc8922f5fc6dd1a9dacf91307f437b33aa")
        << kKey;
    // Each of these single blocks decrypts to padding that is malformed in the way its row names.
    QTest::newRow("padding bytes not all equal")
        << kVector + QByteArray::fromHex("e363fec4e74650ad3a6f0d5ed32f62e6") << kKey;
    QTest::newRow("padding byte 0") << kVector + QByteArray::fromHex("47eafd6a9505644a412eed52acd5476f")
                                    << kKey;
    QTest::newRow("padding byte 17") << kVector + QByteArray::fromHex("10297a98f3b9c055eff5ad8c3932cef4")
                                     << kKey;
    // The key must be exactly 32 bytes; empty or 31 bytes is refused.
    QTest::newRow("no key") << valid << QByteArray();
    QTest::newRow("key of 31 bytes") << valid << kKey.left(31);
}

void KovAESTest::refusesInvalidFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, key);
    // Every refusal returns an empty array, never a partial result.
    QCOMPARE(KovAES::decrypt(data, key), QByteArray());
}

void KovAESTest::encryptRoundTrips_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("encipheredBytes");
    // Output is the 16-byte vector plus the padded ciphertext: 1 or 15 bytes pad to one block (32
    // in total), and 16 bytes need a second block (48).
    QTest::newRow("one byte") << QByteArray("{") << 32;
    QTest::newRow("15 bytes") << QByteArray(15, 'a') << 32;
    QTest::newRow("16 bytes add a padding block") << QByteArray(16, 'b') << 48;
    // 47 bytes pad to 48, plus the vector gives 64.
    QTest::newRow("network file") << QByteArray("{\"servers\": [\"127.0.0.2\"], \"udpUnicast\": true}\n")
                                  << 64;
}

void KovAESTest::encryptRoundTrips()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, encipheredBytes);
    // Only the plaintext and key are passed, so the vector is chosen inside encrypt() and travels
    // at the front of its output.
    const QByteArray enciphered = KovAES::encrypt(plain, kKey);
    QCOMPARE(enciphered.size(), encipheredBytes);
    QCOMPARE(KovAES::decrypt(enciphered, kKey), plain);
}

void KovAESTest::encryptDrawsFreshVectors()
{
    const QByteArray first = KovAES::encrypt("{}", kKey);
    const QByteArray second = KovAES::encrypt("{}", kKey);
    // With the same plaintext and key, differing first 16 bytes show a new vector each call, and
    // differing ciphertext shows the vector is actually used.
    QVERIFY(first.left(16) != second.left(16));
    QVERIFY(first.mid(16) != second.mid(16));
}

QTEST_GUILESS_MAIN(KovAESTest)
#include "tst_kovaes.moc"
