/*
 * Turns the workspace's pages into one flat list of rows (a heading for each page, then its text
 * lines or a note) and paints them with find highlights, a selection bar and badges. The selection
 * is kept in the workspace: clicks and arrow keys change it there, and the change comes back
 * through `propertyChanged` to move the list. A new item or a flip of the furniture switch
 * rebuilds the rows, while a new find query just repaints them and recounts. The same match search
 * serves both the painted highlights and the count. Page text leaves by the clipboard or by a save
 * flow whose dialogs can be replaced.
 */
#include "app/documentview/TextPane.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/documentview/Panes.h"
#include "app/documentview/QtText.h"
#include "app/widgets/SaveDialog.h"
#include "export/ExportFlows.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

using DesignTokens::Colour;
using DesignTokens::Font;

// These roles are how a row tells its kind to the delegate, the click handler and the row
// searches. Headings and notes carry a page but no line index, so code that reads `indexRole` has
// to rule out the other kinds first.
constexpr int headingRole = Qt::UserRole + 1;
constexpr int pageRole = Qt::UserRole + 2;
constexpr int indexRole = Qt::UserRole + 3;
constexpr int emptyRole = Qt::UserRole + 4;     // the page's "No text on this page." row
constexpr int furnitureRole = Qt::UserRole + 5; // the badge word of a furniture line
constexpr int paragraphRole = Qt::UserRole + 6;
// Shared by the heading rows, the pinned heading and the scroll correction in `syncSelection`; the
// pinned heading covers a scrolled heading exactly because the heights agree.
constexpr int headingHeight = 24;
constexpr int lineInset = 12;
// Added to a row's height in `sizeHint` and taken off its top in `paint`; the two must change
// together or the text of a paragraph's first line moves off centre.
constexpr int paragraphSpace = 8;
constexpr int badgeHeight = 14;

// The badge word of a running header, footer or watermark; empty for body text.
QString furnitureWord(const std::optional<TextRole>& role) {
    // Body lines and lines without a role both give an empty word, which `paint` reads as "no
    // badge, normal text colour".
    if (!role)
        return {};
    switch (*role) {
    case TextRole::pageHeader:
        return QStringLiteral("header");
    case TextRole::pageFooter:
        return QStringLiteral("footer");
    case TextRole::watermark:
        return QStringLiteral("watermark");
    default:
        return {};
    }
}

using DesignTokens::withAlpha;

