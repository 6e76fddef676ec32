// SPDX-License-Identifier: MIT
#include "midi/alsa/alsa_seq_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "system/retry.h"

namespace glowpad::midi {

namespace {

// Names both the client and its one port.
constexpr const char* kClientName = "Glowpad";

// alsa-lib reports its own failures on stderr; ours are reported by the caller.
void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Closing the handle also removes the client's port and connections, so the early returns in
// OpenAlsaOutput need no cleanup of their own.
struct SequencerCloser {
  void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};
using Sequencer = std::unique_ptr<snd_seq_t, SequencerCloser>;

struct EncoderFreer {
  void operator()(snd_midi_event_t* encoder) const { snd_midi_event_free(encoder); }
};
using Encoder = std::unique_ptr<snd_midi_event_t, EncoderFreer>;

// Non-blocking, so that sending never waits for a full kernel pool.
Sequencer OpenSequencer(PortError* error) {
  snd_lib_error_set_handler(&DiscardAlsaMessage);
  snd_seq_t* seq = nullptr;
  // Duplex, because one handle both sends the messages and reads the announcements. Non-blocking
  // mode also lets ReadAnnouncements stop at -EAGAIN when nothing is left.
  if (const int status = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK); status < 0) {
    *error = AlsaOpenProblem(status);
    return nullptr;
  }
  snd_seq_set_client_name(seq, kClientName);
  return Sequencer(seq);
}

// As aplaymidi -l: ports that understand MIDI and can be both written to and
// subscribed to, other clients' only.
std::vector<AlsaPort> InputPorts(snd_seq_t* seq) {
  constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);

  std::vector<AlsaPort> ports;
  // Client and port searches both start from -1, so that number 0 is found too; the port search is
  // reset for each client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == snd_seq_client_id(seq)) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      if (!(snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC)) continue;
      // A port that can be written to but not subscribed to fails this test, as the connection
      // made later needs both rights.
      if ((snd_seq_port_info_get_capability(port) & kWritable) != kWritable) continue;
      ports.push_back({id, snd_seq_client_info_get_name(client), snd_seq_port_info_get_port(port),
                       snd_seq_port_info_get_name(port)});
    }
  }
  return ports;
}

bool SameAddress(snd_seq_addr_t a, snd_seq_addr_t b) { return a.client == b.client && a.port == b.port; }

snd_seq_addr_t AddressOf(const AlsaPort& port) {
  return {static_cast<unsigned char>(port.client), static_cast<unsigned char>(port.port)};
}

// Two threads work here: the caller's, in Send, and the watcher, which follows announcements and
// reconnects. They share the handle under seqMutex_, and the watcher passes a loss or return to
// Send through MarkLost and MarkBack.
class AlsaSeqOutput final : public MidiOutput {
 public:
  // Takes over both ends of the pipe. The base class is initialized first, so it reads clientName
  // before destination is moved into its member.
  AlsaSeqOutput(Sequencer seq, snd_seq_addr_t self, AlsaPort destination, bool followReturn, int stopRead,
                int stopWrite)
      : MidiOutput(destination.clientName),
        seq_(std::move(seq)),
        self_(self),
        destination_(std::move(destination)),
        followReturn_(followReturn),
        stopRead_(stopRead),
        stopWrite_(stopWrite) {
    snd_midi_event_t* encoder = nullptr;
    // A channel message is at most 3 bytes; without the encoder only SysEx goes out.
    if (snd_midi_event_new(16, &encoder) == 0) encoder_.reset(encoder);
    // Started last, when the members that Watch uses are ready.
    watcher_ = std::thread([this] { Watch(); });
  }

  // The order matters: the byte wakes the watcher from poll, join waits until it has left, and
  // then the pipe is closed. The sequencer handle goes last, with the members, when no thread uses
  // it any more.
  ~AlsaSeqOutput() override {
    const char stop = 0;
    host::RetryOnInterrupt([&] { return write(stopWrite_, &stop, 1); });
    watcher_.join();
    close(stopRead_);
    close(stopWrite_);
  }

