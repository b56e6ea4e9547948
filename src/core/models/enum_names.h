#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

// Enums are stored by their value names. Each enum specialises EnumNames with its names in declaration
// order; enumName and enumFromName then convert both ways (exact, case-sensitive comparison).
template <typename E> struct EnumNames;

template <typename E> QString enumName(E value)
{
    const auto& names = EnumNames<E>::names;
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? QStringView(names[index]).toString() : QString();
}

template <typename E> std::optional<E> enumFromName(QStringView name)
{
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (QStringView(names[i]) == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E> E enumFromName(QStringView name, E fallback)
{
    return enumFromName<E>(name).value_or(fallback);
}
