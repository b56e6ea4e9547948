#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Step-by-step instructions, per phone maker, for letting the application run in the background.
struct BrandGuide {
    QString displayName;
    QStringList makerKeys; // lower case
    QStringList steps;

    // True when the maker text is not empty and contains one of the keys.
    bool matches(const QString& maker) const;

    static const QList<BrandGuide>& all();
};

// The guides that match the maker first, then the others, each group in table order.
QList<BrandGuide> orderGuidesFor(const QString& maker);