  bool Send(std::span<const std::uint8_t> message) override {
    // Fails at once while the destination is gone, before waiting for the lock. The message is not
    // kept for later.
    if (Lost()) return false;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    std::lock_guard lock(seqMutex_);
    // The first byte decides: 90 3C 40 goes through the encoder, while a message that starts with
    // F0 is sent whole as one event.
    if (!message.empty() && message[0] != 0xF0 && encoder_) {
      // A channel or system message (what --thru forwards) goes as the
      // sequencer's own event, which clients other than raw MIDI ports read.
      snd_midi_event_reset_encode(encoder_.get());
      // The encoder returns the number of bytes it consumed, which is positive for an incomplete
      // message too. For 90 3C without a velocity the event type stays NONE, so both are checked.
      // The reset above keeps such leftovers out of the next message.
      if (snd_midi_event_encode(encoder_.get(), message.data(), static_cast<long>(message.size()), &event) <= 0 ||
          event.type == SND_SEQ_EVENT_NONE)
        return false;
    } else {
      // alsa-lib only reads the data; its event type has no const pointer.
      snd_seq_ev_set_sysex(&event, message.size(), const_cast<std::uint8_t*>(message.data()));
    }
    snd_seq_ev_set_source(&event, self_.port);
    // Addressed to the port's subscribers rather than to a fixed destination, so a reconnection
    // under new numbers changes nothing here.
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    // Direct: the sequencer has the event once this returns.
    if (snd_seq_event_output_direct(seq_.get(), &event) < 0) return false;
    CountDelivered();
    return true;
  }

 private:
  // Sleeps in poll() until an announcement arrives or the output closes.
  void Watch() {
    const int count = snd_seq_poll_descriptors_count(seq_.get(), POLLIN);
    // One entry more than the sequencer needs; the last is for the pipe that stops the thread.
    std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
    snd_seq_poll_descriptors(seq_.get(), fds.data(), static_cast<unsigned>(count), POLLIN);
    fds.back() = {stopRead_, POLLIN, 0};
    for (;;) {
      // No time limit: the thread costs nothing while the sequencer is silent. A signal that
      // interrupts the call just starts it again.
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before the announcements, so closing does not begin another round of reading or
      // reconnecting.
      if (fds.back().revents) return;
      ReadAnnouncements();
      // Without followReturn nothing after the loss matters, so the thread ends early. The
      // destructor can still write to the pipe, which stays open until after the join.
      if (Lost() && !followReturn_) return;
    }
  }

  // Acts on the waiting announcements: the destination's loss, or its return.
  void ReadAnnouncements() {
    // Held through the reading and any reconnection, because alsa-lib's handle and the event it
    // returns are not to be used by Send meanwhile.
    std::lock_guard lock(seqMutex_);
    bool mayReturn = false;
    snd_seq_event_t* event = nullptr;
    for (;;) {
      const int status = snd_seq_event_input(seq_.get(), &event);
      if (status == -ENOSPC) {
        // Announcements were dropped: look at the ports instead.
        if (!Lost() && !DestinationExists()) MarkLost();
        // The dropped announcements may have included a return, so a search is made after the
        // loop.
        mayReturn = true;
        continue;
      }
      if (status < 0) break;  // -EAGAIN: none left
      // Skipped once lost: destination_ then holds the old address until ConnectAgain replaces it.
      if (!Lost() && AnnouncesLoss(*event, self_, AddressOf(destination_))) MarkLost();
      mayReturn = mayReturn || MayAnnounceReturn(*event);
    }
    // Runs after all waiting events are read, so a loss and a return in the same batch lead to a
    // reconnection straight away.
    if (mayReturn && Lost() && followReturn_) ConnectAgain();
  }

  bool DestinationExists() {
    snd_seq_port_info_t* info;
    snd_seq_port_info_alloca(&info);
    return snd_seq_get_any_port_info(seq_.get(), destination_.client, destination_.port, info) >= 0;
  }

  // A port with the destination's names, under whatever numbers, is the
  // destination come back.
  void ConnectAgain() {
    const std::vector<AlsaPort> ports = InputPorts(seq_.get());
    const std::optional<AlsaPort> back = FindReturnedPort(destination_, ports);
    if (!back) return;
    // The output stays lost if the connection fails, and the next announcement of a possible
    // return tries again.
    if (snd_seq_connect_to(seq_.get(), self_.port, back->client, back->port) < 0) return;
    // The new address is stored for later loss checks, and MarkBack comes last, so Send resumes
    // when the connection is already in place.
    destination_ = *back;
    MarkBack();
  }

  Sequencer seq_;
  const snd_seq_addr_t self_;
  AlsaPort destination_;  // the watcher's own
  const bool followReturn_;
  // The pipe's two ends, owned by this object: the watcher polls this one, and the destructor
  // writes to the other.
  const int stopRead_;
  const int stopWrite_;
  Encoder encoder_;      // guarded by seqMutex_
  std::mutex seqMutex_;  // the handle is used by Send and by the watcher
  std::thread watcher_;
};

}  // namespace

