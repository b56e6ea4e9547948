#pragma once

#include "models/checkin.h"

#include <QList>
#include <QString>
#include <optional>

// A ready-made circle offered when a circle is created; the editor starts from its fields.
struct CheckinTemplate final {
    QString id;
    QString label;
    QString title; // the default goal title, the same text as the label
    QString emoji;
    quint32 color = 0; // opaque ARGB
    CheckinFreq freqType = CheckinFreq::daily;
    QList<int> weekdays;            // 1 = Monday; empty for daily
    std::optional<int> startMinute; // window, minutes of the day; both absent without a window
    std::optional<int> endMinute;
    int remindMinute = 0;
    QString description;
};

// The built-in circle templates, in the order the chooser shows them.
extern const QList<CheckinTemplate> kCheckinTemplates;
