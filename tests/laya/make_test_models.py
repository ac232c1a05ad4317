#!/usr/bin/env python3
"""Writes the tiny question-answering models, tokenizer and expected answers that
the laya tests read.

    make_test_models.py OUTPUT_FOLDER

OUTPUT_FOLDER receives:
  tokenizer.json                            a byte-fallback BPE tokenizer
  laya_multilingual_e8_L128_options32.onnx  the 128 and 256 buckets, with the
  laya_multilingual_e8_L256_options32.onnx  model interface and calibration metadata
  broken/*.onnx                             models the manager must refuse
  renamed/                                  a folder whose L128 file is a 256 model
  cases.json                                questions with the token ids and every
                                            number of their answers

A model's logit for option slot j is the score of the token right after slot j's
marker (the option's first word) plus a bias per question type; the "date" token
scores highest, so a model answers "date" wherever that option is offered. The
expected numbers are computed here with an encoder written after the same rules
and numpy, independently of the program's code.
"""

import json
import math
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper

OPSET = 13
SLOTS = 32
HEAD_MAX_LEN = 96
TEMPERATURE = [1.5, 2.0, 0.8]
TEMPERATURE_BY_OPTIONS = {
    "choice:2": 1.25,
    "choice:3-5": 0.5,
    "choice:6-10": 0.9,
    "choice:11+": 1.1,
    "noul:2": 0.7,
}
MARKER = "\u2581"

# ---- Tokenizer --------------------------------------------------------------

