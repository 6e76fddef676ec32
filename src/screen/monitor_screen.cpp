// SPDX-License-Identifier: MIT
#include "screen/monitor_screen.h"

#include <algorithm>
#include <cmath>

#include "console/keys.h"
#include "screen/questions.h"

namespace glowpad::screen {
namespace {

// Runs the monitor's screen. A player, registered as background work of the console, takes due
// events from a feed, passes them through the stream and redraws the whole screen when something
// changed. Two feeds answer the same calls: one plays a song's events at a given speed, the other
// takes what a live input has received, with a thread that only wakes the console. The player owns
// the stream, the log and the last status, and the drawing functions just read them. The main loop
// handles Esc and the question whether to quit.
constexpr int kNormalFg = 7, kNormalBg = 0;
constexpr int kLcdFg = 0, kLcdBg = 2;  // dark letters on a green panel
constexpr int kBrightFg = 15;
constexpr int kPictureTop = 3;
constexpr int kSc55PictureColumn = 46;
constexpr int kXgPictureColumn = 64;
constexpr int kChannelRow = 23;
constexpr int kStatusRow = 25;
constexpr std::uint8_t kUpperHalf = 223, kLowerHalf = 220, kFullBlock = 219;
constexpr std::size_t kLogWidth = 80;
constexpr std::size_t kLogSourceWidth = 20;
constexpr std::string_view kKeyHint = "; Esc quits";
// The key hint takes 11 of the 80 columns, which leaves 69 for the feed's own words.
constexpr std::size_t kStatusWidth = kScreenColumns - kKeyHint.size();
// Names are not shortened below this: a user still tells them apart.
constexpr std::size_t kShortestName = 12;
// The wait of an input that an interruption ends: as good as for ever.
constexpr std::chrono::milliseconds kLongWait{3600 * 1000};
// What a time in seconds, counted from the start, may lose in rounding.
constexpr double kClockSlack = 1e-6;

std::string Mt32Text(std::span<const std::uint8_t> cells) {
  std::string text;
  for (const std::uint8_t code : cells) text += static_cast<char>(Mt32Glyph(code));
  return text;
}

std::string AsText(std::span<const std::uint8_t> cells) { return std::string(cells.begin(), cells.end()); }

void DrawLcd(Console& console, int row, int column, const std::string& text) {
  console.DrawText(row, column, text, kLcdFg, kLcdBg);
}

void DrawMt32(Console& console, const monitor::Mt32Display& mt32) {
  console.DrawText(3, 1, "MT-32, " + std::string(monitor::GenerationName(mt32.generation())), kBrightFg, kNormalBg);
  const monitor::LcdCells cells = mt32.Cells();
  DrawLcd(console, 4, 3, Mt32Text(cells));
  // On the other screens the first cells do not stand for parts, so none is highlighted.
  if (mt32.screen() != monitor::Mt32Screen::kMain) return;
  // The parts that sound stand out of the part row.
  for (std::size_t part = 0; part < monitor::kParts; ++part) {
    if (mt32.PartSounding(part)) {
      console.DrawText(4, 3 + static_cast<int>(part), std::string(1, static_cast<char>(cells[part])), kBrightFg,
                       kNormalBg);
    }
  }
}

// Two rows of dots a character: upper and lower half blocks.
void DrawPicture(Console& console, int column, const sysex::DotPicture& picture) {
  // The 16 rows of dots become 8 screen rows: pair 0 holds dot rows 0 and 1 and goes to row 3,
  // pair 7 goes to row 10.
  for (std::size_t pair = 0; pair < sysex::kPictureSide / 2; ++pair) {
    std::string line;
    for (std::size_t x = 0; x < sysex::kPictureSide; ++x) {
      const bool upper = picture[2 * pair][x], lower = picture[2 * pair + 1][x];
      line += static_cast<char>(upper && lower ? kFullBlock : upper ? kUpperHalf : lower ? kLowerHalf : ' ');
    }
    console.DrawText(kPictureTop + static_cast<int>(pair), column, line, kNormalFg, kNormalBg);
  }
}

void DrawWide(Console& console, const monitor::UnitDisplays& displays) {
  // Spoken is asked rather than hasText, so a unit that has only sent a picture still gets its
  // panel, with a blank text.
  if (displays.Spoken(monitor::Unit::kSc55)) {
    console.DrawText(6, 1, "SC-55", kBrightFg, kNormalBg);
    DrawLcd(console, 7, 3, AsText(displays.sc55().text()));
    if (displays.sc55().picture()) {
      console.DrawText(kPictureTop - 1, kSc55PictureColumn, "SC-55 picture", kBrightFg, kNormalBg);
      DrawPicture(console, kSc55PictureColumn, *displays.sc55().picture());
    }
  }
  if (displays.Spoken(monitor::Unit::kXg)) {
    console.DrawText(9, 1, "XG", kBrightFg, kNormalBg);
    const std::string text = AsText(displays.xg().text());
    DrawLcd(console, 10, 3, text.substr(0, monitor::kXgColumns));
    DrawLcd(console, 11, 3, text.substr(monitor::kXgColumns));
    if (displays.xg().picture()) {
      console.DrawText(kPictureTop - 1, kXgPictureColumn, "XG picture", kBrightFg, kNormalBg);
      DrawPicture(console, kXgPictureColumn, *displays.xg().picture());
    }
  }
}

std::string LogRow(const monitor::LogEntry& entry) {
  // The text before the verdict: a long verdict is cut first, and a long
  // source is shortened so that the kind stays.
  std::string row =
      std::to_string(entry.at.count()) + " ms  " + ShortenedName(entry.source, kLogSourceWidth) + "  " + entry.kind;
  if (!entry.text.empty()) row += " \"" + entry.text + "\"";
  row += ": " + entry.verdict;
  if (row.size() > kLogWidth) row.resize(kLogWidth);
  return row;
}

void DrawChannels(Console& console, const std::array<std::uint64_t, monitor::kChannels>& counts) {
  for (std::size_t half = 0; half < 2; ++half) {
    std::string row;
    for (std::size_t i = half * 8; i < half * 8 + 8; ++i) {
      // The cap at 99999 keeps the widest cell, "ch16 99999", at exactly 10 characters, so no
      // digit is cut and eight cells fill the 80 columns.
      std::string cell = "ch" + std::to_string(i + 1) + " " + std::to_string(std::min<std::uint64_t>(counts[i], 99999));
      cell.resize(10, ' ');
      row += cell;
    }
    console.DrawText(kChannelRow + static_cast<int>(half), 1, row, kNormalFg, kNormalBg);
  }
}

// Feeds the events to the stream as they are due and redraws.
class MonitorPlayer : public BackgroundWork {
 public:
  MonitorPlayer(Console& console, MonitorFeed& feed, monitor::UnitGeneration generation,
                const std::function<void(const monitor::MidiEvent&)>& received)
      : console_(console), feed_(feed), stream_(generation), received_(received), start_(console.MonotonicSeconds()) {}

