// plivora-network-file-tool: enciphers a plain "network.json" into the "network" form the client reads,
// or deciphers one back, for deployers.
//
//   plivora-network-file-tool encrypt <network.json> <network> [--key-file <file>]
//   plivora-network-file-tool decrypt <network> <network.json> [--key-file <file>]
//
// The key (exactly 32 characters) is read from the key file (a trailing line break is ignored)
// so that it never shows in the process list; without --key-file the key set at build time
// (PLIVORA_NETWORK_FILE_KEY) is used.
#include "network/KovAES.h"
#include "network/NetworkConfigFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kKeyBytes = 32;

int usage()
{
    std::fprintf(stderr,
                 "usage: plivora-network-file-tool encrypt|decrypt <input> <output> [--key-file <file>]\n");
    return 2;
}

bool readFile(const QString& path, QByteArray* content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    QByteArray key = Kov::Network::builtNetworkFileKey();
    const int keyFileIndex = arguments.indexOf(QStringLiteral("--key-file"));
    if (keyFileIndex >= 0) {
        if (keyFileIndex + 1 >= arguments.size())
            return usage();
        if (!readFile(arguments.at(keyFileIndex + 1), &key)) {
            std::fprintf(stderr, "plivora-network-file-tool: cannot read the key file\n");
            return 1;
        }
        while (key.endsWith('\n') || key.endsWith('\r'))
            key.chop(1);
        arguments.erase(arguments.begin() + keyFileIndex, arguments.begin() + keyFileIndex + 2);
    }
    if (arguments.size() != 3)
        return usage();
    if (key.size() != kKeyBytes) {
        std::fprintf(stderr, "plivora-network-file-tool: the key must hold exactly %d characters\n",
                     kKeyBytes);
        return 1;
    }
    const QString& command = arguments.at(0);
    QByteArray input;
    if (!readFile(arguments.at(1), &input)) {
        std::fprintf(stderr, "plivora-network-file-tool: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    QByteArray output;
    if (command == QLatin1String("encrypt")) {
        if (!QJsonDocument::fromJson(input).isObject()) {
            std::fprintf(stderr, "plivora-network-file-tool: %s does not hold a JSON object\n",
                         qPrintable(arguments.at(1)));
            return 1;
        }
        output = KovAES::encrypt(input, key);
    } else if (command == QLatin1String("decrypt")) {
        output = KovAES::decrypt(input, key);
        // A wrong key passes the padding check about once in 256 tries and yields junk.
        if (!output.isEmpty() && !QJsonDocument::fromJson(output).isObject()) {
            std::fprintf(stderr,
                         "plivora-network-file-tool: the deciphered text is not a JSON object (wrong key or "
                         "damaged file); nothing written\n");
            return 1;
        }
    } else {
        return usage();
    }
    if (output.isEmpty()) {
        std::fprintf(stderr, "plivora-network-file-tool: %s failed\n", qPrintable(command));
        return 1;
    }
    if (!writeFile(arguments.at(2), output)) {
        std::fprintf(stderr, "plivora-network-file-tool: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
