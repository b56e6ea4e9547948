/*
 * Collects test factories in one process-wide list, then builds, runs and destroys one test object
 * at a time. Registration comes from static initialisers, so the list is filled before main()
 * walks it.
 */
#include "test_registry.h"

#include <QByteArray>
#include <QTest>

#include <vector>

namespace testing_support {
namespace {
struct Entry {
    const char* name;
    TestFactory factory;
};
// A function-local static is built on first use, so registration works whatever order the files'
// statics are initialised in.
std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

int registerTest(const char* name, TestFactory factory)
{
    registry().push_back({name, std::move(factory)});
    return int(registry().size());
}

// PLINDO_TEST_CLASS=Name runs that class alone; other arguments go to QTest (e.g. a test function name).
int runRegisteredTests(int argc, char** argv)
{
    const QByteArray only = qgetenv("PLINDO_TEST_CLASS");
    int failedClasses = 0;
    int ran = 0;
    for (const Entry& e : registry()) {
        if (!only.isEmpty() && only != e.name)
            continue;
        std::unique_ptr<QObject> test = e.factory();
        ++ran;
        if (QTest::qExec(test.get(), argc, argv) != 0)
            ++failedClasses;
    }
    // A misspelt class name matches nothing and must not count as a pass.
    if (ran == 0) {
        qWarning("no test class ran");
        return 1;
    }
    return failedClasses == 0 ? 0 : 1;
}
} // namespace testing_support
