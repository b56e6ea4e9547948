#pragma once

class AppState;
class AuthService;

// Subscribes the sign-out clean-up to the account changes: it runs once for each change from a user to
// nobody (a repeated "nobody" does nothing) and puts the personal data back to the owner "local". A
// failure stops the remaining steps and is only logged ("登出清理失败："). Returns at once.
void bindSignOutCleanup(AuthService& auth, AppState& state);
