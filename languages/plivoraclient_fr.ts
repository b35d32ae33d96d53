<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Plivora::Advanced::UiMainWindowAdvanced</name>
    <message>
        <source>StartStreamText</source>
        <translation>Partager mon écran</translation>
    </message>
    <message>
        <source>StopStreamText</source>
        <translation>Arrêter le partage</translation>
    </message>
    <message>
        <source>PauseStreamText</source>
        <translation>Mettre en pause ou reprendre le partage</translation>
    </message>
    <message>
        <source>FullScreenMaximizeStreamText</source>
        <translation>Afficher en plein écran dans la salle</translation>
    </message>
    <message>
        <source>FullScreenMinimizeStreamText</source>
        <translation>Quitter le plein écran</translation>
    </message>
    <message>
        <source>SendFileText</source>
        <translation>Envoyer des fichiers</translation>
    </message>
    <message>
        <source>SendCaptureText</source>
        <translation>Envoyer une capture de mon écran</translation>
    </message>
    <message>
        <source>SendWebText</source>
        <translation>Envoyer un lien web</translation>
    </message>
    <message>
        <source>SendNoteText</source>
        <translation>Envoyer une note</translation>
    </message>
    <message>
        <source>OpenConfigurationText</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>DisconnectText</source>
        <translation>Quitter la réunion</translation>
    </message>
    <message>
        <source>GetCaptureText</source>
        <translation>Enregistrer une capture de l&apos;écran de la salle</translation>
    </message>
    <message>
        <source>capture.filename.suffix</source>
        <translation>capture de la salle</translation>
    </message>
    <message>
        <source>capture.save.title</source>
        <translation>Enregistrer la capture de la salle</translation>
    </message>
    <message>
        <source>capture.save.filter</source>
        <translation>Images PNG (*.png)</translation>
    </message>
    <message>
        <source>capture.unavailable.title</source>
        <translation>Capture d&apos;écran indisponible</translation>
    </message>
    <message>
        <source>capture.unavailable.text</source>
        <translation>Les captures d&apos;écran ne sont pas encore disponibles sur ce bureau : il ne montre son écran qu&apos;à travers son service de partage d&apos;écran. Partagez plutôt l&apos;écran, ou envoyez une image comme fichier.</translation>
    </message>
    <message>
        <source>capture.error.refused.title</source>
        <translation>Capture refusée</translation>
    </message>
    <message>
        <source>capture.error.refused.text</source>
        <translation>La salle n&apos;autorise pas les captures d&apos;écran pour le moment.</translation>
    </message>
    <message>
        <source>capture.error.generic.title</source>
        <translation>Échec de la capture</translation>
    </message>
    <message>
        <source>capture.error.generic.text</source>
        <translation>La salle n&apos;a pas pu réaliser la capture. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>localCaptureToPlivora.filename.suffix</source>
        <translation>capture d&apos;écran</translation>
    </message>
    <message>
        <source>sendFile.dialog.title</source>
        <translation>Envoyer des fichiers à la salle</translation>
    </message>
    <message>
        <source>sendFile.dialog.filter</source>
        <translation>Fichiers acceptés</translation>
    </message>
    <message>
        <source>sendFile.error.failed.title</source>
        <translation>Fichier non envoyé</translation>
    </message>
    <message>
        <source>sendFile.error.failed.text</source>
        <translation>%1 n&apos;est pas parvenu à la salle.</translation>
    </message>
    <message>
        <source>sendFile.error.tooLarge.title</source>
        <translation>Fichier trop volumineux</translation>
    </message>
    <message>
        <source>sendFile.error.tooLarge.text</source>
        <translation>%1 fait 2 Go ou plus&#xa0;: la salle ne peut pas le recevoir.</translation>
    </message>
    <message>
        <source>sendFile.error.unreadable.title</source>
        <translation>Fichier non envoyé</translation>
    </message>
    <message>
        <source>sendFile.error.unreadable.text</source>
        <translation>%1 ne peut pas être lu comme un fichier&#xa0;: il n&apos;a pas été envoyé.</translation>
    </message>
    <message>
        <source>capture.error.write.title</source>
        <translation>Capture non enregistrée</translation>
    </message>
    <message>
        <source>capture.error.write.text</source>
        <translation>La capture de la salle n&apos;a pas pu être écrite dans %1.</translation>
    </message>
