#pragma once

#include "models/shared_list.h"

#include <QCoroTask>
#include <QWidget>

class SharedListState;

// One line of the detail sheet: an icon and its text.
class SharedDetailLine final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedDetailLine)
public:
    SharedDetailLine(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What a member sees of a task they may not change: title, note, who added and ticked it, assignee and
// due day, and the note that only its author edits it.
class SharedTaskDetail final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedTaskDetail)
public:
    SharedTaskDetail(const SharedListState& state, const SharedTask& task, QWidget* parent = nullptr);
    QStringList lines() const;
};

QCoro::Task<void> showSharedTaskDetail(QWidget* context, const SharedListState& state, SharedTask task);
