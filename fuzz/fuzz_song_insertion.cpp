// SPDX-License-Identifier: MIT
// Any bytes as the song of --into. Aborts when a song that reads well is
// refused, when a result does not read back whole with the new messages in
// its first track from tick 0 on, when anything after the first track
// changed, or when the result grew more than the new events account for.
//
// Data: [message count][interval][the song's bytes].
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_checks.h"
#include "sysex/midi_file_reader.h"
#include "sysex/song_insertion.h"

namespace {

using namespace glowpad::sysex;

void Require(bool condition, const char* what) { glowpad::fuzz::Require(condition, "fuzz_song_insertion", what); }

struct Reading {
  std::optional<TrackStart> firstTrack;
  std::vector<MidiSysex> firstTrackSysex;
  std::string error;
};

Reading Read(std::span<const std::uint8_t> file) {
  MidiReading whole = ReadMidiFile({file});
  Reading reading;
  for (MidiItem& item : whole.items) {
    if (auto* start = std::get_if<TrackStart>(&item); start && start->track == 0) reading.firstTrack = *start;
    if (auto* sysex = std::get_if<MidiSysex>(&item); sysex && sysex->track == 0) {
      reading.firstTrackSysex.push_back(std::move(*sysex));
    }
  }
  reading.error = whole.error;
  return reading;
}

// Whether `messages` appear in order among the heads of `found`.
bool InOrderAmong(const std::vector<Bytes>& messages, const std::vector<MidiSysex>& found) {
  std::size_t next = 0;
  for (const MidiSysex& sysex : found) {
    if (next < messages.size() && sysex.message.head == messages[next]) ++next;
  }
  return next == messages.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<Bytes> choices = {DisplayMessage("HELLO"), DisplayMessage(PaddedToDisplay("HI")),
                                      DisplayMessage(""), DisplayMessage("~\\", 0x11)};
  const std::vector<Bytes> messages(choices.begin(), choices.begin() + data[0] % choices.size() + 1);
  const unsigned intervalMs = data[1] * 8u;
  const std::span<const std::uint8_t> song(data + 2, size - 2);

  const SongInsertion result = AddMessagesToSong(song, messages, intervalMs);
  const Reading before = Read(song);
  if (!result.error.empty()) {
    Require(result.song.empty(), "a refusal with a song");
    Require(!before.error.empty() || !before.firstTrack, "a song that reads well was refused");
    return 0;
  }
  Require(before.error.empty() && before.firstTrack, "a song that does not read was taken");

  const Reading after = Read(result.song);
  Require(after.error.empty(), "the result does not read back");
  Require(after.firstTrack && after.firstTrack->offset == before.firstTrack->offset, "the first track moved");
  Require(!after.firstTrackSysex.empty() && after.firstTrackSysex[0].message.head == messages[0] &&
              after.firstTrackSysex[0].at.tick == 0,
          "the first message is not at tick 0 first");
  Require(InOrderAmong(messages, after.firstTrackSysex), "the messages are not in the first track in order");

  std::size_t added = 0;
  for (const Bytes& message : messages) added += message.size() + 2 * 4 + 1;  // event, two delta times, status
  Require(result.song.size() <= song.size() + added, "the result grew more than its new events");
  const std::size_t growth = result.song.size() - song.size();
  Require(after.firstTrack->length == before.firstTrack->length + growth, "the track length does not match");
  const std::size_t restBefore = before.firstTrack->offset + 8 + before.firstTrack->length;
  if (restBefore <= song.size()) {
    Require(std::equal(song.begin() + static_cast<std::ptrdiff_t>(restBefore), song.end(),
                       result.song.begin() + static_cast<std::ptrdiff_t>(restBefore + growth)),
            "bytes after the first track changed");
  }
  Require(std::equal(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(before.firstTrack->offset + 4),
                     result.song.begin()),
          "bytes before the first track's length changed");
  return 0;
}
