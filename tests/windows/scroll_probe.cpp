// SPDX-License-Identifier: MIT
// For the end-to-end tests: takes the console as glowpad.exe does, draws a
// row, scrolls the window as a user would, draws another, and writes to the
// file named by the first argument where each landed in the buffer, relative
// to the window at the start: "first 0 second 1" when the drawing stayed put.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/windows/console_session.h"

namespace {

// The buffer row, counted from `top`, that begins with `text`; -1 for none.
int RowWith(HANDLE output, SHORT top, SHORT rows, const std::wstring& text) {
  for (SHORT row = 0; row < rows; ++row) {
    std::wstring cells(text.size(), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output, cells.data(), static_cast<DWORD>(cells.size()),
                                COORD{0, static_cast<SHORT>(top + row)}, &read);
    if (cells == text) return row;
  }
  return -1;
}

void Write(glowpad::ConsoleSession& session, int row, const std::wstring& text) {
  std::vector<glowpad::ConsoleCell> cells;
  for (wchar_t c : text) cells.push_back({static_cast<char16_t>(c), 0x07});
  session.WriteCells(row, 1, cells);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scroll_probe FILE\n");
    return 2;
  }
  const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) return 1;
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  // Room below the window to scroll into.
  if (!SetConsoleScreenBufferSize(
          output, COORD {
            info.dwSize.X
            , static_cast<SHORT>(info.srWindow.Top + 3 * rows)
          })) {
    std::fprintf(stderr, "scroll_probe: the buffer cannot grow\n");
    return 1;
  }
  std::string error;
  std::unique_ptr<glowpad::ConsoleSession> session = glowpad::ConsoleSession::Open(&error);
  if (!session) {
    std::fprintf(stderr, "scroll_probe: %s\n", error.c_str());
    return 1;
  }
  session->Start();
  session->ClearWindow();
  GetConsoleScreenBufferInfo(output, &info);
  const SHORT top = info.srWindow.Top;
  Write(*session, 1, L"FIRST ROW");
  SMALL_RECT scrolled = info.srWindow;
  scrolled.Top = static_cast<SHORT>(scrolled.Top + rows / 2);
  scrolled.Bottom = static_cast<SHORT>(scrolled.Bottom + rows / 2);
  const bool moved = SetConsoleWindowInfo(output, TRUE, &scrolled) != 0;
  Write(*session, 2, L"SECOND ROW");
  const int first = RowWith(output, top, static_cast<SHORT>(2 * rows), L"FIRST ROW");
  const int second = RowWith(output, top, static_cast<SHORT>(2 * rows), L"SECOND ROW");
  session.reset();
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) return 1;
  std::fprintf(result, "%sfirst %d second %d\n", moved ? "" : "not scrolled ", first, second);
  std::fclose(result);
  return 0;
}
