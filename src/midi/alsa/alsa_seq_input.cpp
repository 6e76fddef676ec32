// SPDX-License-Identifier: MIT
#include "midi/alsa/alsa_seq_input.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "midi/alsa/alsa_seq_output.h"
#include "midi/wake_descriptor.h"

namespace glowpad::midi {

namespace {

// Also names the timestamp queue and appears in the input's own name, built in the constructor
// below.
constexpr const char* kClientName = "Glowpad";
// The most events the kernel keeps for one client.
constexpr std::size_t kInputPool = 2000;

// alsa-lib would print its failures on stderr itself; here they come back as status codes and go
// into a PortError.
void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Closing the handle ends the client, and the kernel then removes its ports, queue and
// subscriptions. The early returns in OpenAlsaInput rely on this for their cleanup.
struct SequencerCloser {
  void operator()(snd_seq_t* seq) const { snd_seq_close(seq); }
};
using Sequencer = std::unique_ptr<snd_seq_t, SequencerCloser>;

struct DecoderFreer {
  void operator()(snd_midi_event_t* decoder) const { snd_midi_event_free(decoder); }
};
using Decoder = std::unique_ptr<snd_midi_event_t, DecoderFreer>;

Sequencer OpenSequencer(PortError* error) {
  snd_lib_error_set_handler(&DiscardAlsaMessage);
  snd_seq_t* seq = nullptr;
  // Duplex, because the client reads events and also sends the one that starts its queue.
  // Non-blocking, so that the loop in Take ends with -EAGAIN instead of waiting for the next
  // event.
  if (const int status = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK); status < 0) {
    *error = AlsaOpenProblem(status);
    return nullptr;
  }
  snd_seq_set_client_name(seq, kClientName);
  return Sequencer(seq);
}

// As arecordmidi -l: ports that speak MIDI and can be subscribed to for what
// they send, other processes' only (the --thru output is a client of this
// one, and listening to it would feed back what is forwarded).
std::vector<AlsaPort> OutputPorts(snd_seq_t* seq) {
  constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);

  std::vector<AlsaPort> ports;
  // The query looks for the next higher number, so -1 makes client 0 the first candidate; a
  // negative result ends the walk.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    // The process id catches what the client number cannot: another handle opened by this program
    // is a client with a different number.
    if (id == snd_seq_client_id(seq) || snd_seq_client_info_get_pid(client) == getpid()) continue;
    snd_seq_port_info_set_client(port, id);
    // Set back to -1 for each client, or the search would go on from the last port of the previous
    // one.
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      if (!(snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC)) continue;
      // Both bits must be set, hence the comparison with the whole mask: a port with READ but
      // without SUBS_READ is passed over.
      if ((snd_seq_port_info_get_capability(port) & kReadable) != kReadable) continue;
      ports.push_back({id, snd_seq_client_info_get_name(client), snd_seq_port_info_get_port(port),
                       snd_seq_port_info_get_name(port)});
    }
  }
  return ports;
}

// Port numbers are unique within one client only: 128:0 and 129:0 are different ports.
bool SameAddress(snd_seq_addr_t a, snd_seq_addr_t b) { return a.client == b.client && a.port == b.port; }

snd_seq_addr_t AddressOf(const AlsaPort& port) {
  return {static_cast<unsigned char>(port.client), static_cast<unsigned char>(port.port)};
}

// A chosen port and whether its subscription is lost. A gone source keeps its old names, by which
// SubscribeReturned looks for it.
struct Source {
  AlsaPort port;
  bool gone = false;
};

