#pragma once
// The dialog responder reporting to GoogleTest: an unexpected dialog, or a
// scripted one that never came, is a test failure.
#include "platform/forms/DialogResponder.h"

#include <gtest/gtest.h>

class TTestResponder : public TDialogResponder {
public:
    TTestResponder() : TDialogResponder([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); }) {}
};
