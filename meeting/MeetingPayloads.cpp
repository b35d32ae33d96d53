/*
 * Reads the bodies a room sends. maxBodyBytes gives the channel a size cap for each type.
 * messageType and transferId read fixed little-endian integers at offsets 0 and 4. The JSON
 * readers cut out the text after the type, parse it through JsonText::parse and keep only the keys
 * they know. streamParameters refuses the whole message when a present key has the wrong form,
 * while the other readers treat missing or mistyped keys as defaults.
 */
#include "meeting/MeetingPayloads.h"
#include "meeting/MeetingMessageType.h"
#include "platform/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QtEndian>

#include <cmath>

namespace MeetingPayloads {

namespace {
// Size of the type prefix, and also of the transfer id that follows it.
constexpr int kTypeBytes = 4;
// Whole numbers a JSON double holds exactly.
constexpr double kLargestExactWhole = 9007199254740992.0; // 2^53

// A non-negative whole number no larger than highest; none otherwise.
std::optional<quint64> wholeNumber(const QJsonValue& value, double highest)
{
    // Only JSON numbers pass: a string "80" or a bool is rejected, not converted.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The negated test also rejects NaN, since every comparison with NaN is false. floor rejects
    // fractions such as 80.5, and highest bounds the value so the cast to quint64 is exact.
    if (!(number >= 0) || number > highest || std::floor(number) != number)
        return std::nullopt;
    return static_cast<quint64>(number);
}

QJsonDocument parse(const QByteArray& text)
{
    return JsonText::parse(text);
}
} // namespace

int maxBodyBytes(qint32 type)
{
    // An unlisted number, e.g. 99, is a valid value for this fixed-type enum and falls to the
    // default, so it gets the small cap.
    switch (static_cast<MeetingMessageType>(type)) {
    case MeetingMessageType::CaptureData:
        return kMaxScreenshotBodyBytes;
    case MeetingMessageType::AcceptedFileExtensions:
        return kMaxExtensionListBodyBytes;
    default:
        return kMaxOtherBodyBytes;
    }
}

std::optional<qint32> messageType(const QByteArray& body)
{
    if (body.size() < kTypeBytes)
        return std::nullopt;
    // A body of exactly 4 bytes yields a type with an empty payload.
    return qFromLittleEndian<qint32>(body.constData());
}

std::optional<qint32> transferId(const QByteArray& body)
{
    if (body.size() < 2 * kTypeBytes)
        return std::nullopt;
    // Reads bytes 4 to 7 only and ignores anything after them: 07 00 00 00 2A 00 00 00 gives 42.
    return qFromLittleEndian<qint32>(body.constData() + kTypeBytes);
}

QByteArray jsonText(const QByteArray& body)
{
    const QByteArray rest = body.mid(kTypeBytes);
    // The text stops at the first zero byte, so trailing bytes never reach the parser; an empty
    // rest gives empty text.
    const int zero = rest.indexOf('\0');
    return zero < 0 ? rest : rest.left(zero);
}

std::optional<StreamParameters> streamParameters(const QByteArray& body)
{
    const QJsonDocument document = parse(jsonText(body));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    StreamParameters parameters;
    if (object.contains(QLatin1String("Port"))) {
        const auto port = wholeNumber(object.value(QLatin1String("Port")), kLargestExactWhole);
        if (!port)
            return std::nullopt;
        // Only the low 16 bits are kept: a Port of 65616 becomes 80, and 65536 becomes 0.
        parameters.port = static_cast<quint16>(*port & 0xFFFFu);
    }
    if (object.contains(QLatin1String("ID"))) {
        // The bound is the largest quint32, so the cast below cannot wrap.
        const auto id = wholeNumber(object.value(QLatin1String("ID")), 4294967295.0);
        if (!id)
            return std::nullopt;
        parameters.id = static_cast<quint32>(*id);
    }
    if (object.contains(QLatin1String("Ip"))) {
        const QJsonValue ip = object.value(QLatin1String("Ip"));
        if (!ip.isString())
            return std::nullopt;
        parameters.address = ip.toString();
    }
    return parameters;
}

std::optional<QJsonObject> serverSettingsObject(const QByteArray& body)
{
    const QJsonDocument document = parse(jsonText(body));
    if (document.isNull())
        return std::nullopt;
    // For an array document, object() is empty, which meetingSettings then reads as if every key
    // were missing.
    return document.object();
}

MeetingSettings meetingSettings(const QJsonObject& settings)
{
    MeetingSettings result;
    result.deviceName = QStringLiteral("Plivora Advanced");
    const bool hasVersion = settings.contains(QLatin1String("version"));
    // Only the string "1" matches: the number 1 differs in type and is unequal. A missing key
    // reads as undefined, so it is unequal too.
    const bool versionOne = settings.value(QLatin1String("version")) == QJsonValue(QStringLiteral("1"));
    if (!hasVersion || versionOne) {
        // A missing or non-string name becomes "", replacing the starting name, and left() caps a
        // long one.
        result.deviceName = settings.value(QLatin1String("device_name")).toString().left(kMaxDeviceNameChars);
        result.screenshotsAllowed = settings.value(QLatin1String("allowDistantScreenshot")).toBool();
    }
    if (versionOne)
        result.fullscreenOffered = settings.value(QLatin1String("allowStreamFullscreen")).toBool();
    return result;
}

QStringList acceptedExtensions(const QByteArray& body, int maxCount)
{
    // Unlike the other readers, this one makes no cut at a zero byte: the whole rest of the body
    // goes to the parser.
    const QJsonDocument document = parse(body.mid(kTypeBytes));
    QStringList extensions;
    if (!document.isArray())
        return extensions;
    const QJsonArray array = document.array();
    for (const QJsonValue& element : array) {
        // The count is checked first, so maxCount 0 or less gives an empty list; skipped elements
        // do not count towards maxCount.
        if (extensions.size() >= maxCount)
            break;
        if (element.isString() && element.toString().size() <= kMaxExtensionChars)
            extensions.append(element.toString());
    }
    return extensions;
}

std::optional<FullscreenState> fullscreenState(const QByteArray& body)
{
    const QJsonDocument document = parse(jsonText(body));
    if (document.isNull())
        return std::nullopt;
    const QJsonObject object = document.object();
    FullscreenState state;
    // A parsed array gives an empty object, so both flags read false instead of the message being
    // refused.
    state.allowedNow = object.value(QLatin1String("allowFullscreen")).toBool();
    state.shownFullscreen = object.value(QLatin1String("isInFullscreen")).toBool();
    return state;
}

} // namespace MeetingPayloads
