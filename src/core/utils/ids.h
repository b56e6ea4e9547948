#pragma once

#include <QString>

// A fresh UUID version 4 in its 36-character lower-case text form.
QString newUuidV4();
