#pragma once

#include <QtGlobal>
#include <functional>

// Runs `work(begin, end)` over [0, count) in runs on the global pool's threads, a few per thread so that an
// uneven run does not leave the others idle, and waits for them.
void inPooledRuns(qsizetype count, const std::function<void(qsizetype, qsizetype)>& work);
