// SPDX-License-Identifier: MIT
#include "system/windows/windows_error.h"

#include <windows.h>

#include <cstdio>

#include "system/windows/wide_text.h"

namespace glowpad::host {

namespace {

// NTSTATUS codes have the severity bits set; their texts are ntdll's.
bool IsNtStatus(unsigned long code) { return (code & 0xC0000000UL) != 0; }

std::wstring SystemText(unsigned long code) {
  const HMODULE ntdll = IsNtStatus(code) ? GetModuleHandleW(L"ntdll.dll") : nullptr;
  const DWORD source = ntdll != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
  wchar_t text[512];
  const DWORD length = FormatMessageW(source | FORMAT_MESSAGE_IGNORE_INSERTS, ntdll, code,
                                      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 512, nullptr);
  std::wstring result(text, length);
  // The texts end in a full stop and a line break.
  while (!result.empty() &&
         (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ' || result.back() == L'.')) {
    result.pop_back();
  }
  return result;
}

}  // namespace

std::string WindowsErrorText(unsigned long code) {
  char number[32];
  std::snprintf(number, sizeof number, IsNtStatus(code) ? "Windows error 0x%08lX" : "Windows error %lu", code);
  const std::wstring text = SystemText(code);
  if (text.empty()) return number;
  return Utf8FromWide(text) + " (" + number + ")";
}

}  // namespace glowpad::host
