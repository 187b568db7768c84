#pragma once

namespace kz417 {

// What the console's control handler was told, beyond the window closing
// (which ends the run through platform/termination.h): Ctrl-Break, and
// Ctrl-C where the console still sends it as an event. Both are the Break
// key of the line editor.
bool takeBreakEvent();
void dropBreakEvents();

// The console is as it was found: a handler waiting on a closing window may
// let the process go.
void consoleRestored();

}  // namespace kz417