// Used for the heading rows and for the pinned label, so that one can stand in for the other
// without a visible jump.
QFont headingFont() {
    QFont font = DesignTokens::font(Font::calloutFont);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Draws a page heading, the empty page's note, or a line with its find
// matches, its selection bar and, for page furniture, its badge.
class LineDelegate : public QStyledItemDelegate {
public:
    // The find field is borrowed, not owned, and its text is read at paint time. A repaint is
    // therefore enough to show a new query, but the field must live as long as rows are painted.
    LineDelegate(const QLineEdit* find, QObject* parent)
        : QStyledItemDelegate(parent)
        , find_(find) {}

    // Layers go down in order: selection tint and bar, find highlights, then the text, so that
    // neither fill covers the letters. Headings and notes return early and show neither selection
    // nor matches.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The list shares this painter between rows, so each way out of the method has to call
        // `restore`, or one row's font and pen would leak into the next.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = option.palette;
        const QString text = index.data(Qt::DisplayRole).toString();
        const QColor secondary = colours.color(QPalette::PlaceholderText);
        if (index.data(headingRole).toBool()) {
            painter->fillRect(option.rect, colours.color(QPalette::Window));
            painter->setFont(headingFont());
            painter->setPen(secondary);
            painter->drawText(option.rect.adjusted(lineInset, 0, -lineInset, 0), Qt::AlignVCenter,
                              text);
            painter->restore();
            return;
        }
        if (index.data(emptyRole).toBool()) {
            painter->setFont(DesignTokens::font(Font::bodyFont));
            painter->setPen(secondary);
            painter->drawText(option.rect.adjusted(lineInset, 0, -lineInset, 0), Qt::AlignVCenter,
                              text);
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const QColor accent = DesignTokens::colour(Colour::accentForeground, colours);
        if (selected) {
            painter->fillRect(option.rect, withAlpha(colours.color(QPalette::Highlight), 0.14));
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()),
                              accent);
        }
        const QFont font = DesignTokens::font(Font::calloutFont);
        painter->setFont(font);
        // Only the text area moves down by the paragraph gap; the selection fill above used the
        // full row, so a selected first line of a paragraph is tinted across the gap too.
        const int top = index.data(paragraphRole).toBool() ? paragraphSpace : 0;
        const QRect area = option.rect.adjusted(lineInset, top, -lineInset, 0);
        const QFontMetrics metrics(font);
        for (const auto& [start, length] : findMatches(text, find_->text())) {
            // Match offsets are UTF-16 units, the same units `QString::left` and `mid` count in. A
            // match of (3, 2) starts after the width of the first three units and is as wide as
            // the next two.
            const int left = metrics.horizontalAdvance(text.left(start));
            const int width = metrics.horizontalAdvance(text.mid(start, length));
            painter->fillRect(QRect(area.left() + left, area.top() + 2, width, area.height() - 4),
                              DesignTokens::colour(Colour::findHighlight, colours));
        }
        const QString badge = index.data(furnitureRole).toString();
        // Readable colours are worked out against an opaque ground, so the selection tint is
        // blended over the base here. Its 0.14 must stay equal to the strength painted for the
        // selected row, or the contrast is judged on the wrong colour.
        const QColor under =
            selected ? DesignTokens::over(withAlpha(colours.color(QPalette::Highlight), 0.14),
                                          colours.color(QPalette::Base))
                     : colours.color(QPalette::Base);
        const FurnitureColours furniture = furnitureColours(colours, under);
        painter->setPen(badge.isEmpty() ? colours.color(QPalette::Text) : furniture.text);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text);
        if (!badge.isEmpty()) {
            const QFont badgeFont = DesignTokens::font(Font::badgeFont);
            const QFontMetrics badgeMetrics(badgeFont);
            // The badge follows the text at a gap of 8 pixels, measured with the line's font and
            // not the badge's.
            const int left = area.left() + metrics.horizontalAdvance(text) + 8;
            // The half pixel makes up for `QRect::center` rounding down: in an area 21 pixels high
            // from 0 the centre is 10, so the capsule runs from 3.5 to 17.5, around the true
            // middle of 10.5. The extra width of 8 leaves 4 pixels on either side of the word.
            const QRectF capsule(left, area.center().y() - badgeHeight / 2.0 + 0.5,
                                 badgeMetrics.horizontalAdvance(badge) + 8, badgeHeight);
            QPainterPath path;
            path.addRoundedRect(capsule, badgeHeight / 2.0, badgeHeight / 2.0);
            painter->fillPath(path, furniture.badgeFill);
            painter->setFont(badgeFont);
            painter->setPen(furniture.badgeText);
            painter->drawText(capsule, Qt::AlignCenter, badge);
        }
        painter->restore();
    }

    // The width comes from the base class and the height is replaced by kind of row. With a
    // callout font 16 pixels high, a line takes 20 pixels, or 28 when it starts a paragraph.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(headingRole).toBool())
            size.setHeight(headingHeight);
        else if (index.data(emptyRole).toBool())
            size.setHeight(QFontMetrics(DesignTokens::font(Font::bodyFont)).height() + 24);
        else
            size.setHeight(QFontMetrics(DesignTokens::font(Font::calloutFont)).height() + 4 +
                           (index.data(paragraphRole).toBool() ? paragraphSpace : 0));
        return size;
    }

private:
    const QLineEdit* find_;
};

// The list's focus ring, laid over its viewport and letting clicks through.
class FocusRingOverlay : public QWidget {
public:
    // A child of the viewport, so it lies over the rows, while the focus it reports is that of the
    // list itself.
    FocusRingOverlay(QAbstractScrollArea* list)
        : QWidget(list->viewport())
        , list_(list) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Focus is looked up at paint time, so the overlay needs an `update` whenever the list
        // gains or loses focus; the pane's event filter sends it.
        if (!list_->hasFocus())
            return;
        QPainter painter(this);
        drawFocusRing(painter, rect(), palette());
    }

private:
    QAbstractScrollArea* list_;
};

} // namespace

FurnitureColours furnitureColours(const QPalette& palette, const QColor& background) {
    // Furniture is dimmed, as tertiary text, only as far as it stays
    // readable; the badge's word is small text on its capsule.
    const QColor fill = DesignTokens::colour(Colour::tagFill, palette);
    // The blended capsule colour is used just to measure the contrast of the badge's word. The
    // unblended fill is what gets returned, since the painter lays it over the same background
    // itself.
    const QColor capsule = DesignTokens::over(fill, background);
    return {DesignTokens::readableText(palette, background, 0.6),
            DesignTokens::readableText(palette, capsule, 0.6, DesignTokens::smallTextContrast),
            fill};
}

