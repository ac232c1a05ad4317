// The text pane: find, the furniture switch, copies, keys, and the page-text
// save flow.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "../DarkPalette.h"
#include "DocumentViewFixtures.h"
#include "app/common/DesignTokens.h"
#include "app/documentview/TextPane.h"

namespace vx {
namespace {

using testing::fragmentAt;
using testing::pageAt;
using testing::recordOf;
using testing::TestWorld;

// Matches come as pairs of start and length, so "an" in "Banana" gives {1, 2} and {3, 2}. After
// "ana" at 1 the search goes on at 4, which skips the overlapping one at 3. An empty query finds
// nothing instead of matching at every position.
TEST(FindMatches, NonOverlappingAndCaseInsensitive) {
    EXPECT_EQ(findMatches(QStringLiteral("Banana"), QStringLiteral("an")),
              (std::vector<std::pair<int, int>>{{1, 2}, {3, 2}}));
    EXPECT_EQ(findMatches(QStringLiteral("Banana"), QStringLiteral("ana")).size(), 1u);
    EXPECT_EQ(findMatches(QStringLiteral("Total due"), QStringLiteral("TOTAL")).size(), 1u);
    EXPECT_TRUE(findMatches(QStringLiteral("Banana"), QString()).empty());
}

// Builds a page with one fragment for each given text, from top to bottom. A role of nullopt
// leaves the line without one, as for ordinary text.
Page pageWithLines(int index,
                   const std::vector<std::pair<std::string, std::optional<TextRole>>>& lines) {
    Page page = pageAt(index);
    double y = 0.1;
    for (const auto& [text, role] : lines) {
        TextFragment fragment = fragmentAt(text, index, {0.1, y, 0.5, 0.02});
        fragment.role = role;
        page.fragments.push_back(fragment);
        // Fragments are 0.02 high and 0.05 apart, so they don't touch and each text stays a line
        // of its own. Eighteen lines, the most used here, put the last at 0.95.
        y += 0.05;
    }
    return page;
}

// Two pages with four lines in all, of which just "Running header" counts as furniture. The tests'
// row and match counts follow from these texts, so changing one of them changes the expected
// numbers.
struct TextWorld {
    TestWorld world;
    std::shared_ptr<Workspace> workspace;
    TextWorld() {
        workspace = world.open(recordOf({pageWithLines(0, {{"Running header", TextRole::pageHeader},
                                                           {"Total due", std::nullopt},
                                                           {"Balance", std::nullopt}}),
                                         pageWithLines(1, {{"Second page", std::nullopt}})}));
    }
};

// Hiding the furniture has to reach the list, the match count and the copied text alike, and
// showing it again has to bring the line back.
TEST(TextPane, FurnitureSwitchChangesListCountAndCopies) {
    TextWorld text;
    auto& ws = *text.workspace;
    TextPane pane(text.workspace);
    pane.setQuery(QStringLiteral("e"));
    const int withFurniture = pane.matchCount();
    // One heading row for each of the 2 pages plus the 4 lines; hiding the furniture leaves 3
    // lines and both headings.
    EXPECT_EQ(pane.list()->model()->rowCount(), 2 + 4);
    ws.setShowFurniture(false);
    EXPECT_EQ(pane.list()->model()->rowCount(), 2 + 3);
    // The count goes by lines, not by occurrences: "Running header" holds two "e"s, yet hiding it
    // lowers the count by one.
    EXPECT_EQ(pane.matchCount(), withFurniture - 1);
    pane.setQuery(QStringLiteral("TOTAL"));
    EXPECT_EQ(pane.matchCount(), 1);
    // Copies the lines of the first page only, joined by line breaks and without the list's "Page
    // 1" heading.
    pane.copyPageText();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Total due\nBalance"));
    EXPECT_EQ(ws.toast(), std::optional<std::string>("Copied text"));
    ws.setShowFurniture(true);
    pane.copyPageText();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Running header\nTotal due\nBalance"));
}

// The spoken text names the kind of furniture after the line, while body text and text without a
// role are spoken as they are. The switch must then change the rows and redraw the page overlay.
TEST(TextPane, FurnitureIsNamedEmptyPagesSaySoAndTheSwitchRedrawsThePage) {
    struct Case {
        std::optional<TextRole> role;
        std::string spoken;
    };
    for (const Case& c : {Case{TextRole::pageHeader, "Top, page header"},
                          Case{TextRole::pageFooter, "Top, page footer"},
                          Case{TextRole::watermark, "Top, watermark"}, Case{TextRole::body, "Top"},
                          Case{std::nullopt, "Top"}}) {
        TextLine line;
        line.text = "Top";
        line.role = c.role;
        EXPECT_EQ(textLineAccessibleText(line), c.spoken);
    }
    TestWorld world;
    auto workspace = world.open(recordOf(
        {pageWithLines(0, {{"Bank plc", TextRole::pageHeader}, {"Total due", std::nullopt}}),
         pageWithLines(1, {{"Page 2 of 2", TextRole::pageFooter}})}));
    TextPane pane(workspace);
    // Writes each row as its spoken text, a bar and its shown text. Headings have no spoken text
    // of their own, so their rows begin with the bar.
    const auto rows = [&] {
        QStringList shown;
        for (int row = 0; row < pane.list()->model()->rowCount(); ++row)
            shown << pane.list()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString() +
                         "|" + pane.list()->model()->index(row, 0).data().toString();
        return shown;
    };
    EXPECT_EQ(rows(),
              (QStringList{"|Page 1", "Bank plc, page header|Bank plc", "Total due|Total due",
                           "|Page 2", "Page 2 of 2, page footer|Page 2 of 2"}));
    // Takes the place of a page's overlay and only counts how often it is asked to redraw.
    struct Redraws : PageOverlayHandle {
        int count = 0;
        int pageIndex() const override { return 0; }
        void redraw() override { ++count; }
        void focusIfActive() override {}
    } overlay;
    workspace->viewer().addOverlay(&overlay);
    // The doubled ampersand is Qt's way to write a plain one in a button text; a single one would
    // mark a keyboard shortcut.
    EXPECT_EQ(pane.furnitureSwitch()->text(), "Headers && footers");
    pane.furnitureSwitch()->click();
    EXPECT_FALSE(workspace->showFurniture());
    EXPECT_GE(overlay.count, 1); // the veils over hidden furniture show at once
    // The viewer was given the address of a local object, so it has to be taken out before the
    // test ends and the object is gone.
    workspace->viewer().removeOverlay(&overlay);
    // Page 2 held nothing but its footer. With that hidden, the page keeps its heading and gets a
    // row that says so, rather than standing empty.
    EXPECT_EQ(rows(),
              (QStringList{"|Page 1", "Total due|Total due", "|Page 2", "|No text on this page."}));
}

// A running header or footer is dimmed below body text, and its badge is small
// text on a capsule: both stay readable on the list and on the selection, in
// the toolkit's light palette and in a dark one.
TEST(TextPane, FurnitureLinesAndBadgesReadInLightAndDark) {
    const QPalette dark = testing::darkPalette();
    const QPalette light;
    // Makes sure that the second palette really counts as dark; otherwise both rounds could test
    // light colours.
    ASSERT_TRUE(DesignTokens::isDark(dark));
    for (const QPalette& palette : {light, dark}) {
        const QColor base = palette.color(QPalette::Base);
        // The selected row's ground is the highlight at 14 % laid over the base, mixed to the
        // colour that is really seen.
        const QColor selected = DesignTokens::over(
            DesignTokens::withAlpha(palette.color(QPalette::Highlight), 0.14), base);
        for (const QColor& under : {base, selected}) {
            const FurnitureColours shades = furnitureColours(palette, under);
            // The badge's text stands on its capsule, so the capsule's fill is first laid over the
            // row's ground and the text is measured against the result.
            const QColor capsule = DesignTokens::over(shades.badgeFill, under);
            SCOPED_TRACE(::testing::Message() << "dark " << DesignTokens::isDark(palette));
            EXPECT_GE(DesignTokens::contrastRatio(shades.text, under),
                      DesignTokens::minimumTextContrast);
            EXPECT_GE(DesignTokens::contrastRatio(shades.badgeText, capsule),
                      DesignTokens::minimumTextContrast);
            // Still quieter than the body text.
            EXPECT_LT(DesignTokens::contrastRatio(shades.text, under),
                      DesignTokens::contrastRatio(
                          DesignTokens::over(palette.color(QPalette::Text), under), under));
        }
    }
}

// An empty query shows no count at all, which differs from "0 matches" for a query that finds
// nothing, and one match takes the singular.
TEST(TextPane, FindPromptMatchCountAndShareMenu) {
    TextWorld text;
    TextPane pane(text.workspace);
    EXPECT_EQ(pane.findField()->placeholderText(), "Find in text");
    // "a" gives 4 because each of the four lines contains it; "Balance" holds two and still counts
    // once.
    for (const auto& [query, shown] : std::vector<std::pair<QString, QString>>{
             {"", ""}, {"zzz", "0 matches"}, {"TOTAL", "1 match"}, {"a", "4 matches"}}) {
        pane.setQuery(query);
        EXPECT_EQ(pane.countText(), shown) << query.toStdString();
    }
    // Separators are written as "---", so the comparison checks the grouping of the menu as well
    // as its order.
    QStringList items;
    for (QAction* action : pane.shareButton()->menu()->actions())
        items << (action->isSeparator() ? "---" : action->text());
    EXPECT_EQ(items, (QStringList{"Copy Page Text", "Copy All Text", "---",
                                  "Export Plain Text\u2026", "Export Markdown\u2026"}));
}

// The list has the focus when the pane opens, scrolls to the page that the viewer reports, and
// takes the focus back from the find field on a click.
TEST(TextPane, TheListTakesFocusAndFollowsThePageTheUserScrollsTo) {
    TestWorld world;
    std::vector<std::pair<std::string, std::optional<TextRole>>> lines;
    // Three pages of 18 lines and a heading make 57 rows, far more than the 300 high pane can
    // show, so the third page has to be scrolled to.
    for (int i = 0; i < 18; ++i)
        lines.emplace_back("Line " + std::to_string(i), std::nullopt);
    auto workspace = world.open(
        recordOf({pageWithLines(0, lines), pageWithLines(1, lines), pageWithLines(2, lines)}));
    TextPane pane(workspace);
    pane.resize(400, 300);
    pane.show();
    QApplication::setActiveWindow(&pane);
    // Qt gives the keyboard focus only within the active window, so the focus checks have to wait
    // for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    EXPECT_TRUE(pane.list()->hasFocus());
    world.advance(1);
    // Pages count from 0, so 2 is the page headed "Page 3".
    workspace->pageDidChange(2); // the user scrolled the viewer to the third page
    const QModelIndex top = pane.list()->indexAt(QPoint(4, 0));
    EXPECT_EQ(top.data().toString(), "Page 3");
    // The heading must sit exactly at the top edge, not merely be the row that is partly visible
    // there.
    EXPECT_EQ(pane.list()->visualRect(top).top(), 0);
    // Moves the focus away first, so that the click below has to bring it back to the list.
    pane.findField()->setFocus();
    EXPECT_FALSE(pane.list()->hasFocus());
    // Two rows below the heading is the page's second line, because the heading takes a row
    // itself. Lines count from 0 without it, which gives {2, 1}.
    QTest::mouseClick(pane.list()->viewport(), Qt::LeftButton, {},
                      pane.list()->visualRect(top.siblingAtRow(top.row() + 2)).center());
    EXPECT_TRUE(pane.list()->hasFocus());
    EXPECT_EQ(workspace->selectedLine(), (TextLineRef{2, 1}));
}

// A line break, a form feed and a line break stand between pages. The empty middle page adds no
// text but keeps both of its separators, so the page count can still be told from the copy.
TEST(TextPane, CopyAllTextSeparatesPages) {
    TestWorld world;
    auto workspace = world.open(recordOf({pageWithLines(0, {{"A", std::nullopt}}), pageAt(1),
                                          pageWithLines(2, {{"C", std::nullopt}})}));
    TextPane pane(workspace);
    pane.copyAllText();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A\n\f\n\n\f\nC"));
}

// Down and Up move the selected line by one, Ctrl+C copies that line alone, and Escape clears the
// selection.
TEST(TextPane, KeysMoveClearAndCopyTheSelectedLine) {
    TextWorld text;
    auto& ws = *text.workspace;
    TextPane pane(text.workspace);
    // Emptied first, so the later check shows that copying a line by key raises no toast, unlike
    // copying the page.
    ws.setToast(std::nullopt);
    ws.selectLine(TextLineRef{0, 1});
    testing::sendKey(pane.list(), Qt::Key_Down);
    EXPECT_EQ(ws.selectedLine(), (TextLineRef{0, 2}));
    testing::sendKey(pane.list(), Qt::Key_Up);
    EXPECT_EQ(ws.selectedLine(), (TextLineRef{0, 1}));
    // Emptied so that text left by an earlier copy can't make the check pass.
    QApplication::clipboard()->clear();
    // Qt asks the focused widget with this event before it fires a shortcut. Accepting it makes
    // Ctrl+C arrive as an ordinary key press, where a shortcut of the window could otherwise take
    // it.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(pane.list(), &override);
    EXPECT_TRUE(override.isAccepted());
    testing::sendKey(pane.list(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Total due"));
    EXPECT_EQ(ws.toast(), std::nullopt);
    testing::sendKey(pane.list(), Qt::Key_Escape);
    EXPECT_EQ(ws.selectedLine(), std::nullopt);
}

// One page heading at the list's top whatever the scroll: the page's own row
// at its top, else the pinned one; a selected line is not hidden under it.
TEST(TextPane, OneHeadingShowsAtTheTopOfTheList) {
    TestWorld world;
    std::vector<std::pair<std::string, std::optional<TextRole>>> lines;
    for (int i = 0; i < 18; ++i)
        lines.emplace_back("Line " + std::to_string(i), std::nullopt);
    auto workspace = world.open(recordOf({pageWithLines(0, lines), pageWithLines(1, lines)}));
    TextPane pane(workspace);
    pane.resize(400, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QListView* list = pane.list();
    // Gives the heading's text only if the top row is a heading and none of it is cut off above;
    // in every other case the result is empty.
    const auto ownHeadingAtTop = [&] {
        const QModelIndex top = list->indexAt(QPoint(4, 0));
        const QString text = top.data(Qt::DisplayRole).toString();
        return text.startsWith("Page ") && list->visualRect(top).top() >= 0 ? text : QString();
    };
    // For a scroll position, exactly one of own and pinned holds text: both would show the heading
    // twice, neither would leave the page unnamed.
    struct Case {
        int scroll;
        QString own;
        QString pinned;
    };
    const int lineHeight = list->visualRect(list->model()->index(1, 0)).height();
    // Page 1 takes rows 0 to 18, its heading and 18 lines, so row 19 is the second heading.
    // Measured before any scrolling, its top is also the scroll value that brings it to the top
    // edge.
    const int secondHeading = list->visualRect(list->model()->index(19, 0)).top();
    // Scrolling by 10 already cuts into the first heading, so the pinned one takes over. At the
    // second heading's own offset the pinned one has to vanish again.
    for (const Case& c :
         {Case{0, "Page 1", ""}, Case{10, "", "Page 1"}, Case{8 * lineHeight, "", "Page 1"},
          Case{secondHeading, "Page 2", ""}, Case{secondHeading + 5 * lineHeight, "", "Page 2"}}) {
        list->verticalScrollBar()->setValue(c.scroll);
        EXPECT_EQ(ownHeadingAtTop(), c.own) << c.scroll;
        EXPECT_EQ(pane.pinnedHeading(), c.pinned) << c.scroll;
    }
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    workspace->selectLine(TextLineRef{1, 2});
    const QModelIndex selected = list->currentIndex();
    ASSERT_EQ(selected.data(Qt::DisplayRole).toString(), "Line 2");
    EXPECT_EQ(pane.pinnedHeading(), "Page 2");
    // The selected row must begin 24 pixels or more below the top edge, which leaves the strip of
    // the pinned heading free.
    EXPECT_GE(list->visualRect(selected).top(), 24);
}

// Answers the questions of the save flow in place of a dialog and records what was asked and which
// alerts were raised. An answer left at nullopt stands for a cancelled dialog.
struct SaveProbe {
    std::optional<std::filesystem::path> answer;
    std::vector<std::pair<std::string, std::string>> asked;
    std::vector<std::string> alerts;
    // Both callbacks hold a pointer to this probe, so it must stay where it is and live as long as
    // the object returned. The answer is read when the choice is asked for, so it can be changed
    // between exports.
    PageTextSaving saving() {
        PageTextSaving saving;
        saving.choose = [this](const std::string& name, const std::string& type) {
            asked.emplace_back(name, type);
            return answer;
        };
        saving.alert = [this](const std::string& message) { alerts.push_back(message); };
        return saving;
    }
};

std::string readAll(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, with no change of line breaks on any platform. A
    // file that can't be opened reads as "", the same as an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Follows the flow from the suggested name and content type to the written bytes, then through an
// empty text, a cancelled choice and a failed write.
TEST(PageTextSave, NamesTypesBytesCancelAndFailure) {
    EXPECT_EQ(suggestedTextFileName("May 2024.pdf", "md"), "May 2024.md");
    EXPECT_EQ(suggestedTextFileName("Statement", "txt"), "Statement.txt");
    // Only the last extension is replaced, so "statement.final.pdf" keeps its "final"; a name
    // without an extension simply gets one added.
    EXPECT_EQ(suggestedTextFileName("statement.final.pdf", "txt"), "statement.final.txt");
    EXPECT_EQ(textContentType("md"), "text/markdown");
    EXPECT_EQ(textContentType("txt"), "text/plain");

    const auto folder = std::filesystem::temp_directory_path() / "page-text";
    std::filesystem::create_directories(folder);
    SaveProbe probe;
    probe.answer = folder / "out.txt";
    // The form feed between pages must reach the file unchanged, and the dialog is offered
    // "doc.txt" as the name, with the type that belongs to "txt".
    exportPageText("A\n\f\nC", "doc.pdf", "txt", probe.saving());
    ASSERT_EQ(probe.asked.size(), 1u);
    EXPECT_EQ(probe.asked[0], (std::pair<std::string, std::string>{"doc.txt", "text/plain"}));
    EXPECT_EQ(readAll(folder / "out.txt"), "A\n\f\nC");
    probe.answer = folder / "empty.txt";
    // Empty text still writes a file. Existence and size are checked apart because reading it back
    // couldn't tell an empty file from a missing one.
    exportPageText("", "doc.pdf", "txt", probe.saving());
    EXPECT_TRUE(std::filesystem::exists(folder / "empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(folder / "empty.txt"), 0u);

    // No answer is set, so the choice counts as cancelled: the question is asked once and no alert
    // follows, since cancelling isn't an error.
    SaveProbe cancelled;
    exportPageText("text", "doc.pdf", "md", cancelled.saving());
    EXPECT_EQ(cancelled.asked.size(), 1u);
    EXPECT_TRUE(cancelled.alerts.empty());

    // A folder that cannot be written: its place is taken by a plain file.
    const auto blocked = folder / "blocked";
    // The temporary stream is closed at the end of this statement, so the file is in place before
    // the export tries to write below it.
    std::ofstream(blocked) << "x";
    SaveProbe failing;
    failing.answer = blocked / "out.md";
    exportPageText("text", "doc.pdf", "md", failing.saving());
    // A failed write is reported exactly once, and nothing may be left at the chosen path.
    EXPECT_EQ(failing.alerts.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(blocked / "out.md"));
}

} // namespace
} // namespace vx
