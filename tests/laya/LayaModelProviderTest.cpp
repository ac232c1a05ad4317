#include "laya/LayaModelProvider.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <ostream>

#include <gtest/gtest.h>

#include "LayaTestSupport.h"

namespace vx {

void PrintTo(const LayaModelProvider::State& state, std::ostream* out) {
    std::visit(
        [out](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, LayaModelProvider::Idle>)
                *out << "idle";
            else if constexpr (std::is_same_v<Case, LayaModelProvider::Downloading>)
                *out << "downloading(" << value.received << ", " << value.total << ")";
            else if constexpr (std::is_same_v<Case, LayaModelProvider::Loading>)
                *out << "loading";
            else if constexpr (std::is_same_v<Case, LayaModelProvider::Ready>)
                *out << "ready";
            else
                *out << "failed(" << value.text << ")";
        },
        state);
}

namespace {

using namespace test;
using State = LayaModelProvider::State;
using Idle = LayaModelProvider::Idle;
using Downloading = LayaModelProvider::Downloading;
using Loading = LayaModelProvider::Loading;
using Ready = LayaModelProvider::Ready;
using Failed = LayaModelProvider::Failed;
using Request = LoopbackServer::Request;

// The states an observer saw, in order.
class Recorder {
public:
    LayaModelProvider::Observer observer() {
        return [this](const State& state) {
            std::scoped_lock lock(mutex_);
            states_.push_back(state);
            changed_.notify_all();
        };
    }

    std::vector<State> states() const {
        std::scoped_lock lock(mutex_);
        return states_;
    }

