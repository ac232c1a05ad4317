#include "platform/text/Regex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <stdexcept>

// ICU's UTF-8 macros are written with C casts.
#pragma GCC diagnostic ignored "-Wold-style-cast"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace vx::text {

// Building a matcher costs more than most searches over one line, so the
// matchers of finished searches are kept for the next one. Each search holds
// its matcher alone: a few idle ones wait in slots that any thread may take.
// Each slot has a cache line of its own, and each thread looks first in a
// slot of its own: threads searching at once then do not pass one line back
// and forth between their cores for every search.
struct Regex::Compiled {
    struct alignas(64) Slot {
        std::atomic<icu::RegexMatcher*> matcher{nullptr};
    };
    static constexpr std::size_t slotCount = 8;

    std::unique_ptr<icu::RegexPattern> pattern;
    bool bounded = false;
    mutable std::array<Slot, slotCount> idle{};

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() {
        for (auto& slot : idle)
            delete slot.matcher.exchange(nullptr, std::memory_order_acquire);
    }

    // The slots in the order this thread looks in them: its own first.
    static std::size_t firstSlot() {
        static std::atomic<std::size_t> threads{0};
        thread_local const std::size_t first =
            threads.fetch_add(1, std::memory_order_relaxed) % slotCount;
        return first;
    }
    std::atomic<icu::RegexMatcher*>& slot(std::size_t first, std::size_t step) const {
        return idle[(first + step) % slotCount].matcher;
    }

    // A matcher over the text, with the bounds of an outside pattern; nothing on failure.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& text) const {
        const std::size_t first = firstSlot();
        for (std::size_t step = 0; step < slotCount; ++step) {
            auto& idleMatcher = slot(first, step);
            if (idleMatcher.load(std::memory_order_relaxed) == nullptr)
                continue;
            if (std::unique_ptr<icu::RegexMatcher> kept{
                    idleMatcher.exchange(nullptr, std::memory_order_acquire)}) {
                // Starts over on the new text: region, last match and the
                // step count of a bounded search.
                kept->reset(text);
                return kept;
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> result(pattern->matcher(text, status));
        if (U_FAILURE(status) || !result)
            return nullptr;
        if (bounded) {
            result->setTimeLimit(regexMatchStepLimit, status);
            result->setStackLimit(regexMatchStackBytes, status);
            if (U_FAILURE(status))
                return nullptr;
        }
        return result;
    }

    // Hands a matcher back once its search is over; one whose search failed
    // (a bound reached) is dropped rather than trusted again.
    void keep(std::unique_ptr<icu::RegexMatcher> matcher, UErrorCode status) const {
        if (!matcher || U_FAILURE(status))
            return;
        const std::size_t first = firstSlot();
        for (std::size_t step = 0; step < slotCount; ++step) {
            icu::RegexMatcher* empty = nullptr;
            if (slot(first, step)
                    .compare_exchange_strong(empty, matcher.get(), std::memory_order_release,
                                             std::memory_order_relaxed)) {
                static_cast<void>(matcher.release());
                return;
            }
        }
    }

    // One search over one text: its matcher goes back to the pattern when the search is over.
    class Search {
    public:
        Search(const Compiled& compiled, const icu::UnicodeString& text)
            : compiled_(compiled)
            , matcher_(compiled.matcher(text)) {}
        ~Search() { compiled_.keep(std::move(matcher_), status); }
        Search(const Search&) = delete;
        Search& operator=(const Search&) = delete;

        explicit operator bool() const { return matcher_ != nullptr; }
        icu::RegexMatcher& operator*() const { return *matcher_; }
        icu::RegexMatcher* operator->() const { return matcher_.get(); }

        UErrorCode status = U_ZERO_ERROR;

    private:
        const Compiled& compiled_;
        std::unique_ptr<icu::RegexMatcher> matcher_;
    };
};

namespace {

// UTF-16 index -> UTF-8 byte offset for every position of the text; without
// `keepOffsets` only the UTF-16 text is built (enough for a yes/no match).
class Utf16Offsets {
public:
    explicit Utf16Offsets(std::string_view utf8, bool keepOffsets = true) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
        const auto length = static_cast<std::int32_t>(utf8.size());
        std::int32_t index = 0;
        if (keepOffsets)
            offsets_.reserve(utf8.size() + 1);
        // No byte makes more than one UTF-16 unit: the text is written
        // straight into a buffer of that size, not appended a character at
        // a time.
        char16_t* units = unicode_.getBuffer(std::max<std::int32_t>(length, 1));
        if (!units)
            throw std::bad_alloc();
        std::int32_t written = 0;
        while (index < length) {
            const std::int32_t start = index;
            UChar32 c = 0;
            U8_NEXT(bytes, index, length, c);
            if (c < 0)
                c = 0xFFFD;
            const std::int32_t before = written;
            U16_APPEND_UNSAFE(units, written, c);
            if (!keepOffsets)
                continue;
            for (std::int32_t unit = before; unit < written; ++unit)
                offsets_.push_back(static_cast<std::size_t>(start));
        }
        unicode_.releaseBuffer(written);
        if (keepOffsets)
            offsets_.push_back(utf8.size());
    }

