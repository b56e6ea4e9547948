#pragma once

#include <QJsonObject>
#include <QList>

// What abandoning a plan took away, kept in memory for the undo bar: the plan, each of its routines and each
// of its items (the container included) as JSON, as they stood before.
struct PlanAbandonUndo {
    QJsonObject plan;
    QList<QJsonObject> routines;
    QList<QJsonObject> items;
};
