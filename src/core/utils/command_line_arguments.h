#pragma once

#include <QString>
#include <QStringList>

// The process's arguments after the program path, each decoded as UTF-8; an argument that is not valid
// UTF-8 becomes the empty text. Each keeps at most 32,767 UTF-16 units.
QStringList CommandLineArguments(int argc, const char* const* argv);

// The first argument of the application's link scheme ("tavrel:", any case), or the empty text.
QString firstAppLinkArgument(const QStringList& arguments);
