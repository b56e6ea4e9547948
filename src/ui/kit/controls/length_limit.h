#pragma once

class QLineEdit;
class QPlainTextEdit;

// Fields that hold a limited number of characters say so when they refuse some: typing past the limit, or a
// paste cut short, shows the info bar "最多 <max> 个字" in the field's window (once while it stays shown).

// Says the limit for a field that has just refused text.
void showLengthLimit(QWidget* field, int max);

// For a line edit whose maxLength() refuses what goes past `max`.
void tellLengthLimit(QLineEdit* field, int max);

// Keeps a text area at `max` characters as a length-limited field does (a full text refuses more, a shorter
// one keeps what fits) and tells the limit the same way.
void limitTextArea(QPlainTextEdit* area, int max);