    const icu::UnicodeString& unicode() const { return unicode_; }
    std::size_t byteOffset(std::int32_t utf16Index) const {
        return offsets_.at(static_cast<std::size_t>(utf16Index));
    }

private:
    icu::UnicodeString unicode_;
    std::vector<std::size_t> offsets_;
};

RegexMatch currentMatch(icu::RegexMatcher& matcher, const Utf16Offsets& offsets) {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    match.range = {offsets.byteOffset(matcher.start(status)),
                   offsets.byteOffset(matcher.end(status))};
    const std::int32_t groupCount = matcher.groupCount();
    match.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
    for (std::int32_t group = 0; group <= groupCount; ++group) {
        status = U_ZERO_ERROR;
        const std::int32_t start = matcher.start(group, status);
        const std::int32_t end = matcher.end(group, status);
        if (U_FAILURE(status) || start < 0) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(
                RegexMatch::Range{offsets.byteOffset(start), offsets.byteOffset(end)});
        }
    }
    return match;
}

} // namespace

std::optional<std::string_view> RegexMatch::group(std::string_view searched,
                                                  std::size_t index) const {
    if (index >= groups.size() || !groups[index])
        return std::nullopt;
    return searched.substr(groups[index]->begin, groups[index]->end - groups[index]->begin);
}

namespace {

// The compiled pattern, or nothing with ICU's status when it does not compile.
std::unique_ptr<icu::RegexPattern> compilePattern(std::string_view pattern, unsigned flags,
                                                  UErrorCode& status) {
    std::uint32_t icuFlags = 0;
    if (flags & Regex::caseInsensitive)
        icuFlags |= UREGEX_CASE_INSENSITIVE;
    if (flags & Regex::multiline)
        icuFlags |= UREGEX_MULTILINE;
    if (flags & Regex::dotAll)
        icuFlags |= UREGEX_DOTALL;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                       pattern.data(), static_cast<std::int32_t>(pattern.size()))),
                                   icuFlags, parseError, status));
    if (U_SUCCESS(status) && !compiled)
        status = U_MEMORY_ALLOCATION_ERROR;
    if (U_FAILURE(status))
        compiled.reset();
    return compiled;
}

} // namespace

Regex::Regex()
    : compiled_(std::make_unique<Compiled>()) {}

Regex::Regex(std::string_view pattern, unsigned flags)
    : compiled_(std::make_unique<Compiled>()) {
    UErrorCode status = U_ZERO_ERROR;
    compiled_->pattern = compilePattern(pattern, flags, status);
    if (!compiled_->pattern)
        throw std::logic_error("invalid regular expression: " + std::string(pattern));
}

Regex::Compilation Regex::compileBounded(std::string_view pattern, unsigned flags) {
    UErrorCode status = U_ZERO_ERROR;
    auto compiled = compilePattern(pattern, flags, status);
    if (!compiled)
        return {std::nullopt, u_errorName(status)};
    Regex regex;
    regex.compiled_->pattern = std::move(compiled);
    regex.compiled_->bounded = true;
    return {std::move(regex), {}};
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::matches(std::string_view text) const {
    const Utf16Offsets offsets(text, false);
    Compiled::Search matcher(*compiled_, offsets.unicode());
    if (!matcher)
        return false;
    const bool result = matcher->matches(matcher.status) != 0;
    return U_SUCCESS(matcher.status) && result;
}

bool Regex::contains(std::string_view text) const {
    return firstMatch(text).has_value();
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    const Utf16Offsets offsets(text);
    Compiled::Search matcher(*compiled_, offsets.unicode());
    if (!matcher)
        return std::nullopt;
    if (!matcher->find(matcher.status) || U_FAILURE(matcher.status))
        return std::nullopt;
    return currentMatch(*matcher, offsets);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    std::vector<RegexMatch> result;
    const Utf16Offsets offsets(text);
    Compiled::Search matcher(*compiled_, offsets.unicode());
    if (!matcher)
        return result;
    while (matcher->find(matcher.status) && U_SUCCESS(matcher.status))
        result.push_back(currentMatch(*matcher, offsets));
    // A bounded match that gave up finds nothing, rather than part of the text.
    if (U_FAILURE(matcher.status))
        result.clear();
    return result;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    const Utf16Offsets offsets(text);
    Compiled::Search matcher(*compiled_, offsets.unicode());
    if (!matcher)
        return std::string(text);
    const icu::UnicodeString result =
        matcher->replaceAll(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                replacement.data(), static_cast<std::int32_t>(replacement.size()))),
                            matcher.status);
    if (U_FAILURE(matcher.status))
        return std::string(text);
    std::string out;
    result.toUTF8String(out);
    return out;
}

} // namespace vx::text
