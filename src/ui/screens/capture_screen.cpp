/*
 * Builds the to-do placeholder and keeps one never-deleted focus-request counter for all its
 * callers.
 */
#include "capture_screen.h"

CaptureScreen::CaptureScreen(QWidget* parent) : PlaceholderPage(QStringLiteral("待办"), PageFlavor::capture, parent) {}

RequestCounter& CaptureScreen::quickAddFocusRequests()
{
    static auto* const counter = new RequestCounter;
    return *counter;
}
