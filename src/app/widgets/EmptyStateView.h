#pragma once

// A placeholder for a pane with nothing to show: a large symbol, a title and
// a line of description, centred.

#include <string>
#include <string_view>

#include <QWidget>

class QLabel;

namespace vx {

class EmptyStateView : public QWidget {
public:
    EmptyStateView(std::string_view title, std::string_view symbol, std::string_view description,
                   QWidget* parent = nullptr);

    void setContent(std::string_view title, std::string_view symbol, std::string_view description);
    QString title() const;
    QString description() const;
    const std::string& symbol() const { return symbol_; }

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* description_;
    std::string symbol_;
};

} // namespace vx
