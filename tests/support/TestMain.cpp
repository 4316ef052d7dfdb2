#include "platform/Application.h"
#include "platform/Widgets.h"
#include "support/TestEnv.h"
#include "support/TestLimits.h"
#include "support/TextFit.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    velmora::Application app(argc, argv);
    velmora::test::useBuiltLikeModule();
    // The same fonts as the program, so that texts are measured as users see them.
    velmora::loadUiFonts(velmora::test::testFontFolder());
    velmora::loadQtTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return velmora::test::TestLimits::runAllTests();
}
