#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Where the current user's desktop entries and default-application choices live.
struct UrlSchemeLocations {
    QString applicationsDir; // $XDG_DATA_HOME/applications
    QString mimeappsFile;    // $XDG_CONFIG_HOME/mimeapps.list

    static UrlSchemeLocations forCurrentUser();
};

// Makes the given executable the current user's handler of tavrel: links: writes norvane.desktop (and the
// application icon beside it) and names it in mimeapps.list. Files already holding the right content are
// left untouched. Returns false when something could not be written; the program starts all the same.
bool RegisterUrlScheme(const QString& executablePath,
                       const UrlSchemeLocations& where = UrlSchemeLocations::forCurrentUser());

// One argument of a desktop entry's Exec value: quoted only where the desktop-entry rules require it (a
// plain path stays bare, which older xdg-open versions need), with the value escapes applied.
QString desktopExecArgument(const QString& argument);

// The mimeapps.list content with `entry` ("key=value") as the only line of its key in the
// "[Default Applications]" group; the group is added when missing and every other line is kept as it was.
QByteArray withDefaultApplication(const QByteArray& content, QByteArrayView entry);
