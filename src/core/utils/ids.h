#pragma once

#include <QString>

// A fresh UUID version 4 in its 36-character lower-case text form.
QString newUuidV4();

// The UUID (version 5, in the same text form) that this name always gives, on every device: for an id that
// two devices, or two passes, must arrive at alike without asking each other.
QString nameBasedUuid(const QString& name);
