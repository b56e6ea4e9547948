#pragma once

#include "models/life_goal.h"

#include <QList>
#include <QString>
#include <optional>

// Ready-made wishes that seed the user's list of life goals, grouped by theme.
struct LifeGoalTemplateItem final {
    QString title;
    LifeGoalCategory category = LifeGoalCategory::other;
};

struct LifeGoalTemplateTheme final {
    QString id;
    QString name;
    QString emoji;
    QList<LifeGoalTemplateItem> items;
};

extern const QList<LifeGoalTemplateTheme> kLifeGoalTemplates;
// The number of template items over all themes.
extern const int kLifeGoalTemplateCount;

// A template is named by its theme id, a colon and its position in the theme ("travel:0").
QString lifeGoalTemplateKey(const QString& themeId, int index);
std::optional<LifeGoalTemplateItem> lifeGoalTemplateByKey(const QString& key);
