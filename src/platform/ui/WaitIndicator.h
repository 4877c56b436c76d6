// The user interface's side of the dataset layer's waits: the wait cursor, a progress box
// for a wait over 0.3 s, and the error box for an error met by background fetching.
#pragma once

namespace ui {

// Installs the hooks once; later calls do nothing.
void installWaitHooks();

} // namespace ui