// MIDI and announcements reach this client through one queue, and Take sorts them. The gone flags
// therefore change during Take alone: a caller that stops taking learns of no loss and gets no
// source back.
class AlsaSeqInput final : public MidiInput {
 public:
  AlsaSeqInput(Sequencer seq, Decoder decoder, snd_seq_addr_t self, int announcements, std::vector<Source> sources)
      : MidiInput(PortArgument(AlsaPort{self.client, kClientName, self.port, ""}) + " " + kClientName + ":" +
                  std::string(kAlsaMonitorPort)),
        seq_(std::move(seq)),
        decoder_(std::move(decoder)),
        self_(self),
        announcements_(announcements),
        sources_(std::move(sources)) {
    // Uses seq_, not the parameter seq, which was moved from in the initializer list. The
    // descriptors are fetched once and kept for every Wait.
    const int count = snd_seq_poll_descriptors_count(seq_.get(), POLLIN);
    fds_.resize(static_cast<std::size_t>(count));
    snd_seq_poll_descriptors(seq_.get(), fds_.data(), static_cast<unsigned>(count), POLLIN);
  }

  // Empties the queue and appends to out, keeping what is already there. Announcements are handled
  // on the way and produce no piece.
  void Take(std::vector<InputPiece>& out) override {
    bool mayReturn = false;
    snd_seq_event_t* event = nullptr;
    for (;;) {
      const int status = snd_seq_event_input(seq_.get(), &event);
      if (status == -ENOSPC) {
        // The kernel's queue for this client overflowed: events were lost,
        // announcements among them perhaps, so look at the sources instead.
        ++overruns_;
        LookForLostSources();
        // A return may be among the lost announcements as well, so the ports are searched after
        // the loop even if no announcement of one was read.
        mayReturn = true;
        continue;
      }
      if (status < 0) break;  // -EAGAIN: none left
      // The destination port tells the two kinds apart: the private port receives announcements,
      // the "display" port MIDI.
      if (event->dest.port == announcements_) {
        MarkLostSources(*event);
        mayReturn = mayReturn || MayAnnounceReturn(*event);
        continue;
      }
      InputPiece piece = PieceOf(*event);
      // Events that gave no bytes are dropped here, so the pieces added hold at least one byte.
      if (!piece.bytes.empty()) out.push_back(std::move(piece));
    }
    // Done once after the queue is empty, however many announcements came, because it walks all
    // clients and ports of the sequencer.
    if (mayReturn) SubscribeReturned();
  }

  bool Wait(std::chrono::milliseconds limit) override {
    // alsa-lib reads several events at a time into its own buffer. Those no longer make the
    // descriptor readable, so without this check poll could sleep while events are waiting.
    if (snd_seq_event_input_pending(seq_.get(), 0) > 0) return true;
    std::vector<int> fds = ReadyDescriptors();
    // Lets Interrupt() end the wait through the same poll. ReadyDescriptors() leaves this
    // descriptor out for its other callers.
    fds.push_back(interrupt_.fd());
    const bool ready = PollReadable(fds, limit);
    // Cleared after the poll, so that one Interrupt() does not end the next wait too.
    interrupt_.Clear();
    return ready;
  }
  std::vector<int> ReadyDescriptors() const override {
    std::vector<int> fds;
    for (const pollfd& polled : fds_) fds.push_back(polled.fd);
    return fds;
  }
  bool Interruptible() const override { return true; }
  void Interrupt() override { interrupt_.Wake(); }

  std::uint64_t Dropped() const override { return 0; }
  // Counts the overflows reported by the kernel, not the events lost in them, whose number is
  // unknown.
  std::uint64_t Overruns() const override { return overruns_; }

  // One missing source is enough; with no sources chosen the answer is false.
  bool SourceGone() const override {
    for (const Source& source : sources_)
      if (source.gone) return true;
    return false;
  }

