// SPDX-License-Identifier: MIT
#include "store/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/cp437.h"

namespace glowpad::store {

namespace {

enum class Device { kNone, kKeyboard, kPipe, kOutputOnly };

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsForbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("\"+,:;<=>[]|*?").find(c) != std::string_view::npos;
}

// A device is named by its four letters and a colon at the start of the name;
// this comes before the character checks, which would refuse the colon.
Device DeviceOf(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return Device::kNone;
  const std::string head = UpperCase(name.substr(0, 4));
  if (head == "KYBD") return Device::kKeyboard;
  if (head == "PIPE") return Device::kPipe;
  for (std::string_view device : {"SCRN", "CONS", "LPT1", "LPT2", "LPT3", "COM1", "COM2"}) {
    if (head == device) return Device::kOutputOnly;
  }
  return Device::kNone;
}

// The parts between "\" and "/"; an empty name gives one empty part.
std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// One part in 8.3 form, or "" when it cannot be fitted. A part without a dot
// gets one before its 9th character, so up to 11 characters fit (ABCDEFGHIJ
// becomes ABCDEFGH.IJ); "." and ".." pass as directory references.
std::string FitToEightDotThree(std::string_view part, bool isLast) {
  if (!isLast && (part == "." || part == "..")) return std::string(part);
  std::string_view base = part;
  std::string_view extension;
  const size_t dot = part.find('.');
  if (dot == std::string_view::npos) {
    if (part.size() > 8) {  // past 11 characters the extension is too long
      base = part.substr(0, 8);
      extension = part.substr(8);
    }
  } else {
    if (part.find('.', dot + 1) != std::string_view::npos) return "";
    base = part.substr(0, dot);
    extension = part.substr(dot + 1);
  }
  if (base.empty() || base.size() > 8 || extension.size() > 3) return "";
  std::string fitted(base);
  if (!extension.empty()) fitted.append(".").append(extension);
  return fitted;
}

std::string JoinParts(bool absolute, const std::vector<std::string>& parts) {
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path;
}

NameCheck Refused(int failure) {
  NameCheck check;
  check.failure = failure;
  return check;
}

}  // namespace

NameCheck CheckName(std::string_view name, bool forSave) {
  switch (DeviceOf(name)) {
    case Device::kKeyboard: {
      if (forSave) return Refused(kBadFileMode);
      NameCheck check;
      check.keyboard = true;
      return check;
    }
    case Device::kPipe: return Refused(kDeviceUnavailable);
    case Device::kOutputOnly: return Refused(kBadFileMode);
    case Device::kNone: break;
  }
  std::string_view path = name;
  std::string drive;
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
    const std::optional<std::string> hostDrive = HostDrive(path[0]);
    if (!hostDrive) return Refused(kDeviceUnavailable);
    drive = *hostDrive;
    path.remove_prefix(2);
  }
  if (std::any_of(path.begin(), path.end(), IsForbidden)) return Refused(kBadFileName);

  NameCheck check;
  check.drive = drive;
  check.absolute = !path.empty() && IsSeparator(path.front());
  if (check.absolute) path.remove_prefix(1);
  const std::vector<std::string_view> parts = SplitParts(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string fitted = FitToEightDotThree(parts[i], i + 1 == parts.size());
    if (fitted.empty() || HostReservesName(fitted)) return Refused(kBadFileName);
    check.parts.push_back(Cp437ToUtf8(UpperCase(fitted)));
  }
  check.hostPath = drive + JoinParts(check.absolute, check.parts);
  return check;
}

namespace {

// A character upper-cased through the code page; one the code page lacks
// stays as it is.
char32_t UpperCaseCharacter(char32_t c) {
  const std::optional<std::uint8_t> code = UnicodeToCp437Key(c);
  if (!code) return c;
  return Cp437ToUnicode(static_cast<std::uint8_t>(ToUpper(static_cast<char>(*code))));
}

// A host name upper-cased as a typed name would be; bytes that are no UTF-8
// stay as they are.
std::string UpperCaseUtf8(std::string_view name) {
  std::string upper;
  upper.reserve(name.size());
  while (!name.empty()) {
    const DecodedUtf8 decoded = DecodeUtf8(name);
    if (decoded.character) {
      AppendUtf8(upper, UpperCaseCharacter(*decoded.character));
    } else {
      upper += name.front();
    }
    name.remove_prefix(decoded.length);
  }
  return upper;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) { return UpperCaseUtf8(a) == UpperCaseUtf8(b); }

namespace {

// The entry of `directory` that `part` names: `part` itself when present,
// else the first entry in byte order equal to it without regard to case, else
// `part` unchanged (a file not there yet, or a directory that cannot be
// listed, where the open that follows reports the host's error).
std::string MatchEntry(FileSystem& fs, const std::string& directory, const std::string& part) {
  std::vector<std::string> names;
  if (fs.ListDirectory(HostDirectory(directory).c_str(), &names) != 0) return part;
  if (std::find(names.begin(), names.end(), part) != names.end()) return part;
  std::sort(names.begin(), names.end());
  for (const std::string& entry : names) {
    if (SameIgnoringCase(entry, part)) return entry;
  }
  return part;
}

}  // namespace

std::string MatchCase(FileSystem& fs, const NameCheck& check) {
  std::string path = check.drive + (check.absolute ? "/" : "");
  for (const std::string& part : check.parts) {
    const bool reference = part == "." || part == "..";
    path = JoinPath(path, reference ? part : MatchEntry(fs, path, part));
  }
  return path;
}

}  // namespace glowpad::store
