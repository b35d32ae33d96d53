#pragma once

class QWidget;

// How the toolbar shows the note and web link windows: application-modal (the toolbar waits for
// them), and above every other window when the user keeps the client on top.
enum class KeepOnTop
{
    No,
    Yes
};

// Shows the hidden window application-modal, with the stays-on-top flag set or removed.
void openToolWindow(QWidget& window, KeepOnTop onTop);