    template <typename Predicate> bool waitFor(Predicate predicate) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return predicate(states_); });
    }

    bool waitForState(const State& state) {
        return waitFor([&](const std::vector<State>& states) {
            return std::find(states.begin(), states.end(), state) != states.end();
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<State> states_;
};

std::string failedText(const State& state) {
    const auto* failed = std::get_if<Failed>(&state);
    return failed ? failed->text : "(not failed)";
}

// A provider of bucket 128 over the served files, in a scratch cache.
class Provider : public ::testing::Test {
protected:
    Provider()
        : served({"tokenizer.json", model128})
        , settings(served.settings()) {}

    LayaModelProvider& provider() {
        if (!provider_) {
            provider_ = std::make_unique<LayaModelProvider>(std::vector<int>{128}, "e8", settings,
                                                            cache.path());
            provider_->addObserver(recorder.observer());
        }
        return *provider_;
    }

    fs::path modelFolder() const { return cache.path() / "laya-onnx"; }
    std::int64_t servedSize(const std::string& file) const {
        return static_cast<std::int64_t>(fs::file_size(modelsFolder() / file));
    }

    ServedModel served;
    InMemorySettings settings;
    ScratchFolder cache;
    Recorder recorder;

private:
    std::unique_ptr<LayaModelProvider> provider_;
};

TEST_F(Provider, CachedModelIsLoadedWithoutDownloading) {
    served.fillCache(modelFolder());
    EXPECT_TRUE(provider().isModelCached());
    EXPECT_TRUE(provider().missingFiles().empty());
    provider().ensureReady();
    EXPECT_EQ(recorder.states(), (std::vector<State>{Idle{}, Loading{}, Ready{}}));
    ASSERT_NE(provider().runtime(), nullptr);
    EXPECT_EQ(provider().runtime()->maximumOptions(), 32);
    EXPECT_TRUE(served.server.requests().empty());

    // Ready stays ready and publishes nothing.
    provider().ensureReady();
    EXPECT_EQ(recorder.states().size(), 3u);
    Recorder late;
    const Uuid first = provider().addObserver(late.observer());
    EXPECT_EQ(late.states(), std::vector<State>{Ready{}});
    EXPECT_NE(provider().addObserver([](const State&) {}), first);
    provider().removeObserver(first);
    provider().removeModel();
    EXPECT_EQ(late.states(), std::vector<State>{Ready{}});
    EXPECT_EQ(recorder.states().back(), State{Idle{}});
    EXPECT_EQ(provider().runtime(), nullptr);
    EXPECT_FALSE(fs::exists(modelFolder()));
}

TEST_F(Provider, EmptyCacheIsDownloadedWithProgress) {
    EXPECT_FALSE(provider().isModelCached());
    provider().ensureReady();
    const auto states = recorder.states();
    const std::int64_t total = servedSize("tokenizer.json") + servedSize(model128);
    ASSERT_GE(states.size(), 6u);
    EXPECT_EQ(states[0], State{Idle{}});
    EXPECT_EQ(states[1], State(Downloading{0, 0}));
    EXPECT_EQ(states[2], State(Downloading{0, total}));
    std::int64_t received = 0;
    for (std::size_t i = 2; i + 2 < states.size(); ++i) {
        const auto* downloading = std::get_if<Downloading>(&states[i]);
        ASSERT_NE(downloading, nullptr) << i;
        EXPECT_EQ(downloading->total, total);
        EXPECT_GE(downloading->received, received);
        received = downloading->received;
    }
    EXPECT_EQ(states[states.size() - 3], State(Downloading{total, total}));
    EXPECT_EQ(states[states.size() - 2], State{Loading{}});
    EXPECT_EQ(states.back(), State{Ready{}});
    EXPECT_EQ(served.server.requests(),
              (std::vector<Request>{{"HEAD", served.path("tokenizer.json")},
                                    {"HEAD", served.path(model128)},
                                    {"GET", served.path("tokenizer.json")},
                                    {"GET", served.path(model128)}}));
    EXPECT_EQ(filesUnder(modelFolder()), (std::vector<std::string>{model128, "tokenizer.json"}));
}

TEST_F(Provider, UnknownSizeGivesTotalZero) {
    LoopbackServer::Reply unsized;
    unsized.body = readBytes(modelsFolder() / model128);
    unsized.omitLength = true;
    served.server.setReply(served.path(model128), unsized);
    provider().ensureReady();
    const auto states = recorder.states();
    EXPECT_EQ(states.back(), State{Ready{}});
    const std::int64_t total = servedSize("tokenizer.json") + servedSize(model128);
    for (const auto& state : states) {
        if (const auto* downloading = std::get_if<Downloading>(&state)) {
            EXPECT_TRUE(downloading->total == 0 || downloading->total == downloading->received);
        }
    }
    EXPECT_EQ(states[states.size() - 3], State(Downloading{total, total}));
    EXPECT_NE(
        std::find(states.begin(), states.end(),
                  State(Downloading{servedSize("tokenizer.json"), servedSize("tokenizer.json")})),
        states.end());
}

TEST_F(Provider, FailedDownloadKeepsWhatCameBeforeAndARetryFetchesTheRest) {
    LoopbackServer::Reply missing;
    missing.status = 404;
    served.server.setReply(served.path(model128), missing);
    provider().ensureReady();
    EXPECT_EQ(failedText(recorder.states().back()),
              "invalidAsset(\"Download of " + model128 + " failed (404)\")");
    EXPECT_FALSE(provider().hasChecksumFailure());
    EXPECT_EQ(provider().runtime(), nullptr);
    EXPECT_EQ(filesUnder(modelFolder()), std::vector<std::string>{"tokenizer.json"});
    EXPECT_EQ(provider().missingFiles(), std::vector<std::string>{model128});

    LoopbackServer::Reply present;
    present.body = readBytes(modelsFolder() / model128);
    served.server.setReply(served.path(model128), present);
    served.server.clearRequests();
    provider().ensureReady();
    EXPECT_EQ(recorder.states().back(), State{Ready{}});
    EXPECT_EQ(served.server.requests(), (std::vector<Request>{{"HEAD", served.path(model128)},
                                                              {"GET", served.path(model128)}}));
}

TEST_F(Provider, DigestFailureIsRememberedUntilTheModelIsRemoved) {
    served.fillCache(modelFolder());
    std::string bytes = readBytes(modelFolder() / model128);
    bytes[bytes.size() / 2] ^= 1;
    writeBytes(modelFolder() / model128, bytes);
    provider().ensureReady();
    EXPECT_TRUE(failedText(recorder.states().back())
                    .starts_with(R"(invalidAsset("Checksum mismatch for )" + model128))
        << failedText(recorder.states().back());
    EXPECT_TRUE(provider().hasChecksumFailure());
    EXPECT_FALSE(provider().isModelCached());

    provider().ensureReady();
    EXPECT_EQ(
        failedText(recorder.states().back()),
        R"(invalidAsset("Checksum mismatch in cached model files; removing model required to reset"))");
    EXPECT_TRUE(served.server.requests().empty());

    provider().removeModel();
    EXPECT_FALSE(provider().hasChecksumFailure());
    EXPECT_FALSE(fs::exists(modelFolder()));
    EXPECT_EQ(recorder.states().back(), State{Idle{}});
    provider().ensureReady();
    EXPECT_EQ(recorder.states().back(), State{Ready{}});
}

struct BadReplyCase {
    std::string_view name;
    LoopbackServer::Reply reply;
    std::string text; // a prefix of the failed state's text
};

LoopbackServer::Reply badReply(std::string type, std::string body) {
    LoopbackServer::Reply reply;
    reply.contentType = std::move(type);
    reply.body = std::move(body);
    return reply;
}

const BadReplyCase badReplyCases[] = {
    {"CutShort",
     [] {
         auto r = badReply("application/octet-stream", std::string(5000, 'x'));
         r.cutAfter = 1000;
         return r;
     }(),
     "Could not fetch "},
    {"HtmlPage", badReply("text/html", "<html>sign in</html>"),
     R"(invalidAsset("Download of )" + model128 +
         R"( returned an HTML page instead of the file"))"},
    {"EmptyBody", badReply("application/octet-stream", ""),
     "invalidAsset(\"Download of " + model128 + " is empty\")"},
};

class BadReplies : public Provider, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(BadReplies, FailWithNothingMovedInAndNothingLeft) {
    served.server.setReply(served.path(model128), GetParam().reply);
    provider().ensureReady();
    EXPECT_TRUE(failedText(recorder.states().back()).starts_with(GetParam().text))
        << failedText(recorder.states().back());
    EXPECT_FALSE(provider().hasChecksumFailure());
    EXPECT_EQ(filesUnder(modelFolder()), std::vector<std::string>{"tokenizer.json"});
}

INSTANTIATE_TEST_SUITE_P(Replies, BadReplies, ::testing::ValuesIn(badReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Provider, ServerDown) {
    served.server.stop();
    provider().ensureReady();
    EXPECT_TRUE(failedText(recorder.states().back()).starts_with("Could not fetch "))
        << failedText(recorder.states().back());
    EXPECT_FALSE(provider().hasChecksumFailure());
    EXPECT_TRUE(filesUnder(modelFolder()).empty());
}

TEST_F(Provider, RemovingTheModelStopsAStalledTransfer) {
    LoopbackServer::Reply stalled;
    stalled.body = readBytes(modelsFolder() / model128);
    stalled.cutAfter = 100;
    stalled.stall = true;
    served.server.setReply(served.path(model128), stalled);
    const std::int64_t tokenizerSize = servedSize("tokenizer.json");
    provider().startPreparing();
    ASSERT_TRUE(recorder.waitFor([&](const std::vector<State>& states) {
        const auto* downloading =
            states.empty() ? nullptr : std::get_if<Downloading>(&states.back());
        return downloading && downloading->received == tokenizerSize + 100;
    }));
    provider().removeModel();
    const auto states = recorder.states();
    EXPECT_EQ(states.back(), State{Idle{}});
    EXPECT_TRUE(std::none_of(states.begin(), states.end(), [](const State& state) {
        return std::holds_alternative<Failed>(state);
    }));
    EXPECT_FALSE(fs::exists(modelFolder()));
}

TEST_F(Provider, StoppedWhenDestroyedDuringAStall) {
    LoopbackServer::Reply stalled;
    stalled.body = "x";
    stalled.cutAfter = 0;
    stalled.stall = true;
    served.server.setReply(served.path("tokenizer.json"), stalled);
    {
        LayaModelProvider local({128}, "e8", settings, cache.path());
        Recorder seen;
        local.addObserver(seen.observer());
        local.startPreparing();
        ASSERT_TRUE(seen.waitFor([&](const std::vector<State>&) {
            return served.server.requests().size() == 3; // two probes, then the stalled transfer
        }));
    }
    SUCCEED();
}

// Without a source the provider stays idle; a source setting that does not read
// fails every preparation, saying why. Neither touches the cache or the network.
TEST_F(Provider, WithoutAReadableSourceNothingIsTouched) {
    const std::string unreadable = "The setting layaModelSource does not read: "
                                   "\"url\" must be an https address ending in \"/\"";
    const Failed refused{layaFailureText(LayaError(LayaError::InvalidAsset{unreadable})),
                         unreadable};
    struct Case {
        std::string_view name;
        InMemorySettings settings;
        bool hasSetting;
        std::vector<State> states; // seen by an observer added before two preparations
    };
    const Case cases[] = {
        {"NoSetting", InMemorySettings(), false, {Idle{}}},
        {"Unreadable",
         InMemorySettings(
             {{"layaModelSource", std::string(R"({"url": "ftp://x/", "revision": "a"})")}}),
         true,
         {Idle{}, refused, refused}},
    };
    served.fillCache(modelFolder());
    const auto cached = filesUnder(modelFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder seen;
        LayaModelProvider local({128}, "e8", c.settings, cache.path());
        EXPECT_EQ(local.state(), State{Idle{}});
        EXPECT_EQ(local.hasSourceSetting(), c.hasSetting);
        EXPECT_FALSE(local.isModelCached());
        EXPECT_EQ(local.downloadURL("tokenizer.json"), std::nullopt);
        local.addObserver(seen.observer());
        local.ensureReady();
        local.startPreparing();
        EXPECT_TRUE(seen.waitFor(
            [&](const std::vector<State>& states) { return states.size() >= c.states.size(); }));
        EXPECT_EQ(seen.states(), c.states);
        EXPECT_FALSE(local.hasChecksumFailure());
        EXPECT_EQ(local.runtime(), nullptr);
    }
    EXPECT_TRUE(served.server.requests().empty());
    EXPECT_EQ(filesUnder(modelFolder()), cached);
}

TEST_F(Provider, OverlappingCallsShareOnePreparation) {
    LoopbackServer::Reply slow;
    slow.body = readBytes(modelsFolder() / model128);
    slow.delay = std::chrono::milliseconds(300);
    served.server.setReply(served.path(model128), slow);
    auto first = std::async(std::launch::async, [&] { provider().ensureReady(); });
    ASSERT_TRUE(
        recorder.waitFor([](const std::vector<State>& states) { return states.size() >= 2; }));
    auto second = std::async(std::launch::async, [&] { provider().ensureReady(); });
    first.get();
    second.get();
    const auto states = recorder.states();
    EXPECT_EQ(std::count(states.begin(), states.end(), State{Loading{}}), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), State{Ready{}}), 1);
    EXPECT_EQ(served.server.requests().size(), 4u);
}

TEST_F(Provider, ZeroByteCachedFileIsFetchedAgain) {
    served.fillCache(modelFolder());
    writeBytes(modelFolder() / "tokenizer.json", "");
    EXPECT_FALSE(provider().isModelCached());
    EXPECT_EQ(provider().missingFiles(), std::vector<std::string>{"tokenizer.json"});
    provider().startPreparing();
    ASSERT_TRUE(recorder.waitForState(Ready{}));
    EXPECT_EQ(served.server.requests(),
              (std::vector<Request>{{"HEAD", served.path("tokenizer.json")},
                                    {"GET", served.path("tokenizer.json")}}));
}

TEST(ProviderState, DownloadFraction) {
    EXPECT_EQ(LayaModelProvider::downloadFraction(Downloading{50, 100}), 0.5);
    EXPECT_EQ(LayaModelProvider::downloadFraction(Downloading{150, 100}), 1.0);
    EXPECT_EQ(LayaModelProvider::downloadFraction(Downloading{5, 0}), std::nullopt);
    EXPECT_EQ(LayaModelProvider::downloadFraction(Loading{}), std::nullopt);
}

TEST(ProviderState, FailureTexts) {
    EXPECT_EQ(layaFailureText(LayaError(LayaError::PromptTooLong{600, 512})),
              "promptTooLong(tokens: 600, maximumLength: 512)");
    EXPECT_EQ(layaFailureText(LayaError(LayaError::InvalidAsset{R"(a "b" \c)"})),
              R"(invalidAsset("a \"b\" \\c"))");
    EXPECT_EQ(layaFailureText(LayaError(LayaError::InvalidOptionCount{1})),
              "invalidOptionCount(1)");
    EXPECT_EQ(layaFailureText(LayaError(LayaError::EmptyInstructions{})), "emptyInstructions");
    EXPECT_EQ(layaFailureText(std::runtime_error("no connection")), "no connection");
}

TEST(ProviderState, FailureMessagesAreTheErrorsOwnWords) {
    EXPECT_EQ(layaFailureMessage(LayaError(LayaError::InvalidAsset{"Download of a failed (404)"})),
              "Download of a failed (404)");
    EXPECT_EQ(layaFailureMessage(LayaError(LayaError::InvalidModel{"no bucket"})), "no bucket");
    EXPECT_EQ(layaFailureMessage(LayaError(LayaError::InvalidOutput{"bad logits"})), "bad logits");
    EXPECT_EQ(layaFailureMessage(LayaError(LayaError::EmptyInstructions{})),
              "laya requires nonempty question instructions.");
    EXPECT_EQ(layaFailureMessage(std::runtime_error("no connection")), "no connection");
}

} // namespace
} // namespace vx