std::string textLineAccessibleText(const TextLine& line) {
    if (!line.role)
        return line.text;
    switch (*line.role) {
    case TextRole::pageHeader:
        return line.text + ", page header";
    case TextRole::pageFooter:
        return line.text + ", page footer";
    case TextRole::watermark:
        return line.text + ", watermark";
    default:
        return line.text;
    }
}

std::string suggestedTextFileName(const std::string& name, const std::string& extension) {
    return ExportFlows::removingPathExtension(name) + "." + extension;
}

std::string textContentType(const std::string& extension) {
    return extension == "md" ? "text/markdown" : "text/plain";
}

// `choose` must be set, as it is called without a check, and an empty result ends the export with
// nothing written. `alert` may be left empty, in which case a failed write is not reported.
void exportPageText(const std::string& text, const std::string& name, const std::string& extension,
                    const PageTextSaving& saving) {
    const auto file =
        saving.choose(suggestedTextFileName(name, extension), textContentType(extension));
    if (!file)
        return;
    try {
        ExportFlows::writeAtomically(*file, Bytes(text.begin(), text.end()));
    } catch (const std::exception& error) {
        if (saving.alert)
            saving.alert(error.what());
    }
}

// Both callbacks hold the bare `parent` pointer, so the result must not be used after that widget
// is gone. The pane passes itself and keeps the result as a member, which meets this.
PageTextSaving PageTextSaving::dialogs(QWidget* parent) {
    PageTextSaving saving;
    saving.choose = [parent](const std::string& suggested, const std::string& type) {
        return chooseSaveFile(parent, {QObject::tr("Export Text"), suggested, type});
    };
    saving.alert = [parent](const std::string& message) {
        QMessageBox::warning(parent, QObject::tr("The file could not be saved"), qtext(message));
    };
    return saving;
}

// Searches the folded UTF-8 text, then maps byte positions back to UTF-16 through two parallel
// tables of grapheme starts. For "éab" and the query "AB", with é as two bytes, the starts are 0,
// 2, 3, 4 in bytes and 0, 1, 2, 3 in units; the hit at bytes 2 to 4 becomes (1, 2).
std::vector<std::pair<int, int>> findMatches(const QString& text, const QString& query) {
    std::vector<std::pair<int, int>> matches;
    const std::string needle = text::caseFolded(query.toStdString());
    // Needed for more than speed: an empty needle is found at every position and would move `from`
    // on by nothing, so the loop below would never end.
    if (needle.empty())
        return matches;
    // The line folded grapheme by grapheme, remembering where each one starts
    // in the folded text and in the line's UTF-16 units.
    const std::string line = text.toStdString();
    std::string folded;
    std::vector<std::size_t> foldedStarts;
    std::vector<int> unitStarts;
    int units = 0;
    for (std::string_view grapheme : text::graphemes(line)) {
        foldedStarts.push_back(folded.size());
        unitStarts.push_back(units);
        folded += text::caseFolded(grapheme);
        // Counted in UTF-16 because the callers index a `QString`: an emoji outside the basic
        // plane is four bytes in UTF-8 but two units here.
        units += static_cast<int>(
            QString::fromUtf8(grapheme.data(), static_cast<qsizetype>(grapheme.size())).size());
    }
    // One closing entry past the last grapheme, so that a match running to the end of the line
    // finds its end boundary.
    foldedStarts.push_back(folded.size());
    unitStarts.push_back(units);
    std::size_t from = 0;
    while (true) {
        const std::size_t found = folded.find(needle, from);
        if (found == std::string::npos)
            break;
        // Only matches that begin and end on grapheme boundaries count.
        const auto begin = std::find(foldedStarts.begin(), foldedStarts.end(), found);
        const auto end = std::find(foldedStarts.begin(), foldedStarts.end(), found + needle.size());
        // Rejects a hit inside a grapheme: the query "e" does match the first byte of an "e"
        // followed by a combining accent, but byte 1 is no boundary. The search resumes one byte
        // on, not a whole needle on, so a good match overlapping the rejected one is still found.
        if (begin == foldedStarts.end() || end == foldedStarts.end()) {
            from = found + 1;
            continue;
        }
        const int first = unitStarts[static_cast<std::size_t>(begin - foldedStarts.begin())];
        const int last = unitStarts[static_cast<std::size_t>(end - foldedStarts.begin())];
        matches.emplace_back(first, last - first);
        // Continuing after the match keeps matches from overlapping: "aa" in "aaaa" gives (0, 2)
        // and (2, 2), and in "aaa" just (0, 2).
        from = found + needle.size();
    }
    return matches;
}

