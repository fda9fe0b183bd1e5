#pragma once
// A form that sees its Ctrl keys before its controls do: a line edit's own
// Ctrl+A or a grid's Ctrl+D never wins over the form's record commands.
#include <QObject>
#include <functional>
#include <map>

class QWidget;

class TKeyPreview : public QObject {
public:
    // The filter lives as long as the form; keys are Qt::Key values pressed with Ctrl alone.
    TKeyPreview(QWidget* form, std::map<int, std::function<void()>> ctrlKeys);
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* form_;
    std::map<int, std::function<void()>> keys_;
};
