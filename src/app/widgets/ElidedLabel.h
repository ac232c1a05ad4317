#pragma once

// One line of text that is shortened where its width runs short, so that it
// never widens what holds it and never shows a cut glyph. A text of parts
// ("Table 2 of 3 · 41 rows × 5 columns · pages 2–3") loses whole parts from
// its end instead, and never narrows below its first part.

#include <QLabel>
#include <QStringList>

namespace vx {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    // Shows the parts joined by `separator`, as many from the first as the
    // width holds; the whole text is the tool tip when a part is left out.
    void setParts(const QStringList& parts, const QString& separator);

    // The text as drawn at the present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();

    Qt::TextElideMode mode_;
    QStringList parts_;
    QString separator_;
};

} // namespace vx
