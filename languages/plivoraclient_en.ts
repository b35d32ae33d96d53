<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>Plivora::Advanced::UiMainWindowAdvanced</name>
    <message>
        <source>StartStreamText</source>
        <translation>Share my screen</translation>
    </message>
    <message>
        <source>StopStreamText</source>
        <translation>Stop sharing</translation>
    </message>
    <message>
        <source>PauseStreamText</source>
        <translation>Pause or resume sharing</translation>
    </message>
    <message>
        <source>FullScreenMaximizeStreamText</source>
        <translation>Show full screen in the room</translation>
    </message>
    <message>
        <source>FullScreenMinimizeStreamText</source>
        <translation>Leave full screen</translation>
    </message>
    <message>
        <source>SendFileText</source>
        <translation>Send files</translation>
    </message>
    <message>
        <source>SendCaptureText</source>
        <translation>Send a screenshot of my screen</translation>
    </message>
    <message>
        <source>SendWebText</source>
        <translation>Send a web link</translation>
    </message>
    <message>
        <source>SendNoteText</source>
        <translation>Send a note</translation>
    </message>
    <message>
        <source>OpenConfigurationText</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>DisconnectText</source>
        <translation>Leave the meeting</translation>
    </message>
    <message>
        <source>GetCaptureText</source>
        <translation>Save a screenshot of the room display</translation>
    </message>
    <message>
        <source>capture.filename.suffix</source>
        <translation>room screenshot</translation>
    </message>
    <message>
        <source>capture.save.title</source>
        <translation>Save the room screenshot</translation>
    </message>
    <message>
        <source>capture.save.filter</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>capture.unavailable.title</source>
        <translation>Screenshot unavailable</translation>
    </message>
    <message>
        <source>capture.unavailable.text</source>
        <translation>Screenshots are not available on this desktop yet: it shows its screen only through its screen-sharing service. Share the screen instead, or send a picture as a file.</translation>
    </message>
    <message>
        <source>capture.error.refused.title</source>
        <translation>Screenshot refused</translation>
    </message>
    <message>
        <source>capture.error.refused.text</source>
        <translation>The room does not allow screenshots right now.</translation>
    </message>
    <message>
        <source>capture.error.generic.title</source>
        <translation>Screenshot failed</translation>
    </message>
    <message>
        <source>capture.error.generic.text</source>
        <translation>The room could not take the screenshot. Please try again.</translation>
    </message>
    <message>
        <source>localCaptureToPlivora.filename.suffix</source>
        <translation>screenshot</translation>
    </message>
    <message>
        <source>sendFile.dialog.title</source>
        <translation>Send files to the room</translation>
    </message>
    <message>
        <source>sendFile.dialog.filter</source>
        <translation>Accepted files</translation>
    </message>
    <message>
        <source>sendFile.error.failed.title</source>
        <translation>File not sent</translation>
    </message>
    <message>
        <source>sendFile.error.failed.text</source>
        <translation>%1 did not reach the room.</translation>
    </message>
    <message>
        <source>sendFile.error.tooLarge.title</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>sendFile.error.tooLarge.text</source>
        <translation>%1 is 2 GB or larger: the room cannot take it.</translation>
    </message>
    <message>
        <source>sendFile.error.unreadable.title</source>
        <translation>File not sent</translation>
    </message>
    <message>
        <source>sendFile.error.unreadable.text</source>
        <translation>%1 cannot be read as a file: it was not sent.</translation>
    </message>
    <message>
        <source>capture.error.write.title</source>
        <translation>Screenshot not saved</translation>
    </message>
    <message>
        <source>capture.error.write.text</source>
        <translation>The room screenshot could not be written to %1.</translation>
    </message>
</context>
<context>
    <name>Plivora::Advanced::UiWebWindowAdvanced</name>
    <message>
        <source>Invalid URL</source>
        <translation>Invalid link</translation>
    </message>
</context>
<context>
    <name>Plivora::UiConfigurationWindow</name>
    <message>
        <source>TitleText</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>SelectScreenDesktopNote</source>
        <translation>The desktop asks which screen to share.</translation>
    </message>
    <message>
        <source>SelectScreenText</source>
        <translation>Screen to share</translation>
    </message>
    <message>
        <source>UserNameText</source>
        <translation>Name shown in the room</translation>
    </message>
    <message>
        <source>CaptureDestinationText</source>
        <translation>Screenshot folder</translation>
    </message>
    <message>
        <source>WidgetOnTopText</source>
        <translation>Always keep Plivora Client on top</translation>
    </message>
    <message>
        <source>RemoteControlText</source>
        <translation>Allow the room to control this computer</translation>
    </message>
    <message>
        <source>SelectLanguageText</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>LanguageChangeWarningText</source>
        <translation>Restart required</translation>
    </message>
    <message>
        <source>Import the network configuration file</source>
        <translation>Import network configuration</translation>
    </message>
    <message>
        <source>File successfully deployed</source>
        <translation>Imported successfully</translation>
    </message>
    <message>
        <source>File failed to deploy</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>File failed to deploy : administrator right required. Restart Plivora Client in administrator mode ?</source>
        <translation>Import failed: administrator rights are required. Restart Plivora Client as administrator?</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>Screen</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Francais</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Choose the screenshot folder</translation>
    </message>
    <message>
        <source>Choose network file</source>
        <translation>Choose the network configuration file</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Not supported</source>
        <translation>Not supported</translation>
    </message>
    <message>
        <source>Elevation is not supported on this platform.</source>
        <translation>Running as administrator is not supported on this system.</translation>
    </message>
    <message>
        <source>Set by your administrator</source>
        <translation>Set by your administrator</translation>
    </message>
