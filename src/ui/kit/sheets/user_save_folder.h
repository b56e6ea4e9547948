#pragma once

#include <QString>
#include <optional>

// Where files the user saves go: the Downloads folder when the desktop names one that exists, else the
// documents folder (made when missing); none when neither can be had.
std::optional<QString> userSaveFolder();
