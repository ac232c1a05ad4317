#pragma once

// ICU regular expressions behind one small wrapper. Compile each pattern once
// (a function-local static) and share it read-only between threads.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::text {

// One match; offsets are byte offsets into the UTF-8 text that was searched.
struct RegexMatch {
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    Range range;
    std::vector<std::optional<Range>> groups; // groups[0] is the whole match

    std::string_view text(std::string_view searched) const {
        return searched.substr(range.begin, range.end - range.begin);
    }
    // The text of a capture group; nothing when the group did not take part.
    std::optional<std::string_view> group(std::string_view searched, std::size_t index) const;
};

class Regex {
public:
    enum Flag : unsigned {
        none = 0,
        caseInsensitive = 1u << 0,
        multiline = 1u << 1, // ^ and $ match at line breaks
        dotAll = 1u << 2,
    };

    // A pattern that does not compile is a bug in the program: this throws std::logic_error.
    explicit Regex(std::string_view pattern, unsigned flags = none);

    // The result of compiling a pattern that comes from outside the program.
    struct Compilation;
    // For patterns read from files: a pattern that does not compile gives ICU's
    // name of the fault instead of an exception. Matching with the result runs
    // under a bound on the matcher's steps (regexMatchStepLimit) and on its
    // backtracking stack (regexMatchStackBytes); a match that reaches either
    // counts as no match, so a pattern that backtracks without end cannot hang
    // the caller.
    static Compilation compileBounded(std::string_view pattern, unsigned flags = none);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // True when the whole text matches.
    bool matches(std::string_view text) const;
    // True when the pattern occurs anywhere in the text.
    bool contains(std::string_view text) const;
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    // Replaces every match; "$1" in the template stands for group 1.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    Regex();
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

struct Regex::Compilation {
    std::optional<Regex> regex; // absent when the pattern does not compile
    std::string error;          // ICU's name of the fault, e.g. "U_REGEX_MISMATCHED_PAREN"
};

// The bounds of matching with a pattern from outside. ICU counts its time limit
// in units of 10,000 matcher steps (about a millisecond or less each); real
// patterns over one line of text need a tiny fraction of either bound.
inline constexpr int regexMatchStepLimit = 50;
inline constexpr int regexMatchStackBytes = 1 << 20;

} // namespace vx::text
