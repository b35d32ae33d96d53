#pragma once

// Ends the process at once with the status: output is flushed, but neither the event loop
// returns nor do windows and threads get destroyed (the close buttons of the client).
[[noreturn]] void endProcessNow(int status);
