// SPDX-License-Identifier: MIT
#include "midi/midi_input.h"

#include <algorithm>

#include "midi/port_backends.h"
#include "midi/port_table.h"
#ifndef _WIN32
#include "midi/wake_descriptor.h"
#endif

namespace glowpad::midi {

namespace {

// How long one input's wait lasts while another is also listened to.
constexpr std::chrono::milliseconds kTurn{20};

// Joins the places with " and ": inputs at A and B give "A and B".
std::string WhereAll(const std::vector<std::unique_ptr<MidiInput>>& inputs) {
  std::string where;
  for (const auto& input : inputs) where += (where.empty() ? "" : " and ") + input->where();
  return where;
}

// Several backends' inputs as one.
class JointInput final : public MidiInput {
 public:
  // The base is initialised before inputs_, so WhereAll reads the vector before it is moved from.
  explicit JointInput(std::vector<std::unique_ptr<MidiInput>> inputs)
      : MidiInput(WhereAll(inputs)), inputs_(std::move(inputs)) {}

  // Pieces are appended input by input, so those of different inputs are not in order of arrival
  // in `out`.
  void Take(std::vector<InputPiece>& out) override {
    for (const auto& input : inputs_) input->Take(out);
  }

  // Waits on every input's descriptors at once when each has them;
  // otherwise on the first in turns of kTurn, looking at the others between.
  bool Wait(std::chrono::milliseconds limit) override {
#ifndef _WIN32
    if (Interruptible()) {
      std::vector<int> fds = ReadyDescriptors();
      // With this object's own descriptor in the list, Interrupt ends the same poll that the
      // inputs' events end.
      fds.push_back(interrupt_.fd());
      const bool ready = PollReadable(fds, limit);
      // Cleared after the poll and not before, so an Interrupt that came ahead of this Wait still
      // ends it.
      interrupt_.Clear();
      // Each input's own wait, which returns at once now, clears what it keeps.
      if (ready)
        for (const auto& input : inputs_) input->Wait(std::chrono::milliseconds(0));
      return ready;
    }
#endif
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Only the first input's wait may sleep; the others are just looked at. When nothing comes,
      // a limit of 50 ms takes three turns of 20 ms and gives false after about 60; a limit of 0
      // looks at each input once.
      for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (inputs_[i]->Wait(i == 0 ? std::min(limit, kTurn) : std::chrono::milliseconds(0))) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
    }
  }

  std::vector<int> ReadyDescriptors() const override {
    std::vector<int> fds;
    for (const auto& input : inputs_) {
      const std::vector<int> own = input->ReadyDescriptors();
      // One input without descriptors empties the whole list, because a poll on the rest would
      // sleep through its events. Interruptible is then false too, and Wait takes turns.
      if (own.empty()) return {};
      fds.insert(fds.end(), own.begin(), own.end());
    }
    return fds;
  }

#ifndef _WIN32
  bool Interruptible() const override { return !ReadyDescriptors().empty(); }
  void Interrupt() override { interrupt_.Wake(); }
#endif

  std::uint64_t Dropped() const override {
    std::uint64_t dropped = 0;
    for (const auto& input : inputs_) dropped += input->Dropped();
    return dropped;
  }

  bool SourceGone() const override {
    for (const auto& input : inputs_)
      if (input->SourceGone()) return true;
    return false;
  }

  std::uint64_t Overruns() const override {
    std::uint64_t overruns = 0;
    for (const auto& input : inputs_) overruns += input->Overruns();
    return overruns;
  }

 private:
  std::vector<std::unique_ptr<MidiInput>> inputs_;
#ifndef _WIN32
  WakeDescriptor interrupt_;
#endif
};

// Sources a and b give "--from a, b", and no sources give an empty text.
std::string FromText(std::span<const std::string> sources) {
  std::string text;
  for (const std::string& source : sources) text += (text.empty() ? "--from " : ", ") + source;
  return text;
}

}  // namespace

std::unique_ptr<MidiInput> OpenMidiInput(std::span<const std::string> sources, std::string* error,
                                         const InputThru* thru) {
  // On Windows the one input is a WinMM device.
  if (kWinmmBackend.openInput) {
    std::string why;
    std::unique_ptr<MidiInput> input = kWinmmBackend.openInput(sources, &why);
    if (!input) *error = sources.empty() ? why : FromText(sources) + ": " + why;
    return input;
  }
  std::vector<std::string> alsaSources;
  std::vector<std::string> jackSources;
  for (const std::string& source : sources) (NamesJackPort(source) ? jackSources : alsaSources).push_back(source);
  if (jackSources.size() > 1) {
    *error = FromText(jackSources) + ": the JACK input connects one source";
    return nullptr;
  }
  const bool every = sources.empty();
  std::vector<std::unique_ptr<MidiInput>> inputs;
  std::string why;  // what each backend that failed said
  // Tells whether opening may go on after a backend failed. A source the user named must open, so
  // its failure sets *error and gives false. When listening everywhere, the reason is added to
  // `why`, separated by "; ", and the next backend gets its try.
  const auto failed = [&](std::span<const std::string> named, const PortError& problem) {
    if (!every) {
      *error = FromText(named) + ": " + problem.text;
      return false;
    }
    why += (why.empty() ? "" : "; ") + problem.text;
    return true;
  };
  if (every || !alsaSources.empty()) {
    // Filled in beforehand, so this text is the reason given when the backend has no openInput.
    PortError problem{PortProblem::kNoSystem, "this build has no ALSA sequencer"};
    if (auto input = kAlsaBackend.openInput ? kAlsaBackend.openInput(alsaSources, &problem) : nullptr) {
      inputs.push_back(std::move(input));
    } else if (!failed(alsaSources, problem)) {
      return nullptr;
    }
  }
  if (every || !jackSources.empty()) {
    PortError problem{PortProblem::kNoSystem, "this build has no JACK"};
    // The view points into jackSources, which outlives the call; an empty view means that no JACK
    // source was named.
    const std::string_view source = jackSources.empty() ? std::string_view() : jackSources.front();
    // The JACK input forwards itself only when it is the one input: the
    // others' events go through the monitor's own forwarder.
    const InputThru* const jackThru = inputs.empty() ? thru : nullptr;
    if (auto input = kJackBackend.openInput ? kJackBackend.openInput(source, jackThru, &problem) : nullptr) {
      inputs.push_back(std::move(input));
    } else if (!failed(jackSources, problem)) {
      // An ALSA input opened above is closed here as `inputs` goes out of scope.
      return nullptr;
    }
  }
  // Reached only when listening everywhere, since the failure of a named source has returned
  // already; `why` then holds the reasons of the backends tried.
  if (inputs.empty()) {
    *error = "no MIDI input to listen on: " + why;
    return nullptr;
  }
  // A single input is handed out unwrapped, so its own Thru() is what the caller sees; JointInput
  // keeps the default, which reports no forwarding.
  if (inputs.size() == 1) return std::move(inputs.front());
  return std::make_unique<JointInput>(std::move(inputs));
}

}  // namespace glowpad::midi
