// What the image prints goes to COM1 (115200 baud, 8N1, polled) and to the text screen, which
// scrolls; a newline is sent as CR LF on the serial line.
#pragma once

#include <string_view>

void StartConsole();
void ConsoleWrite(std::string_view text);
