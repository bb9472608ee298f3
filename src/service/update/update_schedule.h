#pragma once
// The automatic update check counts the days on which the program is started.
#include <string>

#include "service/setup_ini.h"

namespace vm {

// Days between automatic checks for the "Every Day" / "Every Week" / "Every Month" index;
// any other index (none chosen) counts as a month.
int UpdateIntervalDays(int everyIndex);

// Counts `today` ("YYYY-MM-DD") as a day of use once, in Date and Date_count. True when the
// interval is reached; the count then starts again from 0.
bool CountUpdateDay(const TSetupIni& setup, int everyIndex, const std::string& today);

// Today in the settings file's form, "YYYY-MM-DD".
std::string UpdateToday();

}  // namespace vm