</context>
<context>
    <name>Plivora::Advanced::UiWebWindowAdvanced</name>
    <message>
        <source>Invalid URL</source>
        <translation>Lien invalide</translation>
    </message>
</context>
<context>
    <name>Plivora::UiConfigurationWindow</name>
    <message>
        <source>TitleText</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>SelectScreenDesktopNote</source>
        <translation>Le bureau demande quel écran partager.</translation>
    </message>
    <message>
        <source>SelectScreenText</source>
        <translation>Écran à partager</translation>
    </message>
    <message>
        <source>UserNameText</source>
        <translation>Nom affiché dans la salle</translation>
    </message>
    <message>
        <source>CaptureDestinationText</source>
        <translation>Dossier des captures d&apos;écran</translation>
    </message>
    <message>
        <source>WidgetOnTopText</source>
        <translation>Toujours garder Plivora Client au premier plan</translation>
    </message>
    <message>
        <source>RemoteControlText</source>
        <translation>Autoriser la salle à contrôler cet ordinateur</translation>
    </message>
    <message>
        <source>SelectLanguageText</source>
        <translation>Langue de l&apos;interface</translation>
    </message>
    <message>
        <source>LanguageChangeWarningText</source>
        <translation>Redémarrage requis</translation>
    </message>
    <message>
        <source>Import the network configuration file</source>
        <translation>Importer la configuration réseau</translation>
    </message>
    <message>
        <source>File successfully deployed</source>
        <translation>Importé avec succès</translation>
    </message>
    <message>
        <source>File failed to deploy</source>
        <translation>Échec de l&apos;importation</translation>
    </message>
    <message>
        <source>File failed to deploy : administrator right required. Restart Plivora Client in administrator mode ?</source>
        <translation>Échec de l&apos;importation&#xa0;: droits administrateur requis. Relancer Plivora Client en mode administrateur&#xa0;?</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Screen</source>
        <translation>Écran</translation>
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
        <translation>Choisir le dossier des captures d&apos;écran</translation>
    </message>
    <message>
        <source>Choose network file</source>
        <translation>Choisir le fichier de configuration réseau</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Not supported</source>
        <translation>Non pris en charge</translation>
    </message>
    <message>
        <source>Elevation is not supported on this platform.</source>
        <translation>L&apos;exécution en mode administrateur n&apos;est pas prise en charge sur ce système.</translation>
    </message>
    <message>
        <source>Set by your administrator</source>
        <translation>Défini par votre administrateur</translation>
    </message>
</context>
<context>
    <name>PortalSharingNotice</name>
    <message>
        <source>sharing.portal.refused</source>
        <translation>Partage d&apos;écran annulé&#xa0;: la salle ne voit rien.</translation>
    </message>
    <message>
        <source>sharing.portal.failed</source>
        <translation>Le bureau n&apos;a pas pu partager l&apos;écran.</translation>
    </message>
    <message>
        <source>sharing.portal.missing</source>
        <translation>Le partage d&apos;écran demande le service de partage d&apos;écran du bureau (xdg-desktop-portal et PipeWire).</translation>
    </message>
    <message>
        <source>sharing.portal.timeout</source>
        <translation>Le bureau n&apos;a pas répondu à temps à la demande de partage d&apos;écran.</translation>
    </message>
    <message>
        <source>sharing.portal.title</source>
        <translation>Partage d&apos;écran</translation>
    </message>
    <message>
        <source>sharing.portal.noremotecontrol</source>
        <translation>Le contrôle à distance n&apos;est pas disponible sur ce bureau&#xa0;: la salle voit l&apos;écran mais ne peut pas le contrôler.</translation>
    </message>
</context>
<context>
    <name>ScreenSharingNotice</name>
    <message>
        <source>sharing.unavailable.title</source>
        <translation>Partage d&apos;écran indisponible</translation>
    </message>
    <message>
        <source>sharing.unavailable.text</source>
        <translation>Le partage d&apos;écran et le contrôle à distance demandent le service de partage d&apos;écran du bureau (xdg-desktop-portal et PipeWire), que cette session n&apos;offre pas&#xa0;: la salle ne peut ni afficher ni contrôler cet écran. Vous pouvez toujours rejoindre une salle et envoyer des fichiers, des liens et des notes. Pour partager votre écran, installez xdg-desktop-portal, le portail de votre bureau (par exemple xdg-desktop-portal-gnome ou xdg-desktop-portal-kde) et PipeWire, puis rouvrez la session.</translation>
    </message>
