#pragma once

// One line of text that is shortened with an ellipsis where its width runs
// short, so that it never widens what holds it and never shows a cut glyph.

#include <QLabel>

namespace vx {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The text as drawn at the present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_;
};

} // namespace vx
