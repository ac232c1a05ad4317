#pragma once

// The application's single windows: the acknowledgements, the keyboard
// shortcuts card and the settings dialog.

#include <filesystem>
#include <functional>
#include <optional>

#include <QDialog>
#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace vx {

class Settings;

// The third-party licences as stored, in the monospaced body font, selectable.
class AcknowledgementsWindow : public QWidget {
public:
    static constexpr int smallestWidth = 560;
    static constexpr int smallestHeight = 420;
    static constexpr const char* missingText = "Acknowledgements file missing.";

    // `file` is read each time the window is shown; none shows the fallback.
    explicit AcknowledgementsWindow(std::optional<std::filesystem::path> file,
                                    QWidget* parent = nullptr);
    QPlainTextEdit* textView() const { return text_; }
    // The file as UTF-8, or the fallback when it is missing, unreadable or not UTF-8.
    static QString textOf(const std::optional<std::filesystem::path>& file);
    void reload();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<std::filesystem::path> file_;
    QPlainTextEdit* text_;
};

// The fixed reference card of keyboard shortcuts in two top-aligned columns.
class ShortcutsWindow : public QWidget {
public:
    static constexpr int keyColumnMinimum = 132;
    explicit ShortcutsWindow(QWidget* parent = nullptr);
};

// General: the date order of ambiguous statement dates; Privacy: what stays on
// the machine, and the library folder in the file manager.
class SettingsDialog : public QDialog {
public:
    static constexpr int fixedWidth = 480;
    static constexpr int fixedHeight = 240;

    // Opens a folder in the file manager.
    using OpenFolder = std::function<void(const std::filesystem::path& folder)>;
    // The library's root folder as the library would open it now; none when
    // its location is refused.
    using LibraryRoot = std::function<std::optional<std::filesystem::path>()>;

    SettingsDialog(Settings& settings, LibraryRoot libraryRoot, OpenFolder openFolder,
                   QWidget* parent = nullptr);
    // Called after the picker stored another date order.
    void setDateOrderChanged(std::function<void()> changed);
    QComboBox* datePicker() const { return picker_; }
    QPushButton* folderButton() const { return folder_; }
    // The library's root as the process would open it now: an override from
    // the arguments, the environment or the settings, else the default folder.
    static std::optional<std::filesystem::path> currentLibraryRoot(const Settings& settings);
    // Resolves the library afresh, creates its root and opens it.
    void openLibraryFolder();

private:
    Settings& settings_;
    LibraryRoot libraryRoot_;
    OpenFolder openFolder_;
    std::function<void()> dateOrderChanged_;
    QComboBox* picker_;
    QPushButton* folder_;
};

} // namespace vx
