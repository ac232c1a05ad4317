/*
 * Paints the rows and tiles of the document lists and answers their tooltips and the click that
 * dismisses a failure. The row delegate works by the kind the model gives for an index: running
 * job, failure or stored document; the tile delegate draws stored documents alone. Both go through
 * paintThumbnail for the picture and through small rectangle functions for the badge and the
 * dismiss button. Those same functions serve as hit areas, so what is drawn and what reacts stay
 * in step. A dismissal is passed on to the library model.
 */
#include "app/libraryview/DocumentDelegates.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include "app/common/DesignTokens.h"
#include "app/libraryview/DocumentListModel.h"
#include "app/libraryview/StatusBadge.h"
#include "app/libraryview/Symbols.h"
#include "app/libraryview/ViewHelpers.h"

namespace vx {

using namespace ViewHelpers;

namespace {

// Gives null when the index is invalid or belongs to a model of another class, such as a proxy, so
// callers test the result before they use it.
const DocumentListModel* listModel(const QModelIndex& index) {
    return qobject_cast<const DocumentListModel*>(index.model());
}

constexpr int rowPadding = 6;
constexpr int dismissSide = 16;

// Text lines wrapped in the width, at most `lines` of them: between words where
// it can, inside a word longer than a line, the last line taking the rest of
// the text, shortened with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, int width, int lines) {
    QStringList result;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    while (result.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line ends and the next one starts, so it has to be set
        // before textLength is read or another line is created.
        line.setLineWidth(width);
        // The last permitted line is cut from its start to the end of the whole text, not to its
        // own end, which lets elidedText mark that something is left out; a rest that fits stays
        // unchanged.
        result.append(
            result.size() + 1 == lines
                ? metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width)
                : text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

} // namespace

void paintThumbnail(QPainter& painter, const QRect& frame, const QVariant& image,
                    const QPalette& palette) {
    // Hints and the clip set here would otherwise affect whatever the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(frame), 3, 3);
    // The shadow is the same shape half a pixel lower. It has to come before the clip below, which
    // would cut off the part that sticks out, and before the base fill, which covers the rest.
    painter.fillPath(shape.translated(0, 0.5),
                     DesignTokens::colour(DesignTokens::Colour::thumbnailShadow, palette));
    painter.fillPath(shape, palette.color(QPalette::Active, QPalette::Base));
    painter.setClipPath(shape);
    const QImage picture = image.value<QImage>();
    if (!picture.isNull()) {
        // Scales to fit inside the frame without distortion: a 100 × 50 image in a 40 × 40 frame
        // becomes 40 × 20, and the base colour shows above and below it.
        QSizeF size = QSizeF(picture.size()).scaled(QSizeF(frame.size()), Qt::KeepAspectRatio);
        const QRectF target(frame.center().x() + 0.5 - size.width() / 2,
                            frame.center().y() + 0.5 - size.height() / 2, size.width(),
                            size.height());
        painter.drawImage(target, picture);
    } else {
        const double side = 0.4 * frame.height();
        const QRectF symbol(frame.center().x() + 0.5 - side / 2,
                            frame.center().y() + 0.5 - side / 2, side, side);
        Symbols::paint(painter, symbol, "doc.text", tertiarySymbol(palette));
    }
    painter.restore();
}

// ---- DocumentRowDelegate ----

DocumentRowDelegate::DocumentRowDelegate(LibraryModel& library, QObject* parent)
    : QStyledItemDelegate(parent)
    , library_(library) {}

QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Leaves the thumbnail 2 px above and below on top of the row padding; paint centres it in
    // what remains.
    return {option.rect.width(), thumbnailHeight + 2 * 2 + 2 * rowPadding};
}

// Works on the whole item rectangle, as the 8 px margin is taken off here. A failure's badge moves
// left to clear the dismiss button: with row.right() at 299 the button starts at 275 and the badge
// ends `spacing` before it.
QRect DocumentRowDelegate::badgeRect(const QRect& row, bool failure) {
    const int side = static_cast<int>(StatusBadge::side);
    const int right = row.right() - 8 - (failure ? dismissSide + spacing : 0);
    return {right - side, row.center().y() - side / 2, side, side};
}

QRect DocumentRowDelegate::dismissRect(const QRect& row) {
    return {row.right() - 8 - dismissSide, row.center().y() - dismissSide / 2, dismissSide,
            dismissSide};
}

// Uses the same rectangles as paint, with the failure flag matching the kind, or the tip would
// belong to a different spot. An empty result means there is nothing to explain at this point.
QString DocumentRowDelegate::helpAt(const QModelIndex& index, const QRect& row, QPoint at) {
    const DocumentListModel* model = listModel(index);
    if (model == nullptr)
        return {};
    switch (model->kind(index.row())) {
    case DocumentListModel::Kind::job:
        if (badgeRect(row, false).contains(at))
            return q(StatusBadge{DocumentStatus::processing}.title());
        return {};
    case DocumentListModel::Kind::failure:
        if (dismissRect(row).contains(at))
            return QStringLiteral("Dismiss");
        if (badgeRect(row, true).contains(at))
            return q(StatusBadge{DocumentStatus::failed}.title());
        return {};
    case DocumentListModel::Kind::document:
        if (const StoredDocument* record = model->document(index.row());
            record != nullptr && badgeRect(row, false).contains(at))
            return q(StatusBadge{shownStatus(*record)}.title());
        return {};
    }
    return {};
}

bool DocumentRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString help = helpAt(index, option.rect, event->pos());
    // Moving off the badge hides a tip still showing. The event counts as handled even then, so
    // the base class shows no tip of its own.
    if (help.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), help, view);
    return true;
}

