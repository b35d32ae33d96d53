#pragma once

#include "network/NoRoomReason.h"
#include "network/ServerItem.h"

#include <QList>
#include <QString>

// Where the entry window's search stands.
enum class SearchState
{
    EnterCode = 0,     // the code is incomplete, or must be typed again
    Searching = 1,     // the code is complete and the finder looks for it
    ServerFound = 2,   // at least one server answered
    NoServerFound = 3, // the code is complete and no server answered
};

// What the entry window shows for a search state: the room label, the user-count label, the
// search animation, the connect button and the optional-update buttons.
struct EntryDisplay
{
    SearchState state = SearchState::EnterCode;
    QString roomText;
    bool userCountVisible = true;
    QString userCountText;
    bool loaderVisible = false;
    bool connectVisible = false;
    bool updateButtonsVisible = false;
};

// The kind of server that this client joins; rooms of other kinds are shown but not joined.
constexpr int kJoinableServerType = 2;

// The update check's answer that offers an optional update.
constexpr int kOptionalUpdateResponse = 2;

// The display for a state. An incomplete code (one holding "_") always shows EnterCode; the
// first server of the list is the one shown; one of another kind than kJoinableServerType shows
// that it cannot be joined, without the connect button. While searching, the user-count label keeps its
// current text and visibility, except a room's count: that goes with the room, so a search that
// follows a found room (shownState) hides it. NoServerFound adds the reason, when known, on a
// line of its own. Texts are translated in the context "UiCodeWindow".
EntryDisplay entryDisplay(SearchState state, const QString& code,
                          const QList<Kov::Network::ServerItem>& servers, int updateResponse,
                          SearchState shownState, bool userCountVisible, const QString& userCountText,
                          Kov::Network::NoRoomReason reason = Kov::Network::NoRoomReason::Unknown);

// The line that explains a reason; empty for Unknown.
QString noRoomExplanation(Kov::Network::NoRoomReason reason);
