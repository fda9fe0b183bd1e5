// Shared main of every test executable: a QApplication on the offscreen
// platform, so widget and timer code runs without a display.
#include "db/Navigate.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Prints that end in the browser start one that succeeds and shows nothing.
    qputenv("BROWSER", "true");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A jump that no page takes fails the test that made it.
    Navigator().OnError = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    return RUN_ALL_TESTS();
}