// The order matters in places: the find field must exist before the delegate that reads it, and
// `rebuild` comes last because it touches the switch, the count, the list and the pinned heading.
TextPane::TextPane(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace))
    , saving_(PageTextSaving::dialogs(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(30);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    bar->setFont(DesignTokens::font(Font::calloutFont));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto* glass = new QLabel(bar);
    glass->setPixmap(Icons::icon("magnifyingglass").pixmap(14, 14));
    row->addWidget(glass);
    find_ = new QLineEdit(bar);
    find_->setPlaceholderText(tr("Find in text"));
    find_->setFrame(false);
    find_->setClearButtonEnabled(true);
    row->addWidget(find_, 1);
    count_ = new QLabel(bar);
    count_->setFont(DesignTokens::font(Font::captionFont));
    count_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(count_);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard mnemonic.
    furniture_ = new QCheckBox(tr("Headers && footers"), bar);
    furniture_->setToolTip(
        tr("Running headers and footers are kept out of tables; show them here (dimmed)"));
    row->addWidget(furniture_);
    share_ = new QToolButton(bar);
    share_->setIcon(Icons::icon("square.and.arrow.up"));
    share_->setAccessibleName(tr("Share"));
    share_->setAutoRaise(true);
    share_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(share_);
    menu->addAction(tr("Copy Page Text"), this, &TextPane::copyPageText);
    menu->addAction(tr("Copy All Text"), this, &TextPane::copyAllText);
    menu->addSeparator();
    menu->addAction(tr("Export Plain Text\u2026"), this, [this] { exportText(false); });
    menu->addAction(tr("Export Markdown\u2026"), this, [this] { exportText(true); });
    share_->setMenu(menu);
    row->addWidget(share_);
    column->addWidget(bar);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);
    list_ = new QListView(this);
    list_->setFrameShape(QFrame::NoFrame);
    // Row heights differ by kind and by paragraph start, so the view must ask for each row's size.
    list_->setUniformItemSizes(false);
    // `syncSelection` shifts the scroll bar by a number of pixels, which holds only while the bar
    // counts pixels and not rows.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setItemDelegate(new LineDelegate(find_, list_));
    model_ = new QStandardItemModel(this);
    list_->setModel(model_);
    // Two filters with different work: the list's own events bring keys and focus changes, the
    // viewport's bring resizes.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    column->addWidget(list_, 1);
    // The current page's heading, laid over the top of the list while the
    // page's own heading row is scrolled away; drawn as that row is.
    pinned_ = new QLabel(list_->viewport());
    // The same inset as `lineInset`, so the pinned text sits exactly over the heading row's text.
    pinned_->setContentsMargins(12, 0, 12, 0);
    pinned_->setFont(headingFont());
    // Its own roles: a child of the list's viewport would take the list's.
    pinned_->setBackgroundRole(QPalette::Window);
    pinned_->setForegroundRole(QPalette::PlaceholderText);
    pinned_->setAutoFillBackground(true);
    pinned_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pinned_->hide();
    // Created after the pinned heading and therefore stacked above it, so the ring's top edge is
    // not hidden.
    ring_ = new FocusRingOverlay(list_);
    ring_->setGeometry(list_->viewport()->rect());

    // A query hides no rows, so the model, the selection and the scroll position stay as they are.
    connect(find_, &QLineEdit::textChanged, this, [this] {
        count_->setText(countText());
        list_->viewport()->update();
    });
    connect(furniture_, &QCheckBox::toggled, this, [this](bool on) {
        workspace_->setShowFurniture(on);
        // The page veils over hidden furniture come or go at once.
        workspace_->refreshHighlights();
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TextPane::updatePinned);
    // Clicks on headings and notes are ignored, since they stand for no line. For a line, the
    // handler sets the workspace's selection and leaves the list to follow from the resulting
    // property change.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.data(headingRole).toBool() || index.data(emptyRole).toBool())
            return;
        workspace_->selectLine(
            TextLineRef{index.data(pageRole).toInt(), index.data(indexRole).toInt()});
        list_->setFocus(Qt::MouseFocusReason);
    });
    // The way back from the workspace to the view. Changes made elsewhere, such as a line selected
    // outside this pane, arrive here just like the pane's own.
    connect(workspace_.get(), &Workspace::propertyChanged, this,
            [this](Workspace::Property property) {
                if (property == Workspace::Property::showFurniture ||
                    property == Workspace::Property::item)
                    rebuild();
                else if (property == Workspace::Property::selectedLine)
                    syncSelection();
                else if (property == Workspace::Property::followPage)
                    followPage();
            });
    // The signals above report changes, not the present state, so the first fill has to be done by
    // hand.
    rebuild();
}