</context>
<context>
    <name>PortalSharingNotice</name>
    <message>
        <source>sharing.portal.refused</source>
        <translation>Screen sharing was cancelled: nothing is shown to the room.</translation>
    </message>
    <message>
        <source>sharing.portal.failed</source>
        <translation>The desktop could not share the screen.</translation>
    </message>
    <message>
        <source>sharing.portal.missing</source>
        <translation>Screen sharing needs the desktop&apos;s screen-sharing service (xdg-desktop-portal and PipeWire).</translation>
    </message>
    <message>
        <source>sharing.portal.timeout</source>
        <translation>The desktop did not answer the screen-sharing request in time.</translation>
    </message>
    <message>
        <source>sharing.portal.title</source>
        <translation>Screen sharing</translation>
    </message>
    <message>
        <source>sharing.portal.noremotecontrol</source>
        <translation>Remote control is not available on this desktop: the room sees the screen but cannot drive it.</translation>
    </message>
</context>
<context>
    <name>ScreenSharingNotice</name>
    <message>
        <source>sharing.unavailable.title</source>
        <translation>Screen sharing unavailable</translation>
    </message>
    <message>
        <source>sharing.unavailable.text</source>
        <translation>Screen sharing and remote control need the desktop&apos;s screen-sharing service (xdg-desktop-portal and PipeWire), which this session does not offer, so the room cannot show or control this screen. You can still join rooms and send files, links and notes. To share your screen, install xdg-desktop-portal, your desktop&apos;s portal (for example xdg-desktop-portal-gnome or xdg-desktop-portal-kde) and PipeWire, then log in again.</translation>
    </message>
</context>
<context>
    <name>UiCodeWindow</name>
    <message>
        <source>Connexion</source>
        <translation>Join a room</translation>
    </message>
    <message>
        <source>Enter Code</source>
        <translation>Enter the code shown in the room</translation>
    </message>
    <message>
        <source>No user.</source>
        <translation>No one in the room yet.</translation>
    </message>
    <message>
        <source>%X% / %Y% users.</source>
        <translation>%X% / %Y% participants</translation>
    </message>
    <message>
        <source>Meeting is full.</source>
        <translation>The meeting is full.</translation>
    </message>
    <message>
        <source>no server found</source>
        <translation>No room found for this code</translation>
    </message>
    <message>
        <source>This room cannot be joined by this client.</source>
        <translation>This room cannot be joined by this client</translation>
    </message>
    <message>
        <source>The network file cannot be read.</source>
        <translation>The network configuration file cannot be read.</translation>
    </message>
    <message>
        <source>The network file cannot be deciphered.</source>
        <translation>The network file cannot be deciphered (wrong key).</translation>
    </message>
    <message>
        <source>No network configuration: nothing is searched.</source>
        <translation>No network configuration: nothing is searched.</translation>
    </message>
    <message>
        <source>No network connection is up.</source>
        <translation>No network connection is up.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>This client is newer than the room&apos;s.</source>
        <translation>This client is newer than the room&apos;s.</translation>
    </message>
    <message>
        <source>The room offers no update for this client.</source>
        <translation>The room offers no update for this client.</translation>
    </message>
</context>
<context>
    <name>UiFreeWindow</name>
    <message>
        <source>Update available</source>
        <translation>Update available</translation>
    </message>
    <message>
        <source>Apply Update</source>
        <translation>A new version is available. Update now?</translation>
    </message>
    <message>
        <source>Update Needed</source>
        <translation>This room requires a newer version. Update now?</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Downloading Update</source>
        <translation>Downloading the update…</translation>
    </message>
    <message>
        <source>Update error - Client to recent</source>
        <translation>This client is newer than the room&apos;s version.</translation>
    </message>
    <message>
        <source>Update error - No Update</source>
        <translation>No update is available for this client.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Plivora</source>
        <translation>Plivora</translation>
    </message>
    <message>
        <source>Page internet</source>
        <translation>Web link</translation>
    </message>
    <message>
        <source>URL invalide</source>
        <translation>Invalid link</translation>
    </message>
    <message>
        <source>Réglages</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Importer le fichier de configuration</source>
        <translation>Import network configuration</translation>
    </message>
    <message>
        <source>Importé avec succès</source>
        <translation>Imported successfully</translation>
    </message>
    <message>
        <source>L&apos;importation a échoué</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>L&apos;importation a échoué : droits administrateur requis. Relancer Plivora Client en mode administrateur ?</source>
        <translation>Import failed: administrator rights are required. Restart Plivora Client as administrator?</translation>
    </message>
    <message>
        <source>Ecran à partager</source>
        <translation>Screen to share</translation>
    </message>
    <message>
        <source>Nom affiché sur l&apos;écran collaboratif</source>
        <translation>Name shown in the room</translation>
    </message>
    <message>
        <source>Destination des captures d&apos;écran</source>
        <translation>Screenshot folder</translation>
    </message>
    <message>
        <source>Toujours laisser le client Plivora au premier plan</source>
        <translation>Always keep Plivora Client on top</translation>
    </message>
    <message>
        <source>Autoriser la prise de contrôle de votre écran à distance</source>
        <translation>Allow the room to control this computer</translation>
    </message>
    <message>
        <source>Langue de l&apos;interface</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>Redémarrage de l&apos;application nécessaire</source>
        <translation>Restart required</translation>
    </message>
</context>
</TS>
