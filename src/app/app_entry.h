#pragma once

#if defined(PLINDO_APP_BUILD)
#define PLINDO_APP_EXPORT __attribute__((visibility("default")))
#else
#define PLINDO_APP_EXPORT
#endif

// The application library's one entry point: builds every long-lived object, opens the main window and
// runs the event loop until it closes. The runner owns the process; the application ignores argv for
// links (those arrive on the deep-link stream).
extern "C" PLINDO_APP_EXPORT int plindo_app_main(int argc, char** argv);
