#include <gtest/gtest.h>

#include <QGuiApplication>

#include "support/TestEnvironment.h"

// For core tests that draw text or read the screen: a GUI application object (fonts, screens)
// on the offscreen platform, and still no widgets.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    stillwave::test::PrepareIsolatedEnvironment();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
