/*
 * Pulls the file-transfer switches out of the argument list in the same way as the client options.
 * Unknown arguments are kept in order in a new list that replaces the caller's, and the program
 * name stays first. The first malformed value sets error and stops the scan. helpText returns the
 * matching fixed help paragraph.
 */
#include "emulator/FileTransferOptions.h"

FileTransferOptions FileTransferOptions::extract(QStringList& arguments)
{
    FileTransferOptions options;
    QStringList rest;
    if (!arguments.isEmpty())
        rest.append(arguments.first());
    for (int i = 1; i < arguments.size() && options.error.isEmpty(); ++i) {
        const QString& argument = arguments.at(i);
        const bool takesValue =
            argument == QLatin1String("--files-folder") || argument == QLatin1String("--files-cut-after");
        QString value;
        if (takesValue) {
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("%1 needs a value").arg(argument);
                break;
            }
            value = arguments.at(++i);
        }
        if (argument == QLatin1String("--files-folder")) {
            options.folder = value;
        } else if (argument == QLatin1String("--files-cut-after")) {
            bool ok = false;
            options.cutAfterBytes = value.toLongLong(&ok);
            // Parsing to 64 bits lets a value such as 3000000000 be read and then rejected by the
            // upper bound; 0 is accepted.
            if (!ok || options.cutAfterBytes < 0 || options.cutAfterBytes > 0x7fffffffLL)
                options.error =
                    QStringLiteral("--files-cut-after: a whole number from 0 to 2147483647, not %1")
                        .arg(value);
        } else if (argument == QLatin1String("--files-no-final-ack")) {
            options.noFinalAck = true;
        } else {
            // Unrecognised arguments stay for the other option readers and the room's own parser.
            rest.append(argument);
        }
    }
    arguments = rest;
    return options;
}

QString FileTransferOptions::helpText()
{
    return QStringLiteral(
        "\nFiles (\"FILE_TRANSFER\" connections on the room's port; extensions: --client-extensions):\n"
        "  --files-folder DIR          where received files go (default: a new temporary folder,\n"
        "                              made and printed at the first file)\n"
        "  --files-cut-after BYTES     close each transfer once this many file bytes have arrived\n"
        "  --files-no-final-ack        take whole files and never acknowledge them\n");
}