// The one filter behind the rows, the match count and the copied page text, which keeps the three
// in step with the furniture switch. Lines with no role count as body text.
std::vector<TextLine> TextPane::visibleLines(int page) const {
    std::vector<TextLine> lines;
    for (const TextLine& line : workspace_->textLines(page))
        if (workspace_->showFurniture() || !line.role || *line.role == TextRole::body)
            lines.push_back(line);
    return lines;
}

void TextPane::rebuild() {
    {
        // Without the block, setting the box would fire `toggled` and write the value back to the
        // workspace in the middle of a rebuild.
        QSignalBlocker block(furniture_);
        furniture_->setChecked(workspace_->showFurniture());
    }
    // Clearing the model also drops the view's current row and selection, which is why
    // `syncSelection` has to run again at the end.
    model_->clear();
    const int pages = static_cast<int>(workspace_->item().document.pages.size());
    for (int page = 0; page < pages; ++page) {
        auto* heading = new QStandardItem(tr("Page %1").arg(page + 1));
        heading->setData(true, headingRole);
        heading->setData(page, pageRole);
        // Enabled but not selectable, so the view does not mark a heading as selected.
        heading->setFlags(Qt::ItemIsEnabled);
        model_->appendRow(heading);
        const std::vector<TextLine> lines = visibleLines(page);
        // Also true for a page whose only lines are furniture while the switch is off.
        if (lines.empty()) {
            auto* note = new QStandardItem(tr("No text on this page."));
            note->setData(true, emptyRole);
            note->setData(page, pageRole);
            note->setFlags(Qt::ItemIsEnabled);
            model_->appendRow(note);
        }
        for (const TextLine& line : lines) {
            auto* item = new QStandardItem(qtext(line.text));
            item->setData(false, headingRole);
            // The line's own id is stored, not its place among the visible rows. If a hidden
            // header has index 0, the first row shown still carries index 1, and a click on it
            // selects the right line.
            item->setData(line.id.page, pageRole);
            item->setData(line.id.index, indexRole);
            item->setData(line.startsParagraph, paragraphRole);
            const QString word = furnitureWord(line.role);
            item->setData(word, furnitureRole);
            item->setData(qtext(textLineAccessibleText(line)), Qt::AccessibleTextRole);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            model_->appendRow(item);
        }
    }
    count_->setText(countText());
    syncSelection();
    updatePinned();
}

// Brings the list to the workspace's selection by searching for the row with the same page and
// index; it never writes to the workspace, so the two cannot chase each other.
void TextPane::syncSelection() {
    const auto selected = workspace_->selectedLine();
    if (!selected) {
        list_->clearSelection();
        return;
    }
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (!index.data(headingRole).toBool() && index.data(pageRole).toInt() == selected->page &&
            index.data(indexRole).toInt() == selected->index) {
            // Making the row current also selects it, which gives the delegate the selected state
            // it paints from.
            list_->setCurrentIndex(index);
            list_->scrollTo(index);
            // Not under the pinned heading.
            updatePinned();
            // `scrollTo` knows nothing of the label laid over the viewport and may leave the row
            // beneath it. A row at 10 is scrolled back by 24 - 10 = 14 pixels and ends at 24, just
            // below the pinned heading.
            const int top = list_->visualRect(index).top();
            if (!pinned_->isHidden() && top < headingHeight)
                list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->value() -
                                                     (headingHeight - top));
            return;
        }
    }
}

void TextPane::followPage() {
    const auto page = workspace_->followPage();
    if (!page)
        return;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (index.data(headingRole).toBool() && index.data(pageRole).toInt() == *page) {
            // The heading row goes to the very top, so the pinned copy is not needed there and the
            // update that follows hides it.
            list_->scrollTo(index, QAbstractItemView::PositionAtTop);
            updatePinned();
            return;
        }
    }
}

