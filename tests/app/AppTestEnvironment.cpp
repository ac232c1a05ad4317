// Every application test program runs under a QCoreApplication (a
// QApplication on the offscreen platform for widget tests), with the
// temporary folder, home and XDG folders pointed at folders of its own: the
// library sweeps staging folders out of the temporary folder, and the settings
// and data folders must never be the user's.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#ifdef VX_APP_TEST_WIDGETS
#include <QApplication>
#endif
#include <gtest/gtest.h>

namespace {

class AppTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        root_ =
            std::filesystem::temp_directory_path() / ("vx-app-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        for (const char* name : {"tmp", "home", "data", "config", "cache"})
            std::filesystem::create_directories(root_ / name);
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
#ifdef VX_APP_TEST_WIDGETS
        // Widget tests draw nowhere.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        application_ = std::make_unique<QApplication>(argc_, argv_);
#else
        application_ = std::make_unique<QCoreApplication>(argc_, argv_);
#endif
    }

    void TearDown() override {
        application_.reset();
        std::filesystem::remove_all(root_);
    }

private:
    std::filesystem::path root_;
    int argc_ = 1;
    char name_[16] = "app-test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

[[maybe_unused]] const ::testing::Environment* const appTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppTestEnvironment);

} // namespace
