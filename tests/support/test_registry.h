#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Lets one test executable hold several QtTest classes: each file registers its class, the shared main
// runs them in turn and fails when any of them failed.
namespace testing_support {
using TestFactory = std::function<std::unique_ptr<QObject>()>;
int registerTest(const char* name, TestFactory factory);
int runRegisteredTests(int argc, char** argv);
} // namespace testing_support

#define PLINDO_TEST(Class)                                                                                             \
    static const int plindoTestRegistration_##Class =                                                                  \
        ::testing_support::registerTest(#Class, [] { return std::make_unique<Class>(); });