 private:
  // The event as MIDI bytes, stamped with the sequencer's time of arrival;
  // no bytes for what is not MIDI (timer and client events).
  InputPiece PieceOf(const snd_seq_event_t& event) {
    InputPiece piece;
    // The time counts from the start of the client's queue. The sum is made in nanoseconds and
    // then cut to whole milliseconds: 12 s and 345678901 ns give 12345 ms.
    piece.at = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(event.time.time.tv_sec) +
                                                                     std::chrono::nanoseconds(event.time.time.tv_nsec));
    if (event.type == SND_SEQ_EVENT_SYSEX) {
      // The data lies in alsa-lib's input buffer, which the next read may overwrite, so the bytes
      // are copied.
      const auto* data = static_cast<const std::uint8_t*>(event.data.ext.ptr);
      piece.bytes.assign(data, data + event.data.ext.len);
      return piece;
    }
    // Room for more than a 3-byte channel message: a registered parameter event decodes to four
    // control changes, 12 bytes in all. A zero or negative length leaves the piece empty.
    std::array<unsigned char, 16> bytes{};
    const long length = snd_midi_event_decode(decoder_.get(), bytes.data(), bytes.size(), &event);
    if (length > 0) piece.bytes.assign(bytes.begin(), bytes.begin() + length);
    return piece;
  }

  // Goes through all sources, as one event can concern several: when client 128 exits, 128:0 and
  // 128:1 are both gone.
  void MarkLostSources(const snd_seq_event_t& event) {
    for (Source& source : sources_)
      if (!source.gone && AnnouncesSourceLoss(event, AddressOf(source.port), self_)) source.gone = true;
  }

  void LookForLostSources() {
    snd_seq_port_info_t* info;
    snd_seq_port_info_alloca(&info);
    // Stands in for the lost announcements: a query that fails for a port's address means that the
    // port no longer exists.
    for (Source& source : sources_)
      if (!source.gone && snd_seq_get_any_port_info(seq_.get(), source.port.client, source.port.port, info) < 0)
        source.gone = true;
  }

  // A port with a gone source's names, under whatever numbers, is the source
  // come back.
  void SubscribeReturned() {
    // Spares the walk over the sequencer's ports when nothing is missing.
    if (!SourceGone()) return;
    const std::vector<AlsaPort> ports = OutputPorts(seq_.get());
    for (Source& source : sources_) {
      if (!source.gone) continue;
      const std::optional<AlsaPort> back = FindReturnedPort(source.port, ports);
      // A failed subscription leaves the source marked gone, so the next announcement that may
      // tell of a return tries it again.
      if (!back || snd_seq_connect_from(seq_.get(), self_.port, back->client, back->port) < 0) continue;
      // The new numbers replace the old, since later loss announcements are compared with this
      // address.
      source = {*back, false};
    }
  }

  Sequencer seq_;
  Decoder decoder_;
  const snd_seq_addr_t self_;
  const int announcements_;  // the private port the announcements come to
  std::vector<Source> sources_;
  std::vector<pollfd> fds_;
  WakeDescriptor interrupt_;
  std::uint64_t overruns_ = 0;
};

}  // namespace

// Opens a client just for the listing and closes it on return. An empty list means a sequencer
// without suitable ports, nullopt that it could not be opened.
std::optional<std::vector<AlsaPort>> ListAlsaOutputPorts(PortError* why) {
  PortError error;
  Sequencer seq = OpenSequencer(&error);
  if (!seq) {
    if (why) *why = error;
    return std::nullopt;
  }
  return OutputPorts(seq.get());
}

