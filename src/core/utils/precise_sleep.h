#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// A wait that never ends early. QCoro::sleepFor uses a coarse timer, which may fire up to 5 % before its
// time; a retry back-off promised as "at least 500 ms" must not.
QCoro::Task<void> sleepAtLeast(std::chrono::milliseconds duration);
