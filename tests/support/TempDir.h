#pragma once
// A temporary folder for one test, removed afterwards.
#include <QString>
#include <QTemporaryDir>

class TestTempDir {
public:
    TestTempDir() { dir_.setAutoRemove(true); }
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