bool DocumentRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const DocumentListModel* list = listModel(index);
    if (list != nullptr && list->kind(index.row()) == DocumentListModel::Kind::failure &&
        (event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonPress)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Press and release over the button are both taken, so the base class sees neither, but
        // only the release dismisses.
        if (dismissRect(option.rect).contains(mouse->position().toPoint())) {
            // Kind and entry must agree for a row: std::get throws when the entry holds another
            // alternative.
            if (event->type() == QEvent::MouseButtonRelease)
                library_.dismissFailure(
                    std::get<LibraryModel::Failure>(list->entry(index.row())).id);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Draws the panel through the style, then the content by kind. The badge's place is fixed from the
// right edge, and the texts get the width left between it and the thumbnail column.
void DocumentRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const DocumentListModel* model = listModel(index);
    if (model == nullptr)
        return;
    const QPalette& palette = option.palette;
    QStyleOptionViewItem background = option;
    // Fills in text and icon from the model, so they are cleared after this call; the style then
    // draws just the selection and hover panel, and the content painted below is not doubled.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    if (QStyle* style = widget != nullptr ? widget->style() : nullptr)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    const bool selected = option.state & QStyle::State_Selected;
    // Reads the Active group even in an inactive window, so this colour does not change with the
    // focus.
    const QColor primary =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? primary : secondaryText(palette);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset is for the content alone; badgeRect and dismissRect get option.rect, since they
    // take off their own margin.
    const QRect row = option.rect.adjusted(8, rowPadding, -8, -rowPadding);
    const QFont body = DesignTokens::font(DesignTokens::Font::bodyFont);
    const QFont caption = DesignTokens::font(DesignTokens::Font::captionFont);
    const int lead = thumbnailWidth;
    const QRect leading(row.left(), row.center().y() - thumbnailHeight / 2, lead, thumbnailHeight);
    const int textLeft = leading.right() + 1 + spacing;

    switch (model->kind(index.row())) {
    case DocumentListModel::Kind::job: {
        const auto& job = std::get<LibraryModel::Job>(model->entry(index.row()));
        // The spinner: an arc that turns as the phase advances.
        const QRectF spinner(leading.center().x() - 7, leading.center().y() - 7, 14, 14);
        painter->setPen(QPen(secondaryText(palette), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree, counter-clockwise; the minus turns the 270°
        // arc clockwise by 30° per phase, a full turn in 12.
        painter->drawArc(spinner, -phase_ * 30 * 16, 270 * 16);
        const int right = badgeRect(option.rect, false).left() - spacing;
        const QFontMetrics metrics(body);
        const int lineHeight = metrics.height();
        const int top = row.center().y() - (lineHeight + 3 + QFontMetrics(caption).height()) / 2;
        painter->setFont(body);
        painter->setPen(secondaryText(palette));
        painter->drawText(QRect(textLeft, top, right - textLeft, lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(q(job.name), Qt::ElideRight, right - textLeft));
        const QRect second(textLeft, top + lineHeight + 3, right - textLeft,
                           QFontMetrics(caption).height());
        // Without a total there is no fraction to show; the test also keeps zero out of the
        // division below.
        if (job.total < 1) {
            painter->setFont(caption);
            painter->setPen(tertiaryText(palette));
            painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("Processing\u2026"));
        } else {
            const QRectF track(second.left(), second.center().y() - 2, second.width(), 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(secondaryText(palette), 0.25));
            painter->drawRoundedRect(track, 2, 2);
            // 2 of 8 gives 0.25 of the track; the clamp keeps a count past the total from running
            // out of it.
            const double fraction = std::clamp(
                static_cast<double>(job.done) / static_cast<double>(job.total), 0.0, 1.0);
            painter->setBrush(
                DesignTokens::colour(DesignTokens::Colour::accentForeground, palette));
            painter->drawRoundedRect(
                QRectF(track.left(), track.top(), track.width() * fraction, track.height()), 2, 2);
        }
        StatusBadge{DocumentStatus::processing}.paint(*painter, badgeRect(option.rect, false),
                                                      palette);
        break;
    }
    case DocumentListModel::Kind::failure: {
        const auto& failure = std::get<LibraryModel::Failure>(model->entry(index.row()));
        Symbols::paint(*painter, QRectF(leading.center().x() - 9, leading.center().y() - 9, 18, 18),
                       "doc.badge.ellipsis", secondaryText(palette));
        const QRect badge = badgeRect(option.rect, true);
        const int right = badge.left() - spacing;
        const QFontMetrics metrics(body);
        // Wrapped before anything is placed, since the number of lines, at most two, sets the
        // height of the block that is centred on the row.
        const QStringList message = wrapped(q(failure.message), caption, right - textLeft, 2);
        const int captionHeight = QFontMetrics(caption).height();
        const int height = metrics.height() + 2 + captionHeight * static_cast<int>(message.size());
        int y = row.center().y() - height / 2;
        painter->setFont(body);
        painter->setPen(palette.color(QPalette::Active, QPalette::Text));
        painter->drawText(QRect(textLeft, y, right - textLeft, metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(q(failure.name), Qt::ElideRight, right - textLeft));
        y += metrics.height() + 2;
        painter->setFont(caption);
        painter->setPen(secondaryText(palette));
        for (const QString& line : message) {
            painter->drawText(QRect(textLeft, y, right - textLeft, captionHeight),
                              Qt::AlignLeft | Qt::AlignVCenter, line);
            y += captionHeight;
        }
        StatusBadge{DocumentStatus::failed}.paint(*painter, badge, palette);
        // The cross is drawn 2 px inside the button, whose whole square still reacts to a click.
        Symbols::paint(*painter, QRectF(dismissRect(option.rect)).adjusted(2, 2, -2, -2), "xmark",
                       secondaryText(palette));
        break;
    }
    case DocumentListModel::Kind::document: {
        const StoredDocument* shown = model->document(index.row());
        // Leaves by break, not return, so that the restore at the end still matches the save.
        if (shown == nullptr)
            break;
        const StoredDocument& record = *shown;
        const DocumentFacts facts = DocumentFacts::of(record);
        paintThumbnail(*painter, leading, index.data(Qt::DecorationRole), palette);
        const QRect badge = badgeRect(option.rect, false);
        const int right = badge.left() - 4;
        QFont title = DesignTokens::font(DesignTokens::Font::itemTitleFont);
        const QFontMetrics titleMetrics(title);
        const int captionHeight = QFontMetrics(caption).height();
        const int top = row.center().y() - (titleMetrics.height() + 2 + captionHeight) / 2;
        const int starSide = facts.favorite ? captionHeight : 0;
        // A favourite gives up room for the star and its 4 px gap before the name is shortened:
        // 200 px with a 14 px caption height leaves 182, so the star cannot run into the badge.
        // The floor of 0 covers a row too narrow for any text.
        const int nameWidth = std::max(0, right - textLeft - (facts.favorite ? starSide + 4 : 0));
        const QString name = titleMetrics.elidedText(q(facts.name), Qt::ElideMiddle, nameWidth);
        painter->setFont(title);
        painter->setPen(primary);
        painter->drawText(QRect(textLeft, top, nameWidth, titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
        if (facts.favorite) {
            // Follows the width of the shortened name as drawn, so the star sits right behind a
            // short name rather than at the column's edge.
            const int x = textLeft + titleMetrics.horizontalAdvance(name) + 4;
            Symbols::paint(
                *painter,
                QRectF(x, top + (titleMetrics.height() - starSide) / 2.0, starSide, starSide),
                "star.fill", DesignTokens::colour(DesignTokens::Colour::favoriteStar, palette));
        }
        painter->setFont(caption);
        painter->setPen(secondary);
        painter->drawText(
            QRect(textLeft, top + titleMetrics.height() + 2, right - textLeft, captionHeight),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(caption).elidedText(q(facts.rowDetail()), Qt::ElideRight,
                                             right - textLeft));
        StatusBadge{facts.status}.paint(*painter, badge, palette);
        break;
    }
    }
    painter->restore();
}

// ---- DocumentTileDelegate ----

DocumentTileDelegate::DocumentTileDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

QSize DocumentTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {columnWidth_, tileHeight};
}

QRect DocumentTileDelegate::pictureRect(const QRect& tile) {
    // The extra 8 px make a 4 px rim around the thumbnail, which paint takes off again and fills
    // when the tile is selected.
    const int width = thumbnailWidth + 8;
    // For an even width center() lies left of the middle: a tile from 0 to 99 gives 49, and adding
    // 1 puts a 60 px picture at 20 to 79, with equal margins.
    return {tile.center().x() + 1 - width / 2, tile.top(), width, thumbnailHeight + 8};
}

QRect DocumentTileDelegate::badgeRect(const QRect& tile) {
    const QRect picture = pictureRect(tile);
    const int side = static_cast<int>(StatusBadge::side);
    return {picture.right() + 1 - 8 - side, picture.top() + 8, side, side};
}

QStringList DocumentTileDelegate::nameLines(const QString& name, const QFont& font, int width) {
    return wrapped(name, font, width, 2);
}

bool DocumentTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    const DocumentListModel* model = listModel(index);
    if (event->type() != QEvent::ToolTip || model == nullptr ||
        model->document(index.row()) == nullptr)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (badgeRect(option.rect).contains(event->pos()))
        QToolTip::showText(event->globalPos(),
                           q(StatusBadge{shownStatus(*model->document(index.row()))}.title()),
                           view);
    else
        QToolTip::hideText();
    return true;
}

void DocumentTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const DocumentListModel* model = listModel(index);
    const StoredDocument* record = model != nullptr ? model->document(index.row()) : nullptr;
    if (record == nullptr)
        return;
    const QPalette& palette = option.palette;
    // Selection comes from the model's own role here, not from option.state as in the rows.
    const bool selected = index.data(DocumentListModel::SelectedRole).toBool();
    const DocumentFacts facts = DocumentFacts::of(*record);
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile = option.rect;
    const QRect picture = pictureRect(tile);
    if (selected) {
        QPainterPath back;
        back.addRoundedRect(QRectF(picture), 6, 6);
        painter->fillPath(back, withAlpha(accent, 0.22));
    }
    paintThumbnail(*painter, picture.adjusted(4, 4, -4, -4), index.data(Qt::DecorationRole),
                   palette);
    StatusBadge{facts.status}.paint(*painter, badgeRect(tile), palette);

    const QFont nameFont = DesignTokens::font(DesignTokens::Font::tileCaptionFont);
    const QFont caption = DesignTokens::font(DesignTokens::Font::captionFont);
    const int width = tile.width() - 8;
    const QStringList lines = nameLines(q(facts.name), nameFont, width);
    const QFontMetrics metrics(nameFont);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int nameHeight = metrics.height() * static_cast<int>(lines.size());
    // Takes the width of the widest line plus 4 px on both sides, so the selection hugs the name.
    // It is worked out for an unselected tile too, since the lines and the counts below take their
    // position from it.
    const QRect nameBox(tile.center().x() + 1 - widest / 2 - 4, picture.bottom() + 1 + 8,
                        widest + 8, nameHeight);
    if (selected) {
        QPainterPath back;
        back.addRoundedRect(QRectF(nameBox), 3, 3);
        painter->fillPath(back, accent);
    }
    painter->setFont(nameFont);
    painter->setPen(selected ? QColor(Qt::white) : palette.color(QPalette::Active, QPalette::Text));
    int y = nameBox.top();
    for (const QString& line : lines) {
        painter->drawText(QRect(tile.left() + 4, y, width, metrics.height()), Qt::AlignHCenter,
                          line);
        y += metrics.height();
    }
    painter->setFont(caption);
    painter->setPen(secondaryText(palette));
    // Hangs from the bottom of the name box, so the counts move up when the name takes one line.
    painter->drawText(
        QRect(tile.left(), nameBox.bottom() + 1 + 8, tile.width(), QFontMetrics(caption).height()),
        Qt::AlignHCenter, q(facts.tileCounts()));
    painter->restore();
}

} // namespace vx
