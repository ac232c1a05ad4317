#include "app/shell/Windows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringConverter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/shell/Shortcuts.h"
#include "library/DocumentStore.h"
#include "platform/settings/Settings.h"
#include "statement/DateOrder.h"

namespace vx {

namespace {

constexpr qint64 maximumAcknowledgementsBytes = 8 * 1024 * 1024;

QString utf8Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QPalette secondaryPalette(QPalette palette) {
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    return palette;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(DesignTokens::font(DesignTokens::Font::sectionTitleFont));
    return label;
}

} // namespace

// ---- Acknowledgements ----

AcknowledgementsWindow::AcknowledgementsWindow(std::optional<std::filesystem::path> file,
                                               QWidget* parent)
    : QWidget(parent, Qt::Window)
    , file_(std::move(file))
    , text_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Acknowledgements"));
    setMinimumSize(smallestWidth, smallestHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFont(DesignTokens::font(DesignTokens::Font::monoBodyFont));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->document()->setDocumentMargin(16);
    layout->addWidget(text_);
    reload();
}

QString AcknowledgementsWindow::textOf(const std::optional<std::filesystem::path>& file) {
    const QString missing = QString::fromUtf8(missingText);
    if (!file)
        return missing;
    QFile input(QString::fromStdString(file->string()));
    if (!input.open(QIODevice::ReadOnly) || input.size() > maximumAcknowledgementsBytes)
        return missing;
    const QByteArray bytes = input.read(maximumAcknowledgementsBytes);
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return missing;
    return text;
}

void AcknowledgementsWindow::reload() {
    text_->setPlainText(textOf(file_));
}

void AcknowledgementsWindow::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
}

// ---- Keyboard shortcuts ----

ShortcutsWindow::ShortcutsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    // A reference card is put away with Escape, like a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(24, 24, 24, 24);
    columns->setSpacing(24);
    const auto& sections = shortcutSections();
    const QFont callout = DesignTokens::font(DesignTokens::Font::calloutFont);
    const QFont keysFont = DesignTokens::monospaced(callout);
    for (std::size_t first : {std::size_t{0}, std::size_t{2}}) {
        auto* column = new QVBoxLayout;
        column->setSpacing(16);
        for (std::size_t index = first; index < first + 2 && index < sections.size(); ++index) {
            const ShortcutSection& section = sections[index];
            auto* stack = new QVBoxLayout;
            stack->setSpacing(4);
            stack->addWidget(sectionTitle(utf8Text(section.title), this));
            auto* grid = new QGridLayout;
            grid->setHorizontalSpacing(12);
            grid->setVerticalSpacing(4);
            grid->setColumnMinimumWidth(0, keyColumnMinimum);
            int row = 0;
            for (const ShortcutRow& entry : section.rows) {
                auto* keys = new QLabel(utf8Text(entry.keys), this);
                keys->setFont(keysFont);
                keys->setPalette(secondaryPalette(keys->palette()));
                keys->setObjectName(QStringLiteral("keys"));
                auto* action = new QLabel(utf8Text(entry.action), this);
                action->setFont(callout);
                action->setObjectName(QStringLiteral("action"));
                grid->addWidget(keys, row, 0, Qt::AlignLeft);
                grid->addWidget(action, row, 1, Qt::AlignLeft);
                ++row;
            }
            stack->addLayout(grid);
            column->addLayout(stack);
        }
        column->addStretch(1);
        columns->addLayout(column);
    }
    columns->setAlignment(Qt::AlignTop);
    columns->setSizeConstraint(QLayout::SetFixedSize);
}

// ---- Settings ----

SettingsDialog::SettingsDialog(Settings& settings, LibraryRoot libraryRoot, OpenFolder openFolder,
                               QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , libraryRoot_(std::move(libraryRoot))
    , openFolder_(std::move(openFolder))
    , picker_(new QComboBox(this))
    , folder_(new QPushButton(Icons::icon("folder"),
                              QStringLiteral("Open Library Folder in File Manager"), this)) {
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(fixedWidth, fixedHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    auto* general = new QWidget(tabs);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(sectionTitle(QStringLiteral("Date Format"), general));
    auto* form = new QFormLayout;
    for (const auto& entry : EnumTraits<DateOrderPreference>::entries)
        picker_->addItem(utf8Text(label(entry.value)), utf8Text(entry.raw));
    picker_->setToolTip(QStringLiteral("Default date order when a statement's dates do not "
                                       "disambiguate (e.g. all days ≤ 12)."));
    form->addRow(QStringLiteral("Date Order:"), picker_);
    generalLayout->addLayout(form);
    auto* explanation = new QLabel(
        QStringLiteral("Controls whether ambiguous dates like 03/04 are read as March 4 (US) or "
                       "April 3 (UK). Unambiguous dates in the document are never overridden."),
        general);
    explanation->setWordWrap(true);
    explanation->setFont(DesignTokens::font(DesignTokens::Font::captionFont));
    explanation->setPalette(secondaryPalette(explanation->palette()));
    generalLayout->addWidget(explanation);
    generalLayout->addStretch(1);
    tabs->addTab(general, Icons::icon("gearshape"), QStringLiteral("General"));

    auto* privacy = new QWidget(tabs);
    auto* privacyLayout = new QVBoxLayout(privacy);
    privacyLayout->addWidget(sectionTitle(QStringLiteral("On-Device Privacy"), privacy));
    auto* statement = new QLabel(
        QStringLiteral("Vellumark processes all documents entirely on-device. No document data, "
                       "text, images, or telemetry are ever uploaded or transmitted across the "
                       "network."),
        privacy);
    statement->setWordWrap(true);
    statement->setFont(DesignTokens::font(DesignTokens::Font::bodyFont));
    statement->setPalette(secondaryPalette(statement->palette()));
    privacyLayout->addWidget(statement);
    privacyLayout->addSpacing(4);
    privacyLayout->addWidget(folder_, 0, Qt::AlignLeft);
    privacyLayout->addStretch(1);
    tabs->addTab(privacy, Icons::icon("hand.raised"), QStringLiteral("Privacy"));

    const DateOrderPreference stored = DateOrder::storedPreference(settings_);
    picker_->setCurrentIndex(picker_->findData(utf8Text(toRaw(stored))));
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        settings_.setString("dateOrderPreference",
                            picker_->itemData(index).toString().toStdString());
        if (dateOrderChanged_)
            dateOrderChanged_();
    });
    connect(folder_, &QPushButton::clicked, this, [this] { openLibraryFolder(); });
}

void SettingsDialog::setDateOrderChanged(std::function<void()> changed) {
    dateOrderChanged_ = std::move(changed);
}

std::optional<std::filesystem::path> SettingsDialog::currentLibraryRoot(const Settings& settings) {
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
    std::vector<const char*> pointers;
    for (const auto& argument : arguments)
        pointers.push_back(argument.c_str());
    try {
        return DocumentStore::openDefault(
                   StoreEnvironment::ofProcess(static_cast<int>(pointers.size()), pointers.data(),
                                               &settings))
            .root;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SettingsDialog::openLibraryFolder() {
    const auto root = libraryRoot_ ? libraryRoot_() : std::nullopt;
    if (!root)
        return;
    std::error_code ignored;
    std::filesystem::create_directories(*root, ignored);
    if (openFolder_)
        openFolder_(*root);
}

} // namespace vx
