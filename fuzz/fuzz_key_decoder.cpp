// SPDX-License-Identifier: MIT
// Terminal input for the key decoder: the bytes, their split into reads and
// the gaps between reads all come from the fuzz data. Aborts when a key is
// not one of the PC keyboard's, when complete CSI sequences give anything but
// extended keys, or when the same bytes split differently, with no gap as long
// as the Esc timeout, give other keys.
//
// Data: [erase][settle][seed: 4 bytes], then reads of [gap][length][bytes]:
// gap % 61 ms before the read, length % 16 + 1 bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/terminal/key_decoder.h"

namespace {

using glowpad::KeyDecoder;
using Keys = std::vector<glowpad::KeyCode>;

constexpr int kMaxGapMs = 60;
constexpr int kMaxReadBytes = 16;
const int kTimeoutMs = static_cast<int>(std::lround(glowpad::kEscapeTimeoutSeconds * 1000));

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_key_decoder: %s\n", what);
  std::abort();
}

struct Read {
  int gapMs = 0;  // since the read before
  std::string bytes;
};

// How the simulated backend treats a pending deadline before each read.
enum class Settle { kInFeed, kWakeAtDeadline, kAdvanceFirst };

class DataReader {
 public:
  DataReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ == size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(std::size_t count) {
    const std::size_t taken = std::min(count, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Well-formed key text (one character other than 0, or 0 and a scan code)
// of a key the PC keyboard has.
void TakeAll(KeyDecoder& decoder, Keys& keys) {
  while (decoder.HasKey()) {
    const glowpad::KeyCode key = decoder.TakeKey();
    Require(key != glowpad::kNoKey, "HasKey but TakeKey gave no key");
    Require(glowpad::IsPcKey(key), "a key the PC keyboard does not have");
    keys.push_back(key);
  }
  Require(decoder.TakeKey() == glowpad::kNoKey, "TakeKey gave a key after HasKey was false");
}

// Feeds each read at its time, as the terminal backend does, then lets the
// last deadline pass.
Keys Decode(const std::vector<Read>& reads, unsigned char erase, Settle settle) {
  KeyDecoder decoder(erase);
  Keys keys;
  long clockMs = 0;
  for (const Read& read : reads) {
    clockMs += read.gapMs;
    const double now = 1000.0 + static_cast<double>(clockMs) / 1000.0;
    if (settle == Settle::kWakeAtDeadline) {
      if (std::optional<double> deadline = decoder.Deadline(); deadline && *deadline <= now) {
        decoder.Advance(*deadline);
      }
    } else if (settle == Settle::kAdvanceFirst) {
      decoder.Advance(now);
    }
    decoder.Feed(read.bytes, now);
    TakeAll(decoder, keys);
  }
  if (std::optional<double> deadline = decoder.Deadline()) decoder.Advance(*deadline);
  Require(!decoder.Deadline().has_value(), "input still pending after its deadline");
  TakeAll(decoder, keys);
  return keys;
}

Keys DecodeInOneRead(const std::string& bytes, unsigned char erase) {
  return Decode({Read{0, bytes}}, erase, Settle::kInFeed);
}

// The same bytes in reads of 1..8 bytes, each less than the Esc timeout after
// the one before.
std::vector<Read> SplitQuickly(const std::string& bytes, std::minstd_rand& random) {
  std::uniform_int_distribution<std::size_t> length(1, 8);
  std::uniform_int_distribution<int> gap(0, kTimeoutMs - 1);
  std::vector<Read> reads;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t taken = std::min(length(random), bytes.size() - at);
    reads.push_back(Read{gap(random), bytes.substr(at, taken)});
    at += taken;
  }
  return reads;
}

// Complete CSI sequences (ESC [, parameter bytes, intermediate bytes, a final
// byte) made from `material`: each byte adds one byte to the sequence being
// built; a final byte completes it.
std::string CompleteCsiSequences(std::string_view material, int& sequences) {
  std::string out;
  std::string parameters;
  std::string intermediates;
  auto finish = [&](char final) {
    out += "\x1b[" + parameters + intermediates + final;
    parameters.clear();
    intermediates.clear();
    ++sequences;
  };
  for (unsigned char byte : material) {
    if (byte < 0x80 && intermediates.empty()) {
      parameters += static_cast<char>(0x30 + byte % 16);
    } else if (byte < 0xC0) {
      char intermediate = static_cast<char>(0x20 + byte % 16);
      // The decoder takes '$' straight after a lone number as the final byte
      // of rxvt's shifted keys (ESC [ 2 $), by design; left out here.
      const bool loneNumber = !parameters.empty() && intermediates.empty() &&
                              parameters.find_first_not_of("0123456789") == std::string::npos;
      if (intermediate == '$' && loneNumber) intermediate = ' ';
      intermediates += intermediate;
    } else {
      finish(static_cast<char>(0x40 + (byte - 0xC0) % 63));
    }
  }
  if (!parameters.empty() || !intermediates.empty()) finish('~');
  return out;
}

bool AllExtended(const Keys& keys) {
  for (const glowpad::KeyCode key : keys) {
    if (!glowpad::IsExtendedKey(key)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DataReader input(data, size);
  static constexpr unsigned char kErase[] = {127, 8, 0x17, 0, 0x1b, 0xC3};
  const unsigned char erase = kErase[input.Byte() % sizeof kErase];
  const Settle settle = static_cast<Settle>(input.Byte() % 3);
  std::uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed = seed << 8 | input.Byte();
  std::minstd_rand random(seed);

  std::vector<Read> reads;
  std::string stream;
  while (!input.Empty()) {
    const int gapMs = input.Byte() % (kMaxGapMs + 1);
    const std::size_t length = input.Byte() % kMaxReadBytes + 1;
    std::string bytes = input.Bytes(length);
    if (bytes.empty()) break;
    stream += bytes;
    reads.push_back(Read{gapMs, std::move(bytes)});
  }
  if (!reads.empty()) reads.front().gapMs = 0;

  // The reads as timed by the data. A gap longer than the Esc timeout
  // settles what is pending, so the keys are those of each burst of reads
  // between such gaps, decoded alone; within a burst, any split gives the
  // same keys. A gap of exactly the timeout could go either way: not compared.
  const Keys timed = Decode(reads, erase, settle);
  bool gapsClearCut = true;
  std::vector<std::string> bursts(1);
  for (const Read& read : reads) {
    if (read.gapMs == kTimeoutMs) gapsClearCut = false;
    if (read.gapMs > kTimeoutMs) bursts.emplace_back();
    bursts.back() += read.bytes;
  }
  if (gapsClearCut) {
    Keys byBurst;
    for (const std::string& burst : bursts) {
      const Keys whole = DecodeInOneRead(burst, erase);
      Require(Decode(SplitQuickly(burst, random), erase, settle) == whole,
              "a different split of the same bytes gave other keys");
      byBurst.insert(byBurst.end(), whole.begin(), whole.end());
    }
    Require(timed == byBurst, "the timed reads gave other keys than their bursts");
  }

  // Nothing of a complete escape sequence may come out as a character.
  int sequences = 0;
  const std::string csi = CompleteCsiSequences(stream, sequences);
  const Keys csiKeys = DecodeInOneRead(csi, erase);
  Require(AllExtended(csiKeys), "a byte of a CSI sequence came out as a character");
  Require(csiKeys.size() <= static_cast<std::size_t>(sequences), "more keys than CSI sequences");
  Require(Decode(SplitQuickly(csi, random), erase, settle) == csiKeys,
          "a different split of CSI sequences gave other keys");
  return 0;
}
