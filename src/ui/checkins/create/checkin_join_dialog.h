#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The dialog "加入结伴打卡": a field for a friend's invite code (capitalised as typed, with a paste button).
// "加入" closes with the field's trimmed text (possibly empty), "取消" or a dismissal with none.
QCoro::Task<std::optional<QString>> askCheckinInviteCode(QWidget* context);
