#pragma once

#include <QString>

class QWidget;

// What a start that cannot go on says: a 「无法启动」 box with the reason and what to do, written to the log as
// well (a launch from a terminal reads it there).
namespace StartProblem {

// With 重试 and 退出: true when the user asks to try again.
bool askToRetry(const QString& text, QWidget* parent = nullptr);
// With 知道了 alone: the launch ends once it is read.
void tell(const QString& text, QWidget* parent = nullptr);

} // namespace StartProblem
