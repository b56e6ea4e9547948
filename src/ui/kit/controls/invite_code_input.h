#pragma once

class QLineEdit;
class QWidget;

// Makes a line edit the entry of an invite code: letters are capitalised as typed, and a trailing paste
// button (tooltip "从剪贴板粘贴") puts the code on the clipboard into it (a clipboard that holds just a code,
// however spaced, or else the first free-standing code in it), or shows the warning bar over `messenger` when
// it holds none.
void makeInviteCodeInput(QLineEdit* field, QWidget* messenger);
