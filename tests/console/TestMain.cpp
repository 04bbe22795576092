// Runs every registered test class, in a configuration folder of the run's own and with every
// address the windows open caught (OpenedUrls). Qt Test's own options apply to each class;
// "-only NAME" runs one class.

#include <QApplication>
#include <QDesktopServices>
#include <QTest>
#include <cstring>

#include "OpenedUrls.h"
#include "OwnConfigFolder.h"
#include "TestRegistry.h"

namespace console_test {

namespace {
OpenedUrls* instance = nullptr;
constexpr const char* kSchemes[] = {"file", "http", "https"};
}  // namespace

OpenedUrls::OpenedUrls() {
    instance = this;
    for (const char* scheme : kSchemes) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
}

OpenedUrls::~OpenedUrls() {
    for (const char* scheme : kSchemes) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    instance = nullptr;
}

OpenedUrls& OpenedUrls::Instance() {
    return *instance;
}

}  // namespace console_test

int main(int argc, char** argv) {
    const telikon::test::OwnConfigFolder config;
    QApplication app(argc, argv);
    const console_test::OpenedUrls opened;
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
