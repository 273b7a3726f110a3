// main() of the test programs without widgets: a QGuiApplication (offscreen), so that QtSql,
// threads, events and the print-outs' fonts work, then GoogleTest. No QApplication: nothing may
// open a window.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
