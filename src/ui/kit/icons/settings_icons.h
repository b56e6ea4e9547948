#pragma once

class QColor;
class QPainter;
class QPainterPath;
class QRectF;

// The outlined icons of the settings page, drawn in the 24-unit grid like the shell's own.
enum class SettingsIcon {
    tune,
    taskDone,
    folder,
    info,
    manageAccounts,
    palette,
    brightness,
    summary,
    clock,
    bell,
    bellOff,
    timer,
    sparkle,
    help,
    update,
    share,
    feedback,
    trash,
    download,
    upload,
    clipboard,
    shield,
    cloudDone,
    warning,
    logout,
    deleteForever,
    chevronRight,
    chevronDown,
};

struct SettingsIcons {
    static QPainterPath shape(SettingsIcon icon);
    static void paint(QPainter& p, SettingsIcon icon, const QRectF& box, const QColor& color);
};
