// Runs every registered test class, in a configuration folder of the run's own. Qt Test's own
// options apply to each class; "-only NAME" runs one class.

#include <QApplication>
#include <QTest>
#include <cstring>

#include "OwnConfigFolder.h"
#include "TestRegistry.h"

int main(int argc, char** argv) {
    const telikon::test::OwnConfigFolder config;
    QApplication app(argc, argv);
    const char* only = nullptr;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-only") == 0 && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    int failures = 0;
    for (const TestFactory& factory : RegisteredTests()) {
        std::unique_ptr<QObject> test = factory();
        if (only != nullptr && std::strcmp(test->metaObject()->className(), only) != 0) {
            continue;
        }
        failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    return failures == 0 ? 0 : 1;
}
