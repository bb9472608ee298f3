/*
 * Decides when an automatic update check is due by counting the days on which the program is used,
 * stored as Date and Date_count in the settings, against an interval taken from the chosen index.
 */
#include "service/update/update_schedule.h"

#include <QDate>

namespace vm {

int UpdateIntervalDays(int everyIndex) {
  switch (everyIndex) {
    case 0:
      return 1;
    case 1:
      return 7;
    default:
      return 30;
  }
}

bool CountUpdateDay(const TSetupIni& setup, int everyIndex, const std::string& today) {
  int count = setup.DateCount();
  // Several starts on the same day count once, because Date already equals today.
  if (setup.Date() != today) {
    ++count;
    setup.SetDateCount(count);
    setup.SetDate(today);
  }
  // For example, with the weekly index a count of 6 becomes 7 on a new day, reaches 7, returns
  // true and is reset. Date stays at today, so another start today does not count again.
  if (count < UpdateIntervalDays(everyIndex)) return false;
  setup.SetDateCount(0);
  return true;
}

std::string UpdateToday() {
  return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

}  // namespace vm
