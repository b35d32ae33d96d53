#pragma once

#include <QByteArray>

namespace Plivora::Advanced {
class UiNoteWindowAdvanced;
class UiWebWindowAdvanced;
} // namespace Plivora::Advanced

// What the toolbar sends when the note or the web link window has closed: the body for the
// control channel, or an empty array when there is nothing to send (the window was closed without
// validating, or nothing was written).
namespace NoteAndLinkMessages {

QByteArray noteWindowMessage(const Plivora::Advanced::UiNoteWindowAdvanced& window); // NoteMessage
QByteArray webWindowMessage(const Plivora::Advanced::UiWebWindowAdvanced& window);   // WebLinkMessage

} // namespace NoteAndLinkMessages
