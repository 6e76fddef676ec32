// SPDX-License-Identifier: MIT
#include "midi/port_table.h"

#include <algorithm>
#include <vector>

#include "midi/port_text.h"
#include "system/printable_name.h"

namespace glowpad::midi {

namespace {

// A sequencer address as typed: the client (a number or a name) and the port
// number, if one follows the last ':' or '.'.
struct TypedAddress {
  std::string_view client;
  std::optional<int> port;
};

TypedAddress SplitAddress(std::string_view argument) {
  TypedAddress address{argument, std::nullopt};
  const std::size_t separator = argument.find_last_of(":.");
  if (separator != std::string_view::npos) {
    // The tail is a port only when it is all digits and fits an int; otherwise the whole argument
    // stays the client. "128:0" gives client "128" and port 0, while "Synth v1.x" keeps its dot
    // and has no port.
    if (auto port = WholeNumber<int>(argument.substr(separator + 1))) {
      address.client = argument.substr(0, separator);
      address.port = port;
    }
  }
  // aconnect's quoting, for names with ':' or '.' in them.
  const std::string_view client = address.client;
  // Unquoting comes after the split, so `"My:1":0` and `"My:1"` both lead to the client `My:1`: in
  // the second, the text after the last colon is `1"`, which is no number. The size check keeps a
  // lone quote mark from serving as both ends.
  if (client.size() >= 2 && (client.front() == '"' || client.front() == '\'') && client.back() == client.front())
    address.client = client.substr(1, client.size() - 2);
  return address;
}

// Per client among `candidates`, its lowest-numbered port, in table order.
std::vector<AlsaPort> FirstPortOfEachClient(const std::vector<AlsaPort>& candidates) {
  std::vector<AlsaPort> chosen;
  for (const AlsaPort& port : candidates) {
    // A client keeps the place where it was first seen, even when a lower port replaces its entry:
    // 20:1, 24:0, 20:0 become 20:0, 24:0.
    auto same = std::find_if(chosen.begin(), chosen.end(), [&](const AlsaPort& c) { return c.client == port.client; });
    if (same == chosen.end()) {
      chosen.push_back(port);
    } else if (port.port < same->port) {
      *same = port;
    }
  }
  return chosen;
}

template <typename Keep>
std::vector<AlsaPort> PortsWhere(std::span<const AlsaPort> ports, Keep keep) {
  std::vector<AlsaPort> kept;
  std::copy_if(ports.begin(), ports.end(), std::back_inserter(kept), keep);
  return kept;
}

}  // namespace

bool NamesJackPort(std::string_view argument) { return argument.starts_with(kJackPrefix); }

std::optional<AlsaPort> MatchAlsaPort(std::string_view argument, std::span<const AlsaPort> ports, std::string* error,
                                      PortProblem* problem) {
  const TypedAddress address = SplitAddress(argument);
  auto atPort = [&](const AlsaPort& p) { return !address.port || p.port == *address.port; };

  std::vector<AlsaPort> candidates;
  if (auto client = WholeNumber<int>(address.client)) {
    candidates = PortsWhere(ports, [&](const AlsaPort& p) { return p.client == *client && atPort(p); });
  } else if (!address.client.empty()) {
    candidates = PortsWhere(
        ports, [&](const AlsaPort& p) { return EqualsIgnoringCase(p.clientName, address.client) && atPort(p); });
    // Beginnings are tried only when the exact pass found nothing, so "Synth" picks the client of
    // that name although "Synth Pro" begins with it too.
    if (candidates.empty())
      candidates = PortsWhere(
          ports, [&](const AlsaPort& p) { return BeginsIgnoringCase(p.clientName, address.client) && atPort(p); });
  }

  const std::vector<AlsaPort> chosen = FirstPortOfEachClient(candidates);
  // One entry is left per client, so several ports of one client are no ambiguity; two clients
  // are, even under the same name.
  if (chosen.size() == 1) return chosen.front();
  if (problem) *problem = chosen.empty() ? PortProblem::kNoMatch : PortProblem::kSeveral;
  if (chosen.empty()) {
    *error = NoMatch(argument);
  } else {
    std::vector<std::string> names;
    for (const AlsaPort& p : chosen) names.push_back(PortArgument(p) + " " + Quoted(p.clientName));
    *error = Ambiguous(argument, names);
  }
  return std::nullopt;
}

std::optional<std::string> MatchJackPort(std::string_view argument, std::span<const std::string> ports,
                                         std::string* error, PortProblem* problem) {
  // substr throws when the start lies past the end, so the cut is limited to the argument's
  // length; a shorter argument becomes an empty name.
  const std::string_view name = argument.substr(std::min(argument.size(), kJackPrefix.size()));
  auto clientOf = [](std::string_view full) { return full.substr(0, full.find(':')); };
  auto first = [&](auto matches) -> std::optional<std::string> {
    auto found = std::find_if(ports.begin(), ports.end(), matches);
    if (found == ports.end()) return std::nullopt;
    return *found;
  };

  // Every port name contains the empty string, so without this check a bare "jack:" would pick the
  // port whenever the table holds just one.
  if (name.empty()) {
    if (problem) *problem = PortProblem::kNoMatch;
    *error = NoMatch(argument);
    return std::nullopt;
  }
  if (auto exact = first([&](const std::string& p) { return EqualsIgnoringCase(p, name); })) return exact;
  // A client with several ports gives its first in table order, not an ambiguity; only the search
  // by parts below demands a single match.
  if (auto client = first([&](const std::string& p) { return EqualsIgnoringCase(clientOf(p), name); })) return client;

  std::vector<std::string> parts;
  std::copy_if(ports.begin(), ports.end(), std::back_inserter(parts),
               [&](const std::string& p) { return ContainsIgnoringCase(p, name); });
  if (parts.size() == 1) return parts.front();
  if (problem) *problem = parts.empty() ? PortProblem::kNoMatch : PortProblem::kSeveral;
  if (parts.empty()) {
    *error = NoMatch(argument);
  } else {
    for (std::string& p : parts) p = Quoted(p);
    *error = Ambiguous(argument, parts);
  }
  return std::nullopt;
}

std::optional<AlsaPort> FindReturnedPort(const AlsaPort& gone, std::span<const AlsaPort> ports) {
  // Unlike the matching of typed arguments, this compares both names whole and case-sensitively;
  // of several equal pairs the first in the table is taken.
  auto same = std::find_if(ports.begin(), ports.end(), [&](const AlsaPort& p) {
    return p.clientName == gone.clientName && p.portName == gone.portName;
  });
  if (same == ports.end()) return std::nullopt;
  return *same;
}

std::string JackPortHint(std::string_view argument, std::span<const std::string> jackPorts) {
  const std::string asJack = std::string(kJackPrefix) + std::string(argument);
  std::string ignored;
  // On failure MatchJackPort writes through its error pointer unconditionally, so it needs a
  // string even though the text is dropped. A name that fits several JACK ports gives no hint
  // either.
  if (argument.empty() || !MatchJackPort(asJack, jackPorts, &ignored)) return "";
  return "did you mean -p " + asJack + "?";
}

std::string PortArgument(const AlsaPort& port) { return std::to_string(port.client) + ":" + std::to_string(port.port); }

std::string PortArgument(std::string_view jackPort) { return std::string(kJackPrefix) + std::string(jackPort); }

namespace {

struct ListedPort {
  std::string argument;
  std::string client;
  std::string port;
};

std::string PaddedTo(std::string text, std::size_t width) {
  // Taking the larger size matters because resize to a smaller width would cut the text.
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

}  // namespace

std::string FormatPortList(std::span<const AlsaPort> alsaPorts, std::span<const std::string> jackPorts) {
  std::vector<ListedPort> rows = {{"Port", "Client name", "Port name"}};
  // The names are the clients' own: printed, they cannot drive the terminal.
  for (const AlsaPort& p : alsaPorts) {
    rows.push_back({PortArgument(p), host::PrintableName(p.clientName), host::PrintableName(p.portName)});
  }
  for (const std::string& full : jackPorts) {
    // The first colon splits the name: "a:b:c" gives client "a" and port "b:c". Without a colon,
    // substr up to npos takes the whole name as the client.
    const std::size_t colon = full.find(':');
    rows.push_back({host::PrintableName(PortArgument(full)), host::PrintableName(full.substr(0, colon)),
                    colon == std::string::npos ? "" : host::PrintableName(full.substr(colon + 1))});
  }
  std::size_t argumentWidth = 0;
  std::size_t clientWidth = 0;
  for (const ListedPort& row : rows) {
    argumentWidth = std::max(argumentWidth, row.argument.size());
    clientWidth = std::max(clientWidth, row.client.size());
  }
  std::string list;
  for (const ListedPort& row : rows) {
    list += PaddedTo(row.argument, argumentWidth + 2) + PaddedTo(row.client, clientWidth + 2) + row.port;
    // A row with an empty port name would otherwise end in padding. This must run before the
    // newline is added, and it stops within the row because the first column is not empty.
    list.erase(list.find_last_not_of(' ') + 1);
    list += "\n";
  }
  return list;
}

}  // namespace glowpad::midi
