#pragma once

#include <QString>
#include <functional>

// The plain text of the system clipboard, behind a seam so tests read and write their own.
struct ClipboardText {
    // Empty when the clipboard holds no text.
    static QString read();
    static void write(const QString& text);
    // Both null: the system clipboard again.
    static void install(std::function<QString()> read, std::function<void(const QString&)> write);
};
