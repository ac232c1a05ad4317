/*
 * Builds the token sequence for one question in two steps. buildSequenceHead encodes everything,
 * shares the head's token budget between options and question, and records where each option's
 * mask token stands. encodeSequence then fits that head and the state into a given length. It
 * leaves the head unchanged, so one head can be tried with several lengths without encoding again.
 */
#include "laya/LayaSequenceBuilder.h"

#include <algorithm>

#include "decisions/LayaError.h"

namespace vx {

namespace {

std::string withoutMask(std::string_view text, std::string_view mask) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    // An empty mask would be found at every position without advancing, so it skips the loop and
    // the text is returned whole.
    for (auto found = text.find(mask); !mask.empty() && found != std::string_view::npos;
         found = text.find(mask, start)) {
        result.append(text.substr(start, found - start));
        result.push_back(' ');
        start = found + mask.size();
    }
    result.append(text.substr(start));
    return result;
}

int size(const std::vector<LayaTokenId>& tokens) {
    return static_cast<int>(tokens.size());
}

} // namespace

LayaSequenceBuilder::Head
LayaSequenceBuilder::buildSequenceHead(std::string_view state, const LayaQuestion& question) const {
    question.validate();
    const std::string questionText = std::string(toRaw(question.type())) +
                                     " question: " + withoutMask(question.instructions, maskToken);
    const auto questionIds = encode(questionText);

    std::vector<std::vector<LayaTokenId>> slots;
    for (const auto& option : promptOptionTexts(question.kind)) {
        const auto ids = encode(" " + withoutMask(option, maskToken));
        // The mask token comes first, so cutting a slot at its end never removes it. A full slot
        // has 1 + 48 = 49 tokens.
        std::vector<LayaTokenId> slot{maskTokenId};
        slot.insert(slot.end(), ids.begin(),
                    ids.begin() + std::min(size(ids), maximumOptionTokens));
        slots.push_back(std::move(slot));
    }
    const auto slotTotal = [&slots] {
        int total = 0;
        for (const auto& slot : slots)
            total += size(slot);
        return total;
    };
    int room = headMaxLength - slotTotal();
    // With headMaxLength 512 and 20 slots of 49 tokens, room is 512 - 980 = -468. The budget
    // becomes (512 - 16) / 20 = 24, the slots total 480 and room is then 32.
    if (room <= crowdedRoom) {
        const int optionCount = std::max(static_cast<int>(slots.size()), 1);
        const int budget =
            std::max((headMaxLength - crowdedRoom - 1) / optionCount, minimumSlotTokens);
        for (auto& slot : slots) {
            if (size(slot) > budget)
                slot.resize(static_cast<std::size_t>(budget));
        }
        room = headMaxLength - slotTotal();
    }
    // Room can still be negative here: 200 options at headMaxLength 512 get 4 tokens each, 800 in
    // all. The question then keeps 8 ids, or all of them if it has fewer.
    const int kept = std::min(std::max(room, minimumQuestionTokens), size(questionIds));

    Head head;
    head.headTokens.push_back(clsTokenId);
    head.headTokens.insert(head.headTokens.end(), questionIds.begin(), questionIds.begin() + kept);
    head.headTokens.push_back(sepTokenId);
    for (const auto& slot : slots) {
        // Taken before the slot is appended, so it is the index of the slot's mask token.
        head.markerPositions.push_back(size(head.headTokens));
        head.headTokens.insert(head.headTokens.end(), slot.begin(), slot.end());
    }
    head.headTokens.push_back(sepTokenId);
    head.stateTokens = encode(withoutMask(state, maskToken));
    head.optionCount = static_cast<int>(slots.size());
    return head;
}

LayaSequenceBuilder::Sequence LayaSequenceBuilder::encodeSequence(const Head& head,
                                                                  int length) const {
    if (length < 1)
        throw LayaError(LayaError::InvalidAsset{"The sequence length must be positive"});
    // The 1 is for the closing separator. A head of 100 tokens in length 128 leaves 27 for the
    // state; if the head alone fills the length, the state gets none.
    const int stateBudget = std::max(length - size(head.headTokens) - 1, 0);
    const int stateTaken = std::min(stateBudget, size(head.stateTokens));
    Sequence sequence;
    sequence.sequenceTokens = head.headTokens;
    sequence.sequenceTokens.insert(sequence.sequenceTokens.end(), head.stateTokens.begin(),
                                   head.stateTokens.begin() + stateTaken);
    sequence.sequenceTokens.push_back(sepTokenId);
    // Happens only when the head and its separator exceed the length. The cut takes the tail,
    // which may shorten the last options and drop the separator.
    if (size(sequence.sequenceTokens) > length)
        sequence.sequenceTokens.resize(static_cast<std::size_t>(length));
    for (const int position : head.markerPositions) {
        if (position < length)
            sequence.markerPositions.push_back(position);
    }
    // Losing even one marker is an error, since that option would have no mask token. A marker at
    // 127 fits length 128, one at 128 does not. The reported count is the head plus the separator,
    // without the state.
    if (static_cast<int>(sequence.markerPositions.size()) < head.optionCount)
        throw LayaError(LayaError::PromptTooLong{size(head.headTokens) + 1, length});
    sequence.stateWasTruncated = stateTaken < size(head.stateTokens);
    return sequence;
}

} // namespace vx