// status is a negative errno value. The three codes tested first count as no sequencer at all
// (kNoSystem), the rest as a refusal with alsa-lib's own text.
PortError AlsaOpenProblem(int status) {
  if (status == -ENOENT || status == -ENODEV || status == -ENXIO) {
    return {PortProblem::kNoSystem, "no ALSA sequencer on this machine"};
  }
  std::string text = std::string("cannot open the ALSA sequencer: ") + snd_strerror(status);
  // For -EACCES the text becomes "cannot open the ALSA sequencer: Permission denied (/dev/snd/seq
  // is for the audio group)".
  if (status == -EACCES || status == -EPERM) text += " (/dev/snd/seq is for the audio group)";
  return {PortProblem::kRefused, text};
}

std::optional<std::vector<AlsaPort>> ListAlsaInputPorts(PortError* why) {
  PortError error;
  Sequencer seq = OpenSequencer(&error);
  if (!seq) {
    if (why) *why = error;
    return std::nullopt;
  }
  return InputPorts(seq.get());
}

// Finds the port, then sets up announcements, connection and pipe in that order. The watcher
// starts with the returned object; until then announcements wait in the client's queue.
std::unique_ptr<MidiOutput> OpenAlsaOutput(std::string_view argument, const OutputSettings& settings,
                                           PortError* error) {
  Sequencer seq = OpenSequencer(error);
  if (!seq) return nullptr;
  const std::vector<AlsaPort> ports = InputPorts(seq.get());
  // On failure MatchAlsaPort writes the reason directly into *error, so the return below adds
  // nothing.
  const std::optional<AlsaPort> destination = MatchAlsaPort(argument, ports, &error->text, &error->problem);
  if (!destination) return nullptr;
  const auto refused = [error](std::string text) {
    *error = {PortProblem::kRefused, std::move(text)};
    return nullptr;
  };

  // Writable by this client only (no SUBS_WRITE), for the announcements.
  const int port = snd_seq_create_simple_port(
      seq.get(), kClientName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) return refused(std::string("cannot create a sequencer port: ") + snd_strerror(port));
  // Once a filter is set, the kernel delivers just the listed types. These six are the ones
  // AnnouncesLoss and MayAnnounceReturn test for, so a new case there needs its type added here.
  for (int type : {SND_SEQ_EVENT_CLIENT_EXIT, SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_EVENT_PORT_UNSUBSCRIBED,
                   SND_SEQ_EVENT_PORT_START, SND_SEQ_EVENT_CLIENT_CHANGE, SND_SEQ_EVENT_PORT_CHANGE})
    snd_seq_set_client_event_filter(seq.get(), type);
  // Comes before the connection to the destination, so that a loss straight after connecting is
  // not missed.
  int status = snd_seq_connect_from(seq.get(), port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  if (status < 0) {
    return refused(std::string("cannot follow the sequencer's announcements: ") + snd_strerror(status));
  }
  status = snd_seq_connect_to(seq.get(), port, destination->client, destination->port);
  if (status < 0) {
    return refused("cannot connect to " + PortArgument(*destination) + " \"" + destination->clientName +
                   "\": " + snd_strerror(status));
  }

  int stop[2];
  // The last step that can fail, so no earlier return has descriptors to close. O_CLOEXEC keeps
  // them out of programs this process may start.
  if (pipe2(stop, O_CLOEXEC) < 0) return refused(std::string("cannot create a pipe: ") + std::strerror(errno));
  // The client number is read while seq still owns the handle; the next line moves it.
  const snd_seq_addr_t self{static_cast<unsigned char>(snd_seq_client_id(seq.get())), static_cast<unsigned char>(port)};
  return std::make_unique<AlsaSeqOutput>(std::move(seq), self, *destination, settings.followReturn, stop[0], stop[1]);
}

// A client's exit is matched by client number alone, since its ports go with it; a port's exit
// needs the full address.
bool AnnouncesLoss(const snd_seq_event_t& event, snd_seq_addr_t self, snd_seq_addr_t destination) {
  switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_EXIT: return event.data.addr.client == destination.client;
    case SND_SEQ_EVENT_PORT_EXIT: return SameAddress(event.data.addr, destination);
    case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
      // This client is the sender here, the reverse of the input's check. Another program's
      // connection to the same destination may end without any effect on this one.
      return SameAddress(event.data.connect.sender, self) && SameAddress(event.data.connect.dest, destination);
    default: return false;
  }
}

bool MayAnnounceReturn(const snd_seq_event_t& event) {
  // Just a hint that a search is worthwhile: ConnectAgain decides by the port's names, so an
  // unrelated port that starts causes a search and no connection.
  return event.type == SND_SEQ_EVENT_PORT_START || event.type == SND_SEQ_EVENT_CLIENT_CHANGE ||
         event.type == SND_SEQ_EVENT_PORT_CHANGE;
}

}  // namespace glowpad::midi