SPECIALS = ["<pad>", "<bos>", "<eos>", "<unk>", "<mask>"]
CHARACTERS = (
    [MARKER]
    + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    + [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    + [chr(c) for c in range(ord("0"), ord("9") + 1)]
    + list(".,:;-()/'&?!\"|+*=%$#_<>[]")
)
# Whole words the merges build, the column-role labels and their descriptions among them.
WORDS = [
    "date", "description", "debit", "credit", "amount", "balance", "reference", "other",
    "value", "currency", "code", "something", "else", "transaction", "effective", "second",
    "column", "narration", "text", "details", "particulars", "cheque", "instrument", "number",
    "money", "out", "in", "withdrawal", "deposit", "only", "signed", "and", "one", "running",
    "or", "a", "the", "is", "of", "this", "which", "what", "does", "hold", "bank", "statement",
    "choice", "score", "noul", "question", "level", "false", "true", "yes", "no", "holds",
    "not", "paid", "low", "medium", "high", "total", "right", "opening", "closing",
]
# Merges inside a word: "x x" for the leftmost-first rule, and a tower of "z" merges
# that keeps merging along a long word.
INNER_MERGES = [("x", "x")] + [("z" * 2**k, "z" * 2**k) for k in range(7)]
ADDED = [
    {"content": "<pad>", "id": 0, "special": True},
    {"content": "<bos>", "id": 1, "special": True},
    {"content": "<eos>", "id": 2, "special": True},
    {"content": "<unk>", "id": 3, "special": True},
    {"content": "<mask>", "id": 4, "lstrip": True, "rstrip": False, "special": True},
    {"content": "##", "id": None},
    {"content": "###", "id": None},
]
# Token scores the models read: the first word of an option decides its logit.
WORD_SCORES = {
    MARKER + "date": 4.0,
    MARKER + "amount": 1.5,
    MARKER + "balance": 1.25,
    MARKER + "description": 1.0,
    MARKER + "debit": 0.75,
    MARKER + "credit": 0.625,
    MARKER + "reference": 0.5,
    MARKER + "value": 0.375,
    MARKER + "true": 0.875,
    MARKER + "false": 0.25,
    MARKER + "level": 0.125,
}


def build_tokenizer():
    vocab = {}

    def add(token):
        if token not in vocab:
            vocab[token] = len(vocab)

    for token in SPECIALS:
        add(token)
    for byte in range(256):
        add("<0x%02X>" % byte)
    for token in CHARACTERS:
        add(token)
    merges = []
    for word in WORDS:
        piece = MARKER
        for c in word:
            if piece + c not in vocab:
                merges.append((piece, c))
                add(piece + c)
            piece += c
    for left, right in INNER_MERGES:
        merges.append((left, right))
        add(left + right)
    added = []
    next_id = len(vocab)
    for token in ADDED:
        entry = dict(token)
        if entry["id"] is None:
            entry["id"] = next_id
            next_id += 1
        added.append(entry)
    # Both merge forms appear in published files; write half of each.
    written = [
        "%s %s" % pair if i % 2 == 0 else list(pair) for i, pair in enumerate(merges)
    ]
    document = {
        "version": "1.0",
        "added_tokens": added,
        "model": {
            "type": "BPE",
            "byte_fallback": True,
            "vocab": vocab,
            "merges": written,
        },
    }
    return document, vocab, merges, added


class Encoder:
    """The tokenizer's encoding, written from its rules: added tokens first, words
    that begin with the marker, BPE that rescans every pair after each merge."""

    WHITE_SPACE = set([0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2028,
                       0x2029, 0x202F, 0x205F, 0x3000] + list(range(0x2000, 0x200B)))

    def __init__(self, vocab, merges, added):
        self.vocab = vocab
        self.rank = {}
        for i, (left, right) in enumerate(merges):
            self.rank[left + " " + right] = i
        self.added = sorted(added, key=lambda token: -len(token["content"]))
        self.unknown = vocab["<unk>"]

    def encode(self, text):
        ids = []
        pending = ""
        i = 0
        while i < len(text):
            match = None
            for token in self.added:
                if text.startswith(token["content"], i):
                    match = token
                    break
            if match is None:
                pending += text[i]
                i += 1
                continue
            if match.get("lstrip"):
                while pending and ord(pending[-1]) in self.WHITE_SPACE:
                    pending = pending[:-1]
            ids += self.segment(pending)
            pending = ""
            ids.append(match["id"])
            i += len(match["content"])
            if match.get("rstrip"):
                while i < len(text) and ord(text[i]) in self.WHITE_SPACE:
                    i += 1
        return ids + self.segment(pending)

    def segment(self, run):
        if not run:
            return []
        run = run.replace(" ", MARKER)
        if not run.startswith(MARKER):
            run = MARKER + run
        ids = []
        start = 0
        while start < len(run):
            end = run.find(MARKER, start + 1)
            if end < 0:
                end = len(run)
            ids += self.word(run[start:end])
            start = end
        return ids

    def word(self, word):
        pieces = []
        unknown_run = False
        for c in word:
            if c in self.vocab:
                pieces.append(c)
                unknown_run = False
                continue
            names = ["<0x%02X>" % b for b in c.encode("utf-8")]
            if all(name in self.vocab for name in names):
                pieces += names
                unknown_run = False
            elif not unknown_run:
                pieces.append("<unk>")
                unknown_run = True
        while len(pieces) >= 2:
            best = None
            for i in range(len(pieces) - 1):
                rank = self.rank.get(pieces[i] + " " + pieces[i + 1])
                if rank is not None and (best is None or rank < best[0]):
                    best = (rank, i)
            if best is None:
                break
            i = best[1]
            pieces[i : i + 2] = [pieces[i] + pieces[i + 1]]
        return [self.vocab.get(piece, self.unknown) for piece in pieces]


# ---- Questions and sequences --------------------------------------------------


def option_texts(kind, instructions, options):
    if kind == "choice":
        return [o[0] + (": " + o[1] if len(o) > 1 and o[1] else "") for o in options]
    if kind == "score":
        return ["level %d: %s" % (i, o[0]) for i, o in enumerate(options)]
    described = {}
    for o in options:
        described.setdefault(o[0], o[1] if len(o) > 1 else None)
    false_text = described.get("false") or "no, the statement does not hold"
    true_text = described.get("true") or "yes, the statement holds"
    return ["false: " + false_text, "true: " + true_text]


def build_head(encoder, ids, state, kind, instructions, options):
    mask = "<mask>"
    question = encoder.encode(kind + " question: " + instructions.replace(mask, " "))
    slots = []
    for text in option_texts(kind, instructions, options):
        slots.append([ids["mask"]] + encoder.encode(" " + text.replace(mask, " "))[:48])
    room = HEAD_MAX_LEN - sum(len(s) for s in slots)
    if room <= 15:
        budget = max(int((HEAD_MAX_LEN - 16) / max(len(slots), 1)), 4)
        slots = [s[:budget] for s in slots]
        room = HEAD_MAX_LEN - sum(len(s) for s in slots)
    head = [ids["cls"]] + question[: max(room, 8)] + [ids["sep"]]
    markers = []
    for slot in slots:
        markers.append(len(head))
        head += slot
    head.append(ids["sep"])
    return head, markers, encoder.encode(state.replace(mask, " ")), len(slots)


def encode_sequence(ids, head, markers, state_tokens, count, length):
    budget = max(length - len(head) - 1, 0)
    taken = state_tokens[:budget]
    sequence = (head + taken + [ids["sep"]])[:length]
    kept = [m for m in markers if m < length]
    assert len(kept) == count, "option slots past the bucket"
    return sequence, kept, len(taken) < len(state_tokens)


# ---- Models -------------------------------------------------------------------


def token_scores(vocab):
    scores = np.zeros(len(vocab) + 8, dtype=np.float32)
    for token, i in vocab.items():
        scores[i] = np.float32(0.03125 * (i % 5))
    for token, value in WORD_SCORES.items():
        scores[vocab[token]] = np.float32(value)
    return scores


def slot_bias():
    bias = np.zeros((3, SLOTS), dtype=np.float32)
    for kind in range(3):
        for slot in range(SLOTS):
            bias[kind, slot] = np.float32(0.0625 * ((slot + 2 * kind) % 4))
    return bias


def metadata(bucket_length, **changes):
    values = {
        "length": str(bucket_length),
        "max_options": str(SLOTS),
        "head_max_len": str(HEAD_MAX_LEN),
        "temperature": json.dumps(TEMPERATURE),
        "temperature_by_options": json.dumps(TEMPERATURE_BY_OPTIONS),
    }
    values.update(changes)
    return {key: value for key, value in values.items() if value is not None}


def const(name, array):
    return helper.make_tensor(name, TensorProto.FLOAT if array.dtype == np.float32 else
                              TensorProto.INT64, array.shape, array.flatten().tolist())


def build_model(length, scores, bias, meta, marker_type=TensorProto.FLOAT, input_length=None,
                extra_input=False, drop_action=False, logits_count=SLOTS, nan_slot=None):
    n = input_length or length
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT32, [1, n]),
        helper.make_tensor_value_info("attention_mask", TensorProto.INT32, [1, n]),
        helper.make_tensor_value_info("marker_map", marker_type, [1, SLOTS, n]),
        helper.make_tensor_value_info("question_type", TensorProto.FLOAT, [1, 3]),
    ]
    if extra_input:
        inputs.append(helper.make_tensor_value_info("extra", TensorProto.FLOAT, [1]))
    outputs = [
        helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, SLOTS]),
        helper.make_tensor_value_info("probabilities", TensorProto.FLOAT, [1, SLOTS]),
    ]
    if not drop_action:
        outputs.append(
            helper.make_tensor_value_info("action_probabilities", TensorProto.FLOAT, [1, 2]))
    initialisers = [
        const("scores", scores),
        const("bias", bias),
        const("zero", np.zeros((1, 1), dtype=np.float32)),
        const("one", np.ones((1, 1), dtype=np.float32)),
        const("two", np.full((1, 1), 2.0, dtype=np.float32)),
        const("length", np.full((1, 1), float(n), dtype=np.float32)),
        const("slice_start", np.array([1], dtype=np.int64)),
        const("slice_end", np.array([n], dtype=np.int64)),
        const("axis1", np.array([1], dtype=np.int64)),
        const("axis2", np.array([2], dtype=np.int64)),
        const("logits_shape", np.array([1, SLOTS], dtype=np.int64)),
    ]
    nodes = []
    marker = "marker_map"
    if marker_type != TensorProto.FLOAT:
        nodes.append(helper.make_node("Cast", ["marker_map"], ["marker_float"], to=TensorProto.FLOAT))
        marker = "marker_float"
    nodes += [
        helper.make_node("Gather", ["scores", "input_ids"], ["token_scores"], axis=0),
        helper.make_node("Cast", ["attention_mask"], ["mask"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["token_scores", "mask"], ["masked"]),
        helper.make_node("Slice", ["masked", "slice_start", "slice_end", "axis1"], ["shifted"]),
        helper.make_node("Concat", ["shifted", "zero"], ["following"], axis=1),
        helper.make_node("Unsqueeze", ["following", "axis2"], ["following_column"]),
        helper.make_node("MatMul", [marker, "following_column"], ["slot_scores"]),
        helper.make_node("Reshape", ["slot_scores", "logits_shape"], ["slot_logits"]),
        helper.make_node("MatMul", ["question_type", "bias"], ["type_bias"]),
        helper.make_node("Add", ["slot_logits", "type_bias"], ["clean_logits"]),
        helper.make_node("Softmax", ["clean_logits"], ["probabilities"], axis=1),
        helper.make_node("ReduceSum", ["mask", "axis1"], ["count"], keepdims=1),
        helper.make_node("Div", ["count", "length"], ["fraction"]),
        helper.make_node("Mul", ["fraction", "two"], ["action_in"]),
        helper.make_node("Sub", ["one", "fraction"], ["action_out"]),
        helper.make_node("Concat", ["action_in", "action_out"], ["actions"], axis=1),
    ]
    if not drop_action:
        nodes.append(helper.make_node("Softmax", ["actions"], ["action_probabilities"], axis=1))
    logits = "clean_logits"
    if nan_slot is not None:
        poison = np.zeros((1, SLOTS), dtype=np.float32)
        poison[0, nan_slot] = np.nan
        initialisers.append(const("poison", poison))
        nodes.append(helper.make_node("Add", [logits, "poison"], ["poisoned"]))
        logits = "poisoned"
    if logits_count != SLOTS:
        # The end is computed from an input (its question_type sums to 1), so the file keeps
        # the declared [1, 32] while a run gives fewer values.
        initialisers += [
            const("logits_start", np.array([0], dtype=np.int64)),
            const("logits_count", np.full(1, float(logits_count), dtype=np.float32)),
        ]
        nodes += [
            helper.make_node("ReduceSum", ["question_type", "axis1"], ["type_sum"], keepdims=0),
            helper.make_node("Mul", ["type_sum", "logits_count"], ["end_float"]),
            helper.make_node("Cast", ["end_float"], ["logits_end"], to=TensorProto.INT64),
            helper.make_node("Slice", [logits, "logits_start", "logits_end", "axis1"],
                             ["cut_logits"]),
        ]
        logits = "cut_logits"
    nodes.append(helper.make_node("Identity", [logits], ["logits"]))
    graph = helper.make_graph(nodes, "laya_test", inputs, outputs, initialisers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name="make_test_models")
    model.ir_version = 7
    for key, value in meta.items():
        entry = model.metadata_props.add()
        entry.key = key
        entry.value = value
    return model


def softmax(values):
    values = np.asarray(values, dtype=np.float32)
    shifted = values - values.max()
    exps = np.exp(shifted)
    return (exps / exps.sum()).astype(np.float32)


def forward(scores, bias, sequence, markers, kind, length, pad):
    """The model's three outputs, in float32 as the runtime computes them."""
    ids = np.full(length, pad, dtype=np.int64)
    ids[: len(sequence)] = sequence
    mask = np.zeros(length, dtype=np.float32)
    mask[: len(sequence)] = 1
    masked = scores[ids] * mask
    following = np.concatenate([masked[1:], np.zeros(1, dtype=np.float32)])
    logits = np.zeros(SLOTS, dtype=np.float32)
    for slot, position in enumerate(markers):
        logits[slot] = following[position]
    logits = (logits + bias[kind]).astype(np.float32)
    probabilities = softmax(logits)
    fraction = np.float32(mask.sum()) / np.float32(length)
    actions = softmax([fraction * np.float32(2), np.float32(1) - fraction])
    return logits, probabilities, actions


def band(count):
    return "2" if count <= 2 else "3-5" if count <= 5 else "6-10" if count <= 10 else "11+"


def calibrate(kind_name, kind, logits):
    n = len(logits)
    temperature = TEMPERATURE_BY_OPTIONS.get("%s:%s" % (kind_name, band(n)), TEMPERATURE[kind])
    temperature = float(np.float32(temperature))
    scaled = [float(v) / max(temperature, 0.001) for v in logits]
    top = max(scaled)
    exps = [math.exp(v - top) for v in scaled]
    total = sum(exps)
    p = [e / total for e in exps]
    if kind_name == "noul" and n == 2:
        confidence = max(p[1], 1 - p[1])
    elif n < 2:
        confidence = 1.0
    else:
        entropy = -sum(q * math.log(max(q, 1e-12)) for q in p)
        confidence = min(max(1 - entropy / math.log(n), 0.0), 1.0)
    return p, confidence


def column_options():
    return [
        ["date", "transaction date"],
        ["value date", "value date (second date column)"],
        ["description", "description, details, particulars or narration"],
        ["reference", "reference, cheque or instrument number"],
        ["debit", "debit, paid out, withdrawal (money out only)"],
        ["credit", "credit, paid in, deposit (money in only)"],
        ["amount", "signed amount (money in and out in one column)"],
        ["balance", "running balance"],
        ["currency", "currency code"],
        ["other", "something else"],
    ]


CASES = [
    {"name": "ChoiceOfThree", "type": "choice", "instructions": "Which column is this?",
     "options": [["amount"], ["date", "transaction date"], ["balance", "running balance"]],
     "state": "Date 01/03/2026 Amount 12.50"},
    {"name": "ChoiceOfTwo", "type": "choice", "instructions": "What does this column hold?",
     "options": [["debit", "money out"], ["credit", "money in"]],
     "state": "Paid out 45.00 | 12.10 | 9.99"},
    {"name": "ColumnRoles", "type": "choice",
     "instructions": "What does this column of a bank statement hold?",
     "options": column_options(), "state": "Header: Date. Values: 01 Mar, 02 Mar, 05 Mar"},
    {"name": "ChoiceOfTwelve", "type": "choice", "instructions": "Which one?",
     "options": [[w] for w in ["a", "or", "in", "out", "one", "the", "is", "of", "yes", "no",
                               "low", "date"]],
     "state": "one of the twelve"},
    {"name": "ScoreFallsBackToItsKind", "type": "score",
     "instructions": "How sure is this reading?",
     "options": [["low"], ["medium", "in between"], ["high"]], "state": "Total 1,200.00"},
    {"name": "Noul", "type": "noul", "instructions": "The total is right",
     "options": [["true", "the total is right"]], "state": "Opening 10.00 closing 20.00 <mask> x"},
    {"name": "LongStateIsCut", "type": "choice", "instructions": "Which <mask> column?",
     "options": [["date"], ["balance"], ["amount"], ["other"]],
     "state": " ".join(["statement %d" % i for i in range(200)])},
]

ENCODINGS = [
    "hello world", " hi", "a  b", "a\tb", MARKER + "date", "date\u00e9\U0001F600",
    "xxx", "a###b##c", "a <mask>", "<mask>   b", "Paid out 1,200.00",
]


def write(path, model):
    onnx.save(model, path)


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "broken"), exist_ok=True)
    os.makedirs(os.path.join(out, "renamed"), exist_ok=True)
    document, vocab, merges, added = build_tokenizer()
    text = json.dumps(document, ensure_ascii=False, indent=1)
    for folder in [out, os.path.join(out, "renamed")]:
        with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as f:
            f.write(text)
    encoder = Encoder(vocab, merges, added)
    ids = {"cls": vocab["<bos>"], "sep": vocab["<eos>"], "mask": vocab["<mask>"],
           "pad": vocab["<pad>"]}
    scores = token_scores(vocab)
    bias = slot_bias()

    name = "laya_multilingual_e8_L%d_options32.onnx"
    for length in [128, 256]:
        write(os.path.join(out, name % length), build_model(length, scores, bias, metadata(length)))
    write(os.path.join(out, "renamed", name % 128), build_model(256, scores, bias, metadata(256)))

    broken = {
        "no_metadata": build_model(128, scores, bias, {}),
        "length_plus": build_model(128, scores, bias, metadata(128, length="+128")),
        "length_decimal": build_model(128, scores, bias, metadata(128, length="128.0")),
        "length_empty": build_model(128, scores, bias, metadata(128, length="")),
        "head_missing": build_model(128, scores, bias, metadata(128, head_max_len=None)),
        "max_options_16": build_model(128, scores, bias, metadata(128, max_options="16")),
        "temperature_four_max_options_16": build_model(
            128, scores, bias,
            metadata(128, max_options="16", temperature=json.dumps(TEMPERATURE + [1.0]))),
        "temperature_text": build_model(128, scores, bias, metadata(128, temperature="warm")),
        "temperature_by_options_array": build_model(
            128, scores, bias, metadata(128, temperature_by_options="[1, 2]")),
        "other_checkpoint": build_model(
            256, scores, bias, metadata(256, temperature=json.dumps([1.5, 2.0, 0.75]))),
        "marker_map_float16": build_model(128, scores, bias, metadata(128),
                                          marker_type=TensorProto.FLOAT16),
        "extra_input": build_model(128, scores, bias, metadata(128), extra_input=True),
        "input_ids_64": build_model(128, scores, bias, metadata(128), input_length=64),
        "missing_action": build_model(128, scores, bias, metadata(128), drop_action=True),
        "logits_31": build_model(128, scores, bias, metadata(128), logits_count=31),
        "nan_slot_31": build_model(128, scores, bias, metadata(128), nan_slot=31),
    }
    for key, model in broken.items():
        write(os.path.join(out, "broken", key + ".onnx"), model)

    kinds = {"choice": 0, "score": 1, "noul": 2}
    cases = []
    for case in CASES:
        kind = kinds[case["type"]]
        head, markers, state_tokens, count = build_head(
            encoder, ids, case["state"], case["type"], case["instructions"], case["options"])
        needed = len(head) + len(state_tokens) + 1
        length = next((l for l in [128, 256] if l >= needed), 256)
        sequence, kept, truncated = encode_sequence(ids, head, markers, state_tokens, count, length)
        logits, raw, actions = forward(scores, bias, sequence, kept, kind, length, ids["pad"])
        chosen_logits = [float(v) for v in logits[: len(kept)]]
        probabilities, confidence = calibrate(case["type"], kind, chosen_logits)
        expected = dict(case)
        expected.update({
            "sequenceTokens": sequence,
            "markerPositions": kept,
            "bucketLength": length,
            "tokenCount": len(sequence),
            "stateWasTruncated": truncated,
            "logits": chosen_logits,
            "rawProbabilities": [float(v) for v in raw[: len(kept)]],
            "probabilities": probabilities,
            "confidence": confidence,
            "actionProbability": float(actions[0]),
        })
        cases.append(expected)
    encodings = [{"text": t, "ids": encoder.encode(t)} for t in ENCODINGS]
    with open(os.path.join(out, "cases.json"), "w", encoding="utf-8") as f:
        json.dump({"cases": cases, "encodings": encodings, "headMaxLength": HEAD_MAX_LEN},
                  f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
