// The application's top-level error handling. Every handler that Qt invokes (a button's click, a
// list's selection by the user, the window's creation) runs through HandleEvent, the one place
// that turns an error into the modal error box; the event loop then goes on. Exceptions never
// cross Qt's own frames.
#pragma once

#include <QString>

#include <functional>

// The application's title: the program file's name without its folder, cut at its first period,
// every character after the first in lower case ("/usr/bin/roundbench" gives "roundbench",
// "/opt/RoundBench.Old" gives "Roundbench").
QString ApplicationTitleOf(const QString& programPath);
QString ApplicationTitle();

// The box's text: the message with a period appended when it is not empty and the code of its
// last character is greater than that of '.' (a letter or a digit gets one, "." or ")" not).
// A quoted text of more than 300 characters in it is cut in the middle, an ellipsis marking the
// cut, so that the box fits on the screen.
QString ErrorBoxText(const QString& message);

// The modal error box: critical icon, one OK button, titled with ApplicationTitle().
void ShowErrorBox(const QString& message);

// Runs `handler`, then raises an x87 fault that the SIGFPE safety net recorded meanwhile. Any
// error of either is shown by ShowErrorBox; nothing propagates to the caller.
void HandleEvent(const std::function<void()>& handler);