</context>
<context>
    <name>UiCodeWindow</name>
    <message>
        <source>Connexion</source>
        <translation>Rejoindre une salle</translation>
    </message>
    <message>
        <source>Enter Code</source>
        <translation>Saisissez le code affiché dans la salle</translation>
    </message>
    <message>
        <source>No user.</source>
        <translation>Personne dans la salle pour l&apos;instant.</translation>
    </message>
    <message>
        <source>%X% / %Y% users.</source>
        <translation>%X% / %Y% participants</translation>
    </message>
    <message>
        <source>Meeting is full.</source>
        <translation>La réunion est complète.</translation>
    </message>
    <message>
        <source>no server found</source>
        <translation>Aucune salle trouvée pour ce code</translation>
    </message>
    <message>
        <source>This room cannot be joined by this client.</source>
        <translation>Ce client ne peut pas rejoindre cette salle.</translation>
    </message>
    <message>
        <source>The network file cannot be read.</source>
        <translation>Le fichier de configuration réseau est illisible.</translation>
    </message>
    <message>
        <source>The network file cannot be deciphered.</source>
        <translation>Fichier réseau indéchiffrable (clé erronée).</translation>
    </message>
    <message>
        <source>No network configuration: nothing is searched.</source>
        <translation>Aucune configuration réseau&#xa0;: aucune recherche.</translation>
    </message>
    <message>
        <source>No network connection is up.</source>
        <translation>Aucune connexion réseau n&apos;est active.</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>This client is newer than the room&apos;s.</source>
        <translation>Ce client est plus récent que celui de la salle.</translation>
    </message>
    <message>
        <source>The room offers no update for this client.</source>
        <translation>La salle ne propose pas de mise à jour pour ce client.</translation>
    </message>
</context>
<context>
    <name>UiFreeWindow</name>
    <message>
        <source>Update available</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Apply Update</source>
        <translation>Une nouvelle version est disponible. Mettre à jour&#xa0;?</translation>
    </message>
    <message>
        <source>Update Needed</source>
        <translation>Cette salle requiert une version plus récente. Mettre à jour&#xa0;?</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Downloading Update</source>
        <translation>Téléchargement de la mise à jour…</translation>
    </message>
    <message>
        <source>Update error - Client to recent</source>
        <translation>Ce client est plus récent que la version de la salle.</translation>
    </message>
    <message>
        <source>Update error - No Update</source>
        <translation>Aucune mise à jour n&apos;est disponible pour ce client.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Plivora</source>
        <translation>Plivora</translation>
    </message>
    <message>
        <source>Page internet</source>
        <translation>Lien web</translation>
    </message>
    <message>
        <source>URL invalide</source>
        <translation>Lien invalide</translation>
    </message>
    <message>
        <source>Réglages</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Importer le fichier de configuration</source>
        <translation>Importer la configuration réseau</translation>
    </message>
    <message>
        <source>Importé avec succès</source>
        <translation>Importé avec succès</translation>
    </message>
    <message>
        <source>L&apos;importation a échoué</source>
        <translation>Échec de l&apos;importation</translation>
    </message>
    <message>
        <source>L&apos;importation a échoué : droits administrateur requis. Relancer Plivora Client en mode administrateur ?</source>
        <translation>Échec de l&apos;importation&#xa0;: droits administrateur requis. Relancer Plivora Client en mode administrateur&#xa0;?</translation>
    </message>
    <message>
        <source>Ecran à partager</source>
        <translation>Écran à partager</translation>
    </message>
    <message>
        <source>Nom affiché sur l&apos;écran collaboratif</source>
        <translation>Nom affiché dans la salle</translation>
    </message>
    <message>
        <source>Destination des captures d&apos;écran</source>
        <translation>Dossier des captures d&apos;écran</translation>
    </message>
    <message>
        <source>Toujours laisser le client Plivora au premier plan</source>
        <translation>Toujours garder Plivora Client au premier plan</translation>
    </message>
    <message>
        <source>Autoriser la prise de contrôle de votre écran à distance</source>
        <translation>Autoriser la salle à contrôler cet ordinateur</translation>
    </message>
    <message>
        <source>Langue de l&apos;interface</source>
        <translation>Langue de l&apos;interface</translation>
    </message>
    <message>
        <source>Redémarrage de l&apos;application nécessaire</source>
        <translation>Redémarrage requis</translation>
    </message>
</context>
</TS>
