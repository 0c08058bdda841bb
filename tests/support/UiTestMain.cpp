/*
 * Runs the GoogleTest cases inside one QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "support/TestEnvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Must precede QApplication, whose constructor reads the platform choice.
    stillwave::test::PrepareIsolatedEnvironment();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
