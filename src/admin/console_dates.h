// The school's days as Qt's date widgets hold them, and back.
#pragma once

#include <QDate>

#include "base/dates.h"

namespace orvanta::console {

inline orvanta::TDate ToDate(const QDate& date) {
    return orvanta::TDate(date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

inline QDate ToQDate(const orvanta::TDate& date) {
    return QDate(date.Year(), static_cast<int>(date.Month()), static_cast<int>(date.Day()));
}

}  // namespace orvanta::console
