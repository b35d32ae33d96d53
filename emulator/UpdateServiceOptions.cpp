/*
 * Pulls the client-update options out of an argument list and leaves every other argument for the
 * room's own parser. extract walks the arguments after the program name, stores each recognised
 * option's value in the result after readNumber checks its range, and copies everything else into
 * the remaining list in its original order. Parsing stops at the first malformed option, whose
 * message is kept in the result's error field. helpText describes the same options for the
 * program's combined help.
 */
#include "emulator/UpdateServiceOptions.h"

namespace {

// One numeric option: its command-line name and the inclusive range its value must fall in.
struct NumberOption
{
    const char* name;
    qint64 low;
    qint64 high;
};

// Reads value into *target when it is a whole number within the option's range.
QString readNumber(const NumberOption& option, const QString& value, qint64* target)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // ok covers text that is not a whole number, such as "1.5" or an empty value, and the bounds
    // cover range: for --update-verdict, "256" parses but is above 255, so it is refused.
    if (!ok || number < option.low || number > option.high)
        return QStringLiteral("%1: a whole number from %2 to %3, not %4")
            .arg(QLatin1String(option.name))
            .arg(option.low)
            .arg(option.high)
            .arg(value);
    *target = number;
    // An empty string means success; extract stores the result straight into options.error, so a
    // good value leaves the error empty and the loop goes on.
    return QString();
}

} // namespace

UpdateServiceOptions UpdateServiceOptions::extract(QStringList& arguments)
{
    const NumberOption verdict{"--update-verdict", 0, 255};
    // 16 << 20 is 16 MiB; every upper bound of a field stored as int fits in an int, so the later
    // static_cast<int> keeps the value exactly.
    const NumberOption chunk{"--update-chunk-bytes", 1, 16 << 20};
    const NumberOption delay{"--update-chunk-delay", 0, 600000};
    // The range matches the 0 to 4294967295 documented for announcedBytes, the largest unsigned
    // 32-bit value, so it needs qint64 rather than int.
    const NumberOption size{"--update-size", 0, 0xffffffffLL};
    const NumberOption cut{"--update-cut-after", 0, 0xffffffffLL};
    const NumberOption header{"--update-header-bytes", 0, 64 * 1024};

    UpdateServiceOptions options;
    QStringList rest;
    // arguments[0] is the program name; it stays first so the parsers after this one still see it
    // there.
    if (!arguments.isEmpty())
        rest.append(arguments.first());
    // After a malformed option the loop ends, so the arguments after it never reach rest; the
    // caller stops on the error anyway.
    for (int i = 1; i < arguments.size() && options.error.isEmpty(); ++i) {
        const QString& argument = arguments.at(i);
        // Only these seven options consume the following argument; the two flags and unrecognised
        // arguments take none.
        const bool takesValue =
            argument == QLatin1String("--update-image") || argument == QLatin1String(verdict.name) ||
            argument == QLatin1String(chunk.name) || argument == QLatin1String(delay.name) ||
            argument == QLatin1String(size.name) || argument == QLatin1String(cut.name) ||
            argument == QLatin1String(header.name);
        QString value;
        if (takesValue) {
            // An option given as the last argument has no value, e.g. [prog, --update-size]; this
            // fails instead of reading past the end.
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("%1 needs a value").arg(argument);
                break;
            }
            // ++i skips the value so it is not examined again as an argument; a value that looks
            // like an option, as in "--update-size --help", is still taken as the value and then
            // refused by readNumber.
            value = arguments.at(++i);
        }
        qint64 number = 0;
        if (argument == QLatin1String("--update-image")) {
            options.imagePath = value;
        } else if (argument == QLatin1String(verdict.name)) {
            options.error = readNumber(verdict, value, &number);
            options.verdict = static_cast<int>(number);
        } else if (argument == QLatin1String(chunk.name)) {
            options.error = readNumber(chunk, value, &number);
            options.chunkBytes = static_cast<int>(number);
        } else if (argument == QLatin1String(delay.name)) {
            options.error = readNumber(delay, value, &number);
            options.chunkDelayMs = static_cast<int>(number);
        } else if (argument == QLatin1String(size.name)) {
            options.error = readNumber(size, value, &number);
            options.announcedBytes = number;
        } else if (argument == QLatin1String(cut.name)) {
            options.error = readNumber(cut, value, &number);
            options.cutAfterBytes = number;
        } else if (argument == QLatin1String(header.name)) {
            options.error = readNumber(header, value, &number);
            options.headerBodyBytes = static_cast<int>(number);
        } else if (argument == QLatin1String("--update-keep-alive-first")) {
            options.keepAliveFirst = true;
        } else if (argument == QLatin1String("--update-oversize-chunk")) {
            options.oversizeChunk = true;
        } else {
            // Unrecognised arguments, including other parsers' options and their values, are
            // passed on untouched.
            rest.append(argument);
        }
    }
    // Overwriting arguments in place is what removes the update options before the next parser in
    // main reads the list.
    arguments = rest;
    return options;
}

QString UpdateServiceOptions::helpText()
{
    // The defaults stated here match the field initialisers in UpdateServiceOptions: verdict 0,
    // 65536-byte chunks, a 4-byte header.
    return QStringLiteral(
        "\nClient updates (\"CLIENT_UPDATE\" connections on the room's port):\n"
        "  --update-verdict N          byte answering a check: 0 up to date, 1 optional update,\n"
        "                              2 required update, 3 client too recent, 4 no update,\n"
        "                              other values unknown (default 0)\n"
        "  --update-image PATH         file sent for a download (default: an empty file)\n"
        "  --update-chunk-bytes N      file bytes per data frame (default 65536)\n"
        "  --update-chunk-delay MS     pause before each data frame after the first (slow link)\n"
        "  --update-keep-alive-first   an empty frame before the verdict and the download header\n"
        "  --update-size N             total size announced in the header (default: the file's)\n"
        "  --update-cut-after BYTES    close the connection once this many file bytes are sent\n"
        "  --update-oversize-chunk     announce 2^31-1 bytes in the first data frame\n"
        "  --update-header-bytes N     length of the header body (default 4; less carries no\n"
        "                              whole size, more is padded with zeros)\n");
}