  // The feed counts seconds from the start and the console wants its own clock, so start_ is added
  // at the end. Without an event or a screen to wait for there is no deadline.
  std::optional<double> Deadline() const override {
    std::optional<double> due = feed_.NextDue();
    if (auto screenEnds = stream_.displays().Deadline()) {
      // A display's deadline is in the feed's time and has to be converted: at double speed a
      // song's 3000 ms come after 1.5 seconds.
      const double at = feed_.SecondsAt(*screenEnds);
      due = due ? std::min(*due, at) : at;
    }
    if (due) return start_ + *due;
    return std::nullopt;
  }

  void Run(double now) override {
    const double elapsed = now - start_;
    events_.clear();
    feed_.TakeDue(elapsed, events_);
    bool changed = !events_.empty();
    for (const monitor::MidiEvent& event : events_) {
      if (received_) received_(event);
      if (auto entry = stream_.OnEvent(event, feed_.source())) {
        log_.push_back(std::move(*entry));
        // The oldest entry goes first, so the log holds no more than the screen can list.
        if (log_.size() > static_cast<std::size_t>(kMonitorLogRows)) log_.pop_front();
      }
      last_ = std::max(last_, event.at);
    }
    // This has to be asked before AdvanceTo, after which the deadline may be gone and the change
    // would go undrawn. The slack covers a wake-up at exactly the deadline: adding and subtracting
    // start_ can leave elapsed a hair too small.
    if (auto ends = stream_.displays().Deadline(); ends && feed_.SecondsAt(*ends) <= elapsed + kClockSlack) {
      changed = true;
    }
    // An event may carry a time slightly ahead of the elapsed one, so the stream is never moved to
    // before the latest event.
    stream_.AdvanceTo(std::max(feed_.TimeAt(elapsed), last_));
    // The status can change with no event at all, for instance when a source goes away, so it is
    // compared with the one last drawn.
    if (changed || feed_.Status(kStatusWidth) != status_) Draw();
  }

