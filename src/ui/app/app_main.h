#pragma once

// Start-up of the application: creates the long-lived objects in order and runs the UI.
int runPlindoApp(int argc, char** argv);