// Takes the page from whichever row lies at the top edge, so it must run after anything that
// scrolls, resizes or refills the list. With the heading row at 0 the label is hidden; at -5 the
// row is partly cut off and the label covers it. An empty list has no row there and hides it too.
void TextPane::updatePinned() {
    const QModelIndex top = list_->indexAt(QPoint(4, 0));
    // At a page's top its own heading row is in view: no second one over it.
    if (!top.isValid() || (top.data(headingRole).toBool() && list_->visualRect(top).top() >= 0)) {
        pinned_->hide();
        return;
    }
    // Pages are stored from 0 and shown from 1.
    pinned_->setText(tr("Page %1").arg(top.data(pageRole).toInt() + 1));
    pinned_->setGeometry(0, 0, list_->viewport()->width(), headingHeight);
    pinned_->show();
}

QString TextPane::pinnedHeading() const {
    // `isHidden` asks whether the label itself was hidden, so the answer also holds while the pane
    // as a whole is not on screen.
    return pinned_->isHidden() ? QString() : pinned_->text();
}

void TextPane::setQuery(const QString& query) {
    find_->setText(query);
}

// Counts lines that have at least one match, so a line with two hits adds 1. It goes through all
// pages again on each call and leaves out furniture that is switched off.
int TextPane::matchCount() const {
    const QString query = find_->text();
    if (query.isEmpty())
        return 0;
    int count = 0;
    const int pages = static_cast<int>(workspace_->item().document.pages.size());
    for (int page = 0; page < pages; ++page)
        for (const TextLine& line : visibleLines(page))
            if (!findMatches(qtext(line.text), query).empty())
                ++count;
    return count;
}

QString TextPane::countText() const {
    if (find_->text().isEmpty())
        return {};
    const int count = matchCount();
    return count == 1 ? tr("1 match") : tr("%1 matches").arg(count);
}

// Copies the current page as the list shows it, furniture included when the switch is on, with
// line breaks between lines and none at the end.
void TextPane::copyPageText() {
    QString text;
    for (const TextLine& line : visibleLines(workspace_->currentPage())) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += qtext(line.text);
    }
    copyToClipboard(text, true);
}

void TextPane::copyAllText() {
    copyToClipboard(qtext(workspace_->pageText(false)), true);
}

void TextPane::copyToClipboard(const QString& text, bool toast) {
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
    if (toast)
        workspace_->setToast("Copied text");
}

// The flag picks both the form of the text and the extension, which must agree. A display name,
// when there is one, goes before the document's source name as the suggested file name.
void TextPane::exportText(bool markdown) {
    const std::string text = workspace_->pageText(markdown);
    const auto& item = workspace_->item();
    const std::string name = item.displayName ? *item.displayName : item.document.sourceName;
    exportPageText(text, name, markdown ? "md" : "txt", saving_);
}

void TextPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns; taking focus then would pull it away from where the user left it.
    if (!event->spontaneous())
        list_->setFocus(Qt::OtherFocusReason);
}

// Resizes and focus changes are watched but passed on, so the list still handles them; the keys
// used here return true and stop.
bool TextPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        updatePinned();
        // The filters are installed before the ring is created, so an early event can arrive while
        // the pointer is still null.
        if (ring_ != nullptr)
            ring_->setGeometry(list_->viewport()->rect());
    }
    if (watched != list_)
        return QWidget::eventFilter(watched, event);
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        ring_ != nullptr) {
        ring_->raise();
        ring_->update();
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // Accepting the override tells Qt to deliver the copy keys here as an ordinary key
            // press, which the next block handles, instead of triggering a shortcut.
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // Looks through the unfiltered lines, so a selected furniture line can be copied even
            // after it was hidden. The key is used up even without a selection, which keeps the
            // list view's own copy from running.
            if (const auto selected = workspace_->selectedLine())
                for (const TextLine& line : workspace_->textLines(selected->page))
                    if (line.id == *selected) {
                        copyToClipboard(qtext(line.text), false);
                        break;
                    }
            return true;
        }
        // Arrow keys are kept from the list, whose own current row would otherwise move apart from
        // the workspace's selection. Other keys, such as Page Down, fall through to it.
        switch (key->key()) {
        case Qt::Key_Up:
            workspace_->moveLineSelection(-1);
            return true;
        case Qt::Key_Down:
            workspace_->moveLineSelection(1);
            return true;
        case Qt::Key_Escape:
            workspace_->selectLine(std::nullopt);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vx
