#pragma once

#include <QString>

// The service's address (a build setting) and the short links the share card shows from it.
class AppConfig final {
public:
    AppConfig() = delete;

    // Scheme and host only, no path and no trailing slash.
    static QString serviceBaseUrl();
    // The host alone, without scheme, port or path; shown after "官网 ".
    static QString officialSiteShort(const QString& baseUrl = serviceBaseUrl());
    // The host followed by "/dl", the download page; shown after "下载 ".
    static QString downloadShortUrl(const QString& baseUrl = serviceBaseUrl());
};
