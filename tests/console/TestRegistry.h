#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// Test classes of one executable, run one after the other by TestMain.cpp.
using TestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<TestFactory>& RegisteredTests() {
    static std::vector<TestFactory> tests;
    return tests;
}

#define TELIKON_REGISTER_TEST(Class)      \
    static const bool registered##Class = \
        (RegisteredTests().push_back([] { return std::unique_ptr<QObject>(new Class); }), true);
