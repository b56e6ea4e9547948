/*
 * Gives the abstract account service its destructor outside the header.
 */
#include "auth_service.h"

AuthService::~AuthService() = default;
