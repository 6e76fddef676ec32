// SPDX-License-Identifier: MIT
#include "midi/jack/jack_output.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "midi/jack/jack_api.h"
#include "midi/jack/jack_link.h"

namespace glowpad::midi {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long closing may take before the program goes on without it.
constexpr auto kClosePatience = 1s;

// The array get_ports returns ends with a null pointer, and is itself null when no port matches.
// The names are copied out before the array goes back through JACK's own free, so the list
// outlives the client.
std::vector<std::string> InputPorts(const JackApi& api, jack_client_t* client) {
  std::vector<std::string> ports;
  const char** names = api.get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
  if (!names) return ports;
  for (const char** name = names; *name; ++name) ports.emplace_back(*name);
  api.free(names);
  return ports;
}

class JackOutput final : public MidiOutput {
 public:
  JackOutput(std::shared_ptr<JackLink> link, std::string destination)
      : MidiOutput(std::move(destination)), link_(std::move(link)) {
    // This comes last because SetOwner calls back at once when the destination has gone already,
    // and the callback uses this object.
    link_->SetOwner([this](bool lost) { lost ? MarkLost() : MarkBack(); });
  }

  ~JackOutput() override {
    // Emptying the owner waits for a running callback, so none can reach this object while it is
    // being destroyed.
    link_->SetOwner({});
    const Clock::duration patience = link_->Unresponsive() ? Clock::duration::zero() : Clock::duration(kClosePatience);
    // The closure takes over the pointer, so the link lives until Close returns, even when that is
    // after the patience has run out and this output is gone.
    RunBounded([link = std::move(link_)] { link->Close(); }, patience);
  }

  bool Send(std::span<const std::uint8_t> message) override { return !Lost() && link_->Send(message); }

  bool WaitUntilSent(std::chrono::milliseconds limit) override { return link_->WaitUntilSent(limit); }

  std::uint64_t Delivered() const override { return link_->Delivered(); }

 private:
  std::shared_ptr<JackLink> link_;
};

}  // namespace

std::optional<std::vector<std::string>> ListJackInputPorts(PortError* why) {
  PortError unused;
  PortError* error = why ? why : &unused;
  const JackApi* api = LoadJackApi(&error->text);
  if (!api) {
    error->problem = PortProblem::kNoSystem;
    return std::nullopt;
  }
  jack_client_t* client = OpenJackClient(*api, {}, error);
  if (!client) return std::nullopt;
  std::vector<std::string> ports = InputPorts(*api, client);
  // The names are copies, so the client can be closed before they are returned.
  CloseJackClient(*api, client);
  return ports;
}

std::unique_ptr<MidiOutput> OpenJackOutput(std::string_view argument, const OutputSettings& settings,
                                           PortError* error) {
  const JackApi* api = LoadJackApi(&error->text);
  if (!api) {
    error->problem = PortProblem::kNoSystem;
    return nullptr;
  }
  jack_client_t* client = OpenJackClient(*api, settings.jackClientName, error);
  if (!client) return nullptr;
  const std::vector<std::string> ports = InputPorts(*api, client);
  std::optional<std::string> destination = MatchJackPort(argument, ports, &error->text, &error->problem);
  if (!destination) {
    CloseJackClient(*api, client);
    return nullptr;
  }
  auto link = std::make_shared<JackLink>(*api, client, *destination, settings);
  if (!link->Start(error)) {
    // The link has held the client since it was made, so closing goes through the link and not
    // CloseJackClient. The captured copy keeps the link alive if Close outlasts the wait.
    RunBounded([link] { link->Close(); }, kClosePatience);
    return nullptr;
  }
  return std::make_unique<JackOutput>(std::move(link), std::move(*destination));
}

}  // namespace glowpad::midi
