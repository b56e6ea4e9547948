#pragma once

#include "http/api_reply.h"

class AuthStore;
struct ServiceUser;

// {"token", "refreshToken", "user"}: a fresh pair of tokens for the user, in the sign-in `family` or (empty)
// a new one.
ApiReply sessionReply(AuthStore& auth, const ServiceUser& user, const QString& family = {});
// {"user"}: the account as it stands now.
ApiReply userReply(const ServiceUser& user);
ApiReply storageFailedReply();
