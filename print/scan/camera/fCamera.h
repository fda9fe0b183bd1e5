#pragma once
// The camera window of the camera scan: the live picture of the default
// camera; its frames go to the caller. Space pauses and resumes, q or Q
// ends, and so does closing the window. Plain interface: the rest of the
// program sees no multimedia header.
#include <QString>
#include <functional>

class QImage;
class QWidget;

struct TCameraCallbacks {
    std::function<void(const QImage& frame)> Frame;  // GUI thread, only while active
    std::function<void()> Closed;                    // the window went (q, Q or closed)
};

// nullptr with the error text when no camera is there.
QWidget* OpenCameraWindow(QWidget* owner, const TCameraCallbacks& callbacks, QString* error);
