#pragma once

// What the application layer lends every area: the long-lived objects start-up creates once. An area reads
// them here rather than through the window's root, so it needs nothing else of the application layer.

class AppState;
class ApiRemoteDataSource;
class AuthService;
class CheckinState;
class FocusTimerState;
class SharedListState;
class SyncEngine;

// The long-lived objects that start-up creates once and every screen may read. The root only lends them.
struct AppObjects {
    AppState* appState = nullptr;
    AuthService* authService = nullptr;
    ApiRemoteDataSource* remoteDataSource = nullptr;
    SyncEngine* syncEngine = nullptr;
    FocusTimerState* focusTimer = nullptr;
    SharedListState* sharedListState = nullptr;
    CheckinState* checkinState = nullptr;
};

// The objects of the running root; all null before start-up lent them.
const AppObjects& appObjects();
// Lends the objects; the root does this once start-up has built them.
void lendAppObjects(const AppObjects& objects);

// A page with this property set to true fills the whole window while it is on top, the pin handle put away
// (the immersive focus screen).
inline constexpr const char* kImmersivePageProperty = "immersivePage";
