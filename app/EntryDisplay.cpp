/*
 * Computes what the entry window shows for a search state, purely from its arguments;
 * noRoomExplanation supplies the extra line for NoServerFound. entryDisplay starts from the label
 * "Connexion" and the caller's current user-count label, then overrides fields for the chosen
 * state. Nothing here keeps window state, so the caller passes in what is shown now (shownState
 * and the label) and applies the returned fields.
 */
#include "app/EntryDisplay.h"

#include <QCoreApplication>

using Kov::Network::NoRoomReason;

// Unknown falls through to the empty return, which the NoServerFound case reads as "no extra
// line".
QString noRoomExplanation(NoRoomReason reason)
{
    switch (reason) {
    case NoRoomReason::Unknown:
        break;
    case NoRoomReason::ConfigurationUnreadable:
        return QCoreApplication::translate("UiCodeWindow", "The network file cannot be read.");
    case NoRoomReason::ConfigurationNotDeciphered:
        return QCoreApplication::translate("UiCodeWindow", "The network file cannot be deciphered.");
    case NoRoomReason::NothingSearched:
        return QCoreApplication::translate("UiCodeWindow", "No network configuration: nothing is searched.");
    case NoRoomReason::NoInterfaceUp:
        return QCoreApplication::translate("UiCodeWindow", "No network connection is up.");
    }
    return QString();
}

EntryDisplay entryDisplay(SearchState state, const QString& code,
                          const QList<Kov::Network::ServerItem>& servers, int updateResponse,
                          SearchState shownState, bool userCountVisible, const QString& userCountText,
                          NoRoomReason reason)
{
    EntryDisplay display;
    display.roomText = QCoreApplication::translate("UiCodeWindow", "Connexion");
    display.userCountVisible = userCountVisible;
    display.userCountText = userCountText;
    // A code holding "_" forces EnterCode, whatever state the finder reports.
    display.state = code.contains(QLatin1Char('_')) ? SearchState::EnterCode : state;

    switch (display.state) {
    case SearchState::EnterCode:
        display.userCountVisible = true;
        display.userCountText = QCoreApplication::translate("UiCodeWindow", "Enter Code");
        break;
    case SearchState::Searching:
        display.loaderVisible = true;
        // Only a count that belonged to a found room is cleared; any other label, such as "Enter
        // Code", stays visible during the search.
        if (shownState == SearchState::ServerFound) {
            display.userCountVisible = false;
            display.userCountText.clear();
        }
        break;
    case SearchState::ServerFound: {
        // An empty list under ServerFound falls back to the EnterCode text, with no connect
        // button.
        if (servers.isEmpty()) {
            display.userCountVisible = true;
            display.userCountText = QCoreApplication::translate("UiCodeWindow", "Enter Code");
            break;
        }
        const Kov::Network::ServerItem& server = servers.first();
        display.connectVisible = true;
        display.roomText = server.name;
        // A maximum of zero or less means no count to show. Otherwise a full room hides the
        // connect button: 5 users of a maximum of 5 gives "Meeting is full." above "5 / 5 users.",
        // while 3 of 5 gives "3 / 5 users.". A negative user count keeps "No user.".
        if (server.maxUsersCount <= 0) {
            display.userCountVisible = false;
        } else {
            if (server.usersCount >= server.maxUsersCount)
                display.connectVisible = false;
            QString users = QCoreApplication::translate("UiCodeWindow", "No user.");
            if (server.usersCount >= 0)
                users = QCoreApplication::translate("UiCodeWindow", "%X% / %Y% users.")
                            .replace(QLatin1String("%X%"), QString::number(server.usersCount))
                            .replace(QLatin1String("%Y%"), QString::number(server.maxUsersCount));
            display.userCountText = server.usersCount < server.maxUsersCount
                                        ? users
                                        : QCoreApplication::translate("UiCodeWindow", "Meeting is full.") +
                                              QLatin1Char('\n') + users;
            display.userCountVisible = true;
        }
        // Checked after the count, so for a room of another type its text replaces the count,
        // whatever the count was.
        if (server.type != kJoinableServerType) {
            display.connectVisible = false;
            display.userCountVisible = true;
            display.userCountText =
                QCoreApplication::translate("UiCodeWindow", "This room cannot be joined by this client.");
        }
        // The optional-update buttons can appear only with a found room; every other state leaves
        // them hidden.
        display.updateButtonsVisible = updateResponse == kOptionalUpdateResponse;
        break;
    }
    case SearchState::NoServerFound:
        display.userCountVisible = true;
        display.userCountText = QCoreApplication::translate("UiCodeWindow", "no server found");
        // Adds the reason on its own line only when it is known; with Unknown the label is just
        // "no server found".
        if (const QString explanation = noRoomExplanation(reason); !explanation.isEmpty())
            display.userCountText += QLatin1Char('\n') + explanation;
        break;
    }
    return display;
}
