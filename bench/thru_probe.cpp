// SPDX-License-Identifier: MIT
// Sends notes to two sequencer paths at once and times their arrival: a
// sender port subscribed both by the receiver (direct) and by a relay (the
// monitor), whose --thru goes to the same receiver. Each note comes twice;
// its source client tells which path it took.
//   thru_probe COUNT INTERVAL_US OUT_FILE
// Prints "ready SENDER:0 RECEIVER:0", then reads the relay's address
// ("CLIENT:PORT") on standard input, sends, and writes one line per note:
//   index sent_ns direct_ns relayed_ns   (CLOCK_MONOTONIC; -1 when lost)
//   thru_probe --relay DEST
// is the least a relay can do, for comparison: every event read on its port
// written straight to DEST; prints "relay CLIENT:PORT".
#include <alsa/asoundlib.h>
#include <poll.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

snd_seq_t* open_client(const char* name, int caps, int* port) {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
    std::perror("snd_seq_open");
    std::exit(1);
  }
  snd_seq_set_client_name(seq, name);
  *port =
      snd_seq_create_simple_port(seq, "probe", caps, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (*port < 0) {
    std::fprintf(stderr, "cannot create a port: %s\n", snd_strerror(*port));
    std::exit(1);
  }
  return seq;
}

// A note's index in its note number and velocity: 128 * 127 distinct notes.
int index_of(const snd_seq_ev_note_t& note) { return (note.velocity - 1) * 128 + note.note; }

int relay(const char* destination) {
  int port = 0;
  snd_seq_t* seq = open_client("thru-probe-relay", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, &port);
  snd_seq_addr_t to{};
  if (snd_seq_parse_address(seq, &to, destination) < 0) {
    std::fprintf(stderr, "no port %s\n", destination);
    return 1;
  }
  std::printf("relay %d:%d\n", snd_seq_client_id(seq), port);
  std::fflush(stdout);
  for (;;) {
    snd_seq_event_t* event = nullptr;
    if (snd_seq_event_input(seq, &event) < 0 || event == nullptr) continue;
    snd_seq_ev_set_source(event, port);
    snd_seq_ev_set_dest(event, to.client, to.port);
    snd_seq_ev_set_direct(event);
    snd_seq_event_output_direct(seq, event);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--relay") return relay(argv[2]);
  if (argc != 4) {
    std::fprintf(stderr, "usage: thru_probe COUNT INTERVAL_US OUT_FILE\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  const long long interval = std::atoll(argv[2]) * 1000;
  if (count <= 0 || count > 128 * 127 || interval <= 0) {
    std::fprintf(stderr, "COUNT must be 1 to %d, INTERVAL_US above 0\n", 128 * 127);
    return 2;
  }
  int send_port = 0, receive_port = 0;
  snd_seq_t* sender = open_client("thru-probe-send", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, &send_port);
  snd_seq_t* receiver =
      open_client("thru-probe-receive", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, &receive_port);
  const int sender_client = snd_seq_client_id(sender);
  const int receiver_client = snd_seq_client_id(receiver);
  std::printf("ready %d:%d %d:%d\n", sender_client, send_port, receiver_client, receive_port);
  std::fflush(stdout);

  std::string relay_name;
  if (!std::getline(std::cin, relay_name)) return 1;
  snd_seq_addr_t relay{};
  if (snd_seq_parse_address(sender, &relay, relay_name.c_str()) < 0) {
    std::fprintf(stderr, "no port %s\n", relay_name.c_str());
    return 1;
  }
  if (snd_seq_connect_to(sender, send_port, receiver_client, receive_port) < 0 ||
      snd_seq_connect_to(sender, send_port, relay.client, relay.port) < 0) {
    std::fprintf(stderr, "cannot subscribe the receiver and %s\n", relay_name.c_str());
    return 1;
  }

  std::vector<long long> sent(count, -1), direct(count, -1), relayed(count, -1);
  std::atomic<bool> sending_done{false};
  std::thread receive([&] {
    int pending = 2 * count;
    pollfd fds[4];
    const int n = snd_seq_poll_descriptors(receiver, fds, 4, POLLIN);
    long long quiet_since = -1;
    while (pending > 0) {
      if (snd_seq_event_input_pending(receiver, 1) == 0) {
        if (poll(fds, n, 100) == 0) {
          if (!sending_done) continue;
          if (quiet_since < 0) quiet_since = now_ns();
          if (now_ns() - quiet_since > 2000000000LL) break;  // what is still missing is lost
          continue;
        }
      }
      snd_seq_event_t* event = nullptr;
      if (snd_seq_event_input(receiver, &event) < 0 || event == nullptr) continue;
      const long long at = now_ns();
      if (event->type != SND_SEQ_EVENT_NOTEON) continue;
      const int i = index_of(event->data.note);
      if (i < 0 || i >= count) continue;
      auto& slot = event->source.client == sender_client ? direct[i] : relayed[i];
      if (slot < 0) --pending;
      slot = at;
    }
  });

  snd_seq_event_t event;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (int i = 0; i < count; ++i) {
    next.tv_nsec += interval;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, send_port);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_ev_set_noteon(&event, 0, i % 128, 1 + i / 128);
    sent[i] = now_ns();
    snd_seq_event_output_direct(sender, &event);
  }
  sending_done = true;
  receive.join();

  FILE* out = std::fopen(argv[3], "w");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  for (int i = 0; i < count; ++i) std::fprintf(out, "%d %lld %lld %lld\n", i, sent[i], direct[i], relayed[i]);
  std::fclose(out);
  snd_seq_close(sender);
  snd_seq_close(receiver);
  return 0;
}
