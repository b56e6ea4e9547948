#pragma once

#include "api_reply.h"

class AuthStore;
struct ServiceUser;

// {"token", "refreshToken", "user"}: a fresh session for the user.
ApiReply sessionReply(AuthStore& auth, const ServiceUser& user);
// {"user"}: the account as it stands now.
ApiReply userReply(const ServiceUser& user);
ApiReply storageFailedReply();
