#pragma once

#include "auth/auth_user.h"

#include <QCoroTask>

class AuthService;
class QWidget;

// "修改昵称": 1 to 20 characters; an unchanged name closes without a request. Bars go to `page`.
QCoro::Task<> showNicknameDialog(QWidget* page, AuthService& auth, AuthUser user);
// "加绑邮箱": an e-mail with "@" and a password of at least 6 characters, sent as typed. Bars go to `page`.
QCoro::Task<> showBindEmailDialog(QWidget* page, AuthService& auth);
