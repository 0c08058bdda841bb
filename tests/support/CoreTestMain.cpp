#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/TestEnvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    stillwave::test::PrepareIsolatedEnvironment();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