// With no sources the input still opens and waits for other programs to connect. A failure at any
// step returns nullptr, and the handle's closer undoes the steps before it.
std::unique_ptr<MidiInput> OpenAlsaInput(std::span<const std::string> sources, PortError* error) {
  Sequencer seq = OpenSequencer(error);
  if (!seq) return nullptr;
  const auto refused = [error](std::string text) {
    *error = {PortProblem::kRefused, std::move(text)};
    return nullptr;
  };

  std::vector<Source> chosen;
  const std::vector<AlsaPort> ports = OutputPorts(seq.get());
  for (const std::string& argument : sources) {
    // All arguments are matched before a port is created, so a wrong one ends the call before
    // other programs can see a port here.
    const std::optional<AlsaPort> port = MatchAlsaPort(argument, ports, &error->text, &error->problem);
    if (!port) return nullptr;
    chosen.push_back({*port, false});
  }

  // While --thru's queue is full the input is not read: the sequencer keeps
  // what comes in the client's input pool, made as large as it allows.
  snd_seq_set_client_pool_input(seq.get(), kInputPool);
  // Arrivals are stamped in real time by a queue of the client's own.
  const int queue = snd_seq_alloc_named_queue(seq.get(), kClientName);
  // The queue comes before the port, whose settings below need its number.
  if (queue < 0) return refused(std::string("cannot make a sequencer queue: ") + snd_strerror(queue));
  snd_seq_port_info_t* info;
  snd_seq_port_info_alloca(&info);
  snd_seq_port_info_set_name(info, std::string(kAlsaMonitorPort).c_str());
  snd_seq_port_info_set_capability(info, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
  snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  snd_seq_port_info_set_timestamping(info, 1);
  // Real time rather than ticks, which is why PieceOf reads the seconds and nanoseconds of the
  // event's time.
  snd_seq_port_info_set_timestamp_real(info, 1);
  snd_seq_port_info_set_timestamp_queue(info, queue);
  if (const int status = snd_seq_create_port(seq.get(), info); status < 0)
    return refused(std::string("cannot create a sequencer port: ") + snd_strerror(status));
  const int port = snd_seq_port_info_get_port(info);

  // Writable by this client only, for the announcements.
  const int announcements =
      snd_seq_create_simple_port(seq.get(), "announcements", SND_SEQ_PORT_CAP_WRITE, SND_SEQ_PORT_TYPE_APPLICATION);
  if (announcements < 0) return refused(std::string("cannot create a sequencer port: ") + snd_strerror(announcements));
  // Followed before the sources are subscribed to, so that a source that ends right after its
  // subscription is still announced.
  if (const int status =
          snd_seq_connect_from(seq.get(), announcements, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
      status < 0) {
    return refused(std::string("cannot follow the sequencer's announcements: ") + snd_strerror(status));
  }
  if (const int status = snd_seq_start_queue(seq.get(), queue, nullptr); status < 0)
    return refused(std::string("cannot start a sequencer queue: ") + snd_strerror(status));
  // The start command is an event in alsa-lib's output buffer and takes effect once drained. This
  // precedes the subscriptions, so the first arrivals find the clock running.
  snd_seq_drain_output(seq.get());
  for (const Source& source : chosen) {
    if (const int status = snd_seq_connect_from(seq.get(), port, source.port.client, source.port.port); status < 0) {
      return refused("cannot subscribe to " + PortArgument(source.port) + " \"" + source.port.clientName +
                     "\": " + snd_strerror(status));
    }
  }

  snd_midi_event_t* decoder = nullptr;
  if (const int status = snd_midi_event_new(256, &decoder); status < 0)
    return refused(std::string("cannot make a MIDI decoder: ") + snd_strerror(status));
  // Turns running status off, so every message keeps its status byte: 90 3C 40 then 90 3E 40, not
  // 3E 40 alone for the second. A piece can then be read without the one before it.
  snd_midi_event_no_status(decoder, 1);
  // Must be read before seq is moved into the input on the next line.
  const snd_seq_addr_t self{static_cast<unsigned char>(snd_seq_client_id(seq.get())), static_cast<unsigned char>(port)};
  return std::make_unique<AlsaSeqInput>(std::move(seq), Decoder(decoder), self, announcements, std::move(chosen));
}

// The exit events carry a single address, an unsubscription both ends. A client's exit takes all
// its ports along, so the port number is not compared there.
bool AnnouncesSourceLoss(const snd_seq_event_t& event, snd_seq_addr_t source, snd_seq_addr_t self) {
  switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_EXIT: return event.data.addr.client == source.client;
    case SND_SEQ_EVENT_PORT_EXIT: return SameAddress(event.data.addr, source);
    case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
      // Both ends must match, since the source may have subscriptions to other programs whose end
      // does not matter here.
      return SameAddress(event.data.connect.sender, source) && SameAddress(event.data.connect.dest, self);
    default: return false;
  }
}

}  // namespace glowpad::midi
