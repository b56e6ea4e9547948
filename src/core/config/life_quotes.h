#pragma once

#include "utils/date_time.h"

#include <QStringList>

class LifeQuotes final {
public:
    LifeQuotes() = delete;

    // The quotes the app ships with; the user may replace them with a list of their own.
    static const QStringList& builtIn();
    // One quote for the calendar date of t: the same all day, usually another the next day. Empty text
    // for an empty list.
    static QString pickForDay(const QStringList& quotes, const DateTime& t);
};
