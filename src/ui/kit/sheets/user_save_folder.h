#pragma once

#include <QString>
#include <optional>

// Where files the user saves go: the Downloads folder when the desktop names one that exists, else the
// documents folder (made when missing); none when neither can be had.
std::optional<QString> userSaveFolder();

// Which of the two userSaveFolder() takes now, for telling the user where a file will go.
enum class UserSaveFolderKind { downloads, documents };
UserSaveFolderKind userSaveFolderKind();
// "下载目录" or "文档目录": the folder userSaveFolder() takes now, as the user knows it.
QString userSaveFolderLabel();
// The folder saved files are in, without making one: where a dialog that opens them starts. None when
// neither folder exists.
std::optional<QString> existingUserSaveFolder();
