#pragma once

// A small generated document for the view tests: two tables (the second
// flagged for review) with cells in every mark, on pages 1 and 2.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "WorkspaceFixtures.h"

namespace vx::testing {

// A cell of one fragment from `source` at `confidence`.
inline Cell markedCell(const std::string& text, int page, TextSource source, double confidence,
                       int row, int column) {
    const BoundingBox box{0.1 + column * 0.15, 0.1 + row * 0.03, 0.12, 0.02};
    return cellFromFragments({fragmentAt(text, page, box, source, confidence)});
}

struct ViewWorld {
    TestWorld world;
    std::shared_ptr<Workspace> workspace;
    Uuid first;
    Uuid second;

    // Table 1 (page index 0): a header row and four body rows, with cells
    // low (1), recovered (2), edited (4), filled down (8), low+recovered (1|2)
    // and recovered+edited (2|4). Table 2 (page index 1): flagged, 3 × 2.
    explicit ViewWorld(bool differentiate = false) {
        if (differentiate)
            world.settings.setBool("differentiateWithoutColor", true);
        Page one = pageAt(0);
        Page two = pageAt(1);
        ExtractedTable a = gridTable(one,
                                     {{"Date", "Details", "Amount"},
                                      {"01/05", "Coffee", "3.50"},
                                      {"02/05", "Rent", "900.00"},
                                      {"03/05", "", "12.00"},
                                      {"04/05", "Books", "40.00"}},
                                     {}, 1);
        a.rows[1][1] = markedCell("Coffee", 0, TextSource::ocr, 0.1, 1, 1);       // 1
        a.rows[1][2] = markedCell("3.50", 0, TextSource::recovered, 0.9, 1, 2);   // 2
        a.rows[2][1] = markedCell("Rent", 0, TextSource::userEdit, 1.0, 2, 1);    // 4
        a.rows[2][0] = markedCell("02/05", 0, TextSource::filledDown, 0.9, 2, 0); // 8
        {
            Cell both = markedCell("12.00", 0, TextSource::recovered, 0.1, 3, 2); // 1|2
            a.rows[3][2] = both;
        }
        {
            Cell cell = markedCell("40.00", 0, TextSource::recovered, 0.9, 4, 2);
            cell.fragments.push_back(
                fragmentAt("40.00", 0, {0.4, 0.22, 0.1, 0.02}, TextSource::userEdit, 1.0));
            a.rows[4][2] = cell; // 2|4
        }
        ExtractedTable b =
            gridTable(two, {{"Total", "Sum"}, {"A", "1.00"}, {"B", "2.00"}}, {}, 0, true);
        one.tables = {a};
        two.tables = {b};
        first = a.id;
        second = b.id;
        StoredDocument record = recordOf({one, two});
        record.document.documentType = DocumentType::bankStatement;
        workspace = world.open(record);
    }
};

inline void sendKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                    const QString& text = {}, bool repeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
    QApplication::sendEvent(widget, &press);
}

} // namespace vx::testing
