// The check of a downloaded package before installation: SHA-256 of a 200 MB file read from disk as a
// stream (target: 1 s at most, memory flat — the growth of the peak resident size is reported).
#include "bench_main.h"
#include "update/update_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_VerifyFile200MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("norvane-1.19.0.zip"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the package");
            return;
        }
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < 200; ++i) {
            for (qsizetype j = 0; j < block.size(); ++j)
                block[j] = static_cast<char>((i * 131 + j * 7) & 0xff);
            file.write(block);
            hash.addData(block);
        }
    }
    const QString expected = QString::fromLatin1(hash.result().toHex());
    const long before = peakResidentKb();
    for (auto _ : state) {
        const bool ok = UpdateService::verifyFile(path, expected);
        if (!ok)
            state.SkipWithError("digest mismatch");
        benchmark::DoNotOptimize(ok);
    }
    state.counters["peak_rss_growth_mb"] = double(peakResidentKb() - before) / 1024.0;
    state.SetBytesProcessed(state.iterations() * 200LL * 1048576LL);
}
BENCHMARK(BM_VerifyFile200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
