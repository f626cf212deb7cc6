// How a part says what it starts next ("validate 3/7: RoundDoubleIbis under double/up"), so that
// a front end can show it: called before each unit of work, never inside one. Empty: nothing is
// shown.
#pragma once

#include <functional>
#include <string>

using TProgressReport = std::function<void(const std::string& step)>;
