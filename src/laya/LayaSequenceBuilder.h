#pragma once

// Lays out the model's input for one question: a head holding the question and
// one slot per option, each slot opened by the mask token, then the state (the
// text the question is about), cut to the length of the bucket that runs it.
//
//   <bos> question <eos> <mask> option 1 ... <mask> option n <eos> state <eos>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "decisions/LayaQuestion.h"
#include "laya/LayaTokenizer.h"

namespace vx {

struct LayaSequenceBuilder {
    // A question and its options, encoded and laid out; the state encoded uncut.
    struct Head {
        std::vector<LayaTokenId> headTokens;
        // For each option in order, the index of its mask token.
        std::vector<int> markerPositions;
        std::vector<LayaTokenId> stateTokens;
        int optionCount = 0;
        friend bool operator==(const Head&, const Head&) = default;
    };

    // A sequence of at most the bucket length, not yet padded.
    struct Sequence {
        std::vector<LayaTokenId> sequenceTokens;
        std::vector<int> markerPositions; // all below the length
        bool stateWasTruncated = false;
        friend bool operator==(const Sequence&, const Sequence&) = default;
    };

    // A slot keeps the mask token and at most this many ids of its option text.
    static constexpr int maximumOptionTokens = 48;
    // Slots are shortened when the question would get no more room than this.
    static constexpr int crowdedRoom = 15;
    static constexpr int minimumSlotTokens = 4;
    // The question keeps at least this many ids, even past the head's budget.
    static constexpr int minimumQuestionTokens = 8;

    std::function<std::vector<LayaTokenId>(std::string_view)> encode;
    LayaTokenId maskTokenId = 0;
    LayaTokenId clsTokenId = 0;
    LayaTokenId sepTokenId = 0;
    std::string maskToken;
    // Token budget of the head, from the model's metadata.
    int headMaxLength = 0;

    // Validates the question (its LayaError passes through), then encodes the
    // question text, each option's slot and the state. Every mask text in them is
    // read as a space, so the only mask tokens are those opening the slots. The
    // head may run past `headMaxLength`.
    Head buildSequenceHead(std::string_view state, const LayaQuestion& question) const;

    // The head, as much of the state as fits and a closing separator, cut to
    // `length`. Throws LayaError::InvalidAsset for a length below 1 and
    // LayaError::PromptTooLong when an option's mask token falls at or past it.
    Sequence encodeSequence(const Head& head, int length) const;
};

} // namespace vx
