#pragma once

#if defined(PLINDO_APP_BUILD)
#define PLINDO_APP_EXPORT __attribute__((visibility("default")))
#else
#define PLINDO_APP_EXPORT
#endif

// The application library's one entry point: keeps the program to one instance (a later launch hands its
// tavrel: link to the running one and ends with 0), builds every long-lived object, opens the main window
// and runs the event loop until it closes. Returns 1 when the main window cannot be opened.
extern "C" PLINDO_APP_EXPORT int plindo_app_main(int argc, char** argv);
