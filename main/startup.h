// Start-up of the chart program: the splash wait and the texts shown while
// the main window starts and activates.
#pragma once

#include <string>

// The application title: task-bar entry and caption of every message box.
inline constexpr const char* kApplicationTitle = "Kelvanto";
// The main window's caption.
inline constexpr const char* kMainCaption = "Kelvanto 7 (free version)";

// Waits until the tick count's whole seconds have advanced by two: more than
// one and at most two seconds. No events are handled meanwhile. A wrap of the
// tick count to zero ends the wait.
void WaitForSplash();

// The text of the About box.
std::string AboutText();
