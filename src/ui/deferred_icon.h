// An icon made when it is first asked for a picture (painted, measured), not when the button
// that shows it is made: reading or drawing the window's pictures then waits until the window
// paints, after it has mapped. Copies of the icon share the one picture made.
#pragma once

#include <QIcon>

#include <functional>

QIcon DeferredIcon(std::function<QIcon()> make);
