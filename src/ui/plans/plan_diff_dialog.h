#pragma once

#include <QCoroTask>
#include <QStringList>

class QWidget;

// The preview of a re-plan: "这样调，行吗" with the AI tag, the proposal's summary and one "· " line per
// change. True only for "采纳"; "不改了" and dismissing give false.
QCoro::Task<bool> showPlanDiffDialog(QWidget* context, QString summary, QStringList lines);
