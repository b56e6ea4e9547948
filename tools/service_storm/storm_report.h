/*
 * Gathers the counts and times of one storm and prints them as a summary. Devices add to the
 * public fields while they run; percentile() and print() just read them, so call those once the
 * storm is over.
 */
#pragma once

#include <QList>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <cmath>

// What one storm saw: every request's time and every failure.
struct StormReport {
    // Holds requests answered 200; the others are counted in errors.
    QList<double> latenciesMs;
    int errors = 0;
    int pushes = 0;
    // Counts pages, so one round can add several.
    int pulls = 0;
    qint64 recordsPushed = 0;
    int sharedWrites = 0; // task creations and ticks answered 200
    int sharedRefused = 0; // the same answered otherwise (or not at all)
    int checkins = 0;
    int checkinsRefused = 0;
    double seconds = 0;

    // Nearest rank on a sorted copy: with 10 times, p95 gives ceil(9.5) = 10, so index 9, the
    // largest. The clamp keeps p = 0 from reaching index -1, and no times at all give 0.
    double percentile(double p) const
    {
        if (latenciesMs.isEmpty()) {
            return 0;
        }
        QList<double> sorted = latenciesMs;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = static_cast<qsizetype>(std::ceil(p / 100.0 * static_cast<double>(sorted.size()))) - 1;
        return sorted.at(std::clamp<qsizetype>(rank, 0, sorted.size() - 1));
    }

    void print(QTextStream& out, const QString& title) const
    {
        // The floor of 1e-3 seconds avoids dividing by zero when no device has finished.
        out << title << ": " << latenciesMs.size() << " answered requests (" << pushes << " pushes carrying "
            << recordsPushed << " records, " << pulls << " pulls), " << errors << " failed; "
            << QString::number(static_cast<double>(latenciesMs.size()) / std::max(seconds, 1e-3), 'f', 0)
            << " requests/s; ms p50 " << QString::number(percentile(50), 'f', 1) << ", p95 "
            << QString::number(percentile(95), 'f', 1) << ", p99 " << QString::number(percentile(99), 'f', 1)
            << ", max " << QString::number(percentile(100), 'f', 1) << Qt::endl;
        if (sharedWrites + sharedRefused + checkins + checkinsRefused > 0) {
            out << "  shared-list writes: " << sharedWrites << " done, " << sharedRefused << " refused; check-ins: "
                << checkins << " done, " << checkinsRefused << " refused" << Qt::endl;
        }
    }
};
