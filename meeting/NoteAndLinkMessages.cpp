/*
 * Turns a closed note or web link window into the control channel's body. It returns an empty
 * array when the note was not written or the URL is empty, so the caller only has to test isEmpty
 * before sending.
 */
#include "meeting/NoteAndLinkMessages.h"

#include "meeting/MeetingMessages.h"
#include "meeting/UiNoteWindowAdvanced.h"
#include "meeting/UiWebWindowAdvanced.h"

namespace NoteAndLinkMessages {

QByteArray noteWindowMessage(const Plivora::Advanced::UiNoteWindowAdvanced& window)
{
    if (!window.noteHasBeenWritten())
        return QByteArray();
    return MeetingMessages::noteMessage(window.getNote());
}

QByteArray webWindowMessage(const Plivora::Advanced::UiWebWindowAdvanced& window)
{
    const QString url = window.getUrl();
    if (url.isEmpty())
        return QByteArray();
    return MeetingMessages::webLinkMessage(url);
}

} // namespace NoteAndLinkMessages
