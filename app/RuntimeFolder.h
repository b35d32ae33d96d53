#pragma once

// Without XDG_RUNTIME_DIR the toolkit falls back to "<temp>/runtime-<user>" and warns on every
// look-up of the runtime folder. This names that same folder in XDG_RUNTIME_DIR once, at start,
// so the folder (and the single-instance endpoint in it) stays the same and the terminal quiet.
// Call from main before anything asks for the runtime folder.
void settleRuntimeFolder();