  void Draw() {
    status_ = feed_.Status(kStatusWidth);
    DrawMonitorScreen(console_, stream_, log_, status_ + std::string(kKeyHint));
  }

 private:
  Console& console_;
  MonitorFeed& feed_;
  monitor::MonitorStream stream_;
  std::function<void(const monitor::MidiEvent&)> received_;
  double start_;
  std::vector<monitor::MidiEvent> events_;
  monitor::Millis last_{0};
  std::deque<monitor::LogEntry> log_;
  std::string status_;
};

}  // namespace

// Cuts the middle out, since both ends of a name help to tell it apart. At width 12, ten letters
// stay, five from each end: "abcdefghijklmnop" becomes "abcde..lmnop". When the number kept is
// odd, the head gets the extra letter.
std::string ShortenedName(const std::string& name, std::size_t width) {
  constexpr std::string_view kGap = "..";
  if (name.size() <= width) return name;
  // A width of 2 or less has no room for the gap and a letter; returning here also keeps the
  // unsigned subtraction below from wrapping.
  if (width <= kGap.size()) return name.substr(0, width);
  const std::size_t kept = width - kGap.size();
  const std::size_t tail = kept / 2;
  return name.substr(0, kept - tail) + std::string(kGap) + name.substr(name.size() - tail);
}

// Only the codes whose glyph differs in the screen's character set are mapped; the others pass
// unchanged.
std::uint8_t Mt32Glyph(std::uint8_t code) {
  switch (code) {
    case 0x5C: return 157;  // yen sign
    case 0x7E: return 26;   // right arrow
    case 0x7F: return 27;   // left arrow
    case 0x7C: return 179;  // the unit's bar is broken; the set's nearest is a whole one
    default: return code;
  }
}

void DrawMonitorScreen(Console& console, const monitor::MonitorStream& stream, const std::deque<monitor::LogEntry>& log,
                       const std::string& status) {
  console.SetColors(kNormalFg, kNormalBg);
  console.ConsoleClear();
  console.DrawText(1, 1, "Glowpad monitor", kBrightFg, kNormalBg);
  const monitor::UnitDisplays& displays = stream.displays();
  if (displays.Spoken(monitor::Unit::kMt32)) DrawMt32(console, displays.mt32());
  DrawWide(console, displays);
  if (!displays.Spoken(monitor::Unit::kMt32) && !displays.Spoken(monitor::Unit::kSc55) &&
      !displays.Spoken(monitor::Unit::kXg)) {
    console.DrawText(3, 1, "No display message yet.", kNormalFg, kNormalBg);
  }
  console.DrawText(kMonitorLogTop - 1, 1, "Last System Exclusive messages:", kBrightFg, kNormalBg);
  const std::size_t shown = std::min(log.size(), static_cast<std::size_t>(kMonitorLogRows));
  for (std::size_t i = 0; i < shown; ++i) {
    // The newest entries are shown, oldest of them on top: with 9 entries and 7 rows, the first
    // row gets log[2].
    console.DrawText(kMonitorLogTop + static_cast<int>(i), 1, LogRow(log[log.size() - shown + i]), kNormalFg,
                     kNormalBg);
  }
  DrawChannels(console, stream.channelCounts());
  console.DrawText(kStatusRow, 1, status, kNormalFg, kNormalBg);
}

// The inverse of TimeAt, apart from rounding: at speed 2, 3000 ms of song are 1.5 seconds of
// running, and 1.5 seconds give 3000 ms back.
double SongFeed::SecondsAt(monitor::Millis at) const { return static_cast<double>(at.count()) / 1000.0 / speed_; }

monitor::Millis SongFeed::TimeAt(double elapsed) const {
  return monitor::Millis{std::llround(elapsed * 1000.0 * speed_)};
}

std::optional<double> SongFeed::NextDue() const {
  if (next_ >= events_.size()) return std::nullopt;
  return SecondsAt(events_[next_].at);
}

void SongFeed::TakeDue(double elapsed, std::vector<monitor::MidiEvent>& out) {
  // Takes everything overdue in one go, so a late wake-up loses nothing; next_ only moves forward,
  // so no event is handed out twice.
  while (next_ < events_.size() && SecondsAt(events_[next_].at) <= elapsed + kClockSlack) {
    out.push_back(events_[next_++]);
  }
}

std::string SongFeed::Status(std::size_t width) const {
  const std::string speed = speed_ > 1 ? " at " + std::to_string(speed_) + "x" : "";
  const std::string words = next_ >= events_.size() ? " has ended" : "listening to ";
  // The name gets what the other words leave: of 69 columns, "listening to " takes 13 and " at 2x"
  // takes 6, so 50 remain. The comparison keeps the unsigned difference from wrapping when the
  // words alone are too wide.
  const std::size_t room = width > words.size() + speed.size() ? width - words.size() - speed.size() : 0;
  // In a narrow space the name still keeps 12 letters, and the resize below cuts the end of the
  // line instead.
  const std::string name = ShortenedName(source_, std::max(room, kShortestName));
  std::string status = (next_ >= events_.size() ? name + words : words + name) + speed;
  if (status.size() > width) status.resize(width);
  return status;
}

// The log names the source or, when none was given, the place the input listens. logged_ reads the
// member because the parameter has been moved from, so source_ must be declared before logged_.
PortFeed::PortFeed(Console& console, midi::MidiInput& input, std::string source)
    : input_(input), source_(std::move(source)), logged_(source_.empty() ? input.where() : source_) {
  // An input that can be interrupted is waited on until something comes;
  // another is looked at a few times a second, so quitting never waits long.
  const std::chrono::milliseconds turn = input.Interruptible() ? kLongWait : std::chrono::milliseconds(200);
  // The thread only waits and wakes the console; taking and joining the pieces is left to TakeDue,
  // so pieces_ and joiner_ need no lock. It holds a reference to the console, which must outlive
  // this feed.
  waker_ = std::thread([this, &console, turn] {
    while (!stopping_.load()) {
      if (input_.Wait(turn)) console.Post({});
    }
  });
}

PortFeed::~PortFeed() {
  // The flag is set before the interruption: the other way round, the thread could wake, find it
  // unset and begin another wait of up to an hour. The join comes last, since the thread uses
  // members and a std::thread destroyed while joinable ends the program.
  stopping_.store(true);
  input_.Interrupt();
  waker_.join();
}

// The elapsed time plays no part: whatever has arrived is due, and each piece carries its own
// time.
void PortFeed::TakeDue(double, std::vector<monitor::MidiEvent>& out) {
  pieces_.clear();
  input_.Take(pieces_);
  for (const midi::InputPiece& piece : pieces_) joiner_.Feed(piece.bytes, piece.at, out);
}

std::string PortFeed::Status(std::size_t width) const {
  // Long names are shortened, the longest first; then, with a source named,
  // where the input listens is left out; what still runs over is cut.
  const std::size_t longest = std::max({input_.where().size(), source_.size(), input_.Thru().name.size()});
  std::string status;
  for (const bool saysWhere : {true, false}) {
    // Without a source, the place is the one thing that says what is being listened to, so it is
    // not left out.
    if (!saysWhere && source_.empty()) break;
    // One limit applies to all names, so the longest give way first: with names of 30 and 14
    // letters, limits from 29 down to 14 shorten only the first.
    for (std::size_t nameWidth = longest;; --nameWidth) {
      status = StatusWithNames(nameWidth, saysWhere);
      if (status.size() <= width) return status;
      // Tested after a try, so names that are all short still get one; stopping here also keeps
      // the unsigned width from running below zero.
      if (nameWidth <= kShortestName) break;
    }
  }
  // Every text tried was too long, so this only ever cuts, and what it cuts is the shortest form
  // tried last.
  status.resize(width);
  return status;
}

std::string PortFeed::StatusWithNames(std::size_t nameWidth, bool saysWhere) const {
  const std::string source = ShortenedName(source_, nameWidth);
  std::string status;
  if (saysWhere) status = "listening on " + ShortenedName(input_.where(), nameWidth);
  // The joining words depend on saysWhere, so that the line does not begin with a separator once
  // the place is left out.
  if (!source_.empty()) {
    if (input_.SourceGone())
      status += (saysWhere ? "; " : "") + source + " is gone";
    else
      status += (saysWhere ? ", connected to " : "connected to ") + source;
  }
  if (const std::uint64_t dropped = input_.Dropped()) status += "; " + std::to_string(dropped) + " bytes dropped";
  // One copy of the state serves the whole clause, so the name, the loss and the byte counts
  // belong to the same moment.
  if (const midi::ThruState thru = input_.Thru(); thru.forwarding) {
    const std::string name = ShortenedName(thru.name, nameWidth);
    status += thru.lost ? "; thru " + name + " is gone" : "; thru " + name;
    if (thru.heldBytes) status += ", " + std::to_string(thru.heldBytes) + " bytes held back";
    if (thru.refusedBytes) status += ", " + std::to_string(thru.refusedBytes) + " bytes dropped";
  }
  if (input_.Overruns()) status += "; events dropped by the sequencer";
  return status;
}

int RunMonitorScreen(Console& console, MonitorFeed& feed, monitor::UnitGeneration generation,
                     const std::function<void(const monitor::MidiEvent&)>& received) {
  console.ShowCursor(0);
  MonitorPlayer player(console, feed, generation, received);
  // Draws once without waiting for an event, so the screen is there even if the first Run finds
  // nothing due.
  player.Draw();
  player.Run(console.MonotonicSeconds());
  // Taken off again however the run ends (a termination signal throws).
  struct Registered {
    Console& console;
    BackgroundWork& work;
    // Locals are destroyed in reverse order, so the console lets go of the player before the
    // player is gone.
    ~Registered() { console.RemoveBackgroundWork(work); }
  } registered{console, player};
  console.AddBackgroundWork(player);
  for (;;) {
    const KeyCode key = console.WaitKey();
    if (key != kKeyEsc) continue;
    // Empties the status row before the question is asked. If the user stays, Draw paints the
    // whole screen again, which also brings the status back.
    console.DrawText(kStatusRow, 1, std::string(kScreenColumns, ' '), kNormalFg, kNormalBg);
    if (AskQuit(console)) break;
    player.Draw();
  }
  return 0;
}

}  // namespace glowpad::screen
