#pragma once

#include <QString>

// Keeps the digits of a typed phone number (full-width digits become ASCII) and drops everything else.
QString normalizePhone(const QString& text);
// A mainland mobile number: eleven digits, a 1, then 3 to 9 (after normalizePhone).
bool isValidPhone(const QString& text);
