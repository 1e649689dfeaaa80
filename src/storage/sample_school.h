// A believable demo school for a first look at the site: visible grades with classes, a school calendar
// around today, detail rules, users and a few weeks of marks.
#pragma once

#include <string>
#include <vector>

#include "base/dates.h"
#include "storage/orvanta_db.h"

namespace orvanta {

// Thread-safety: plain values.
struct TSampleAccount {
    std::string Username;
    std::string Password;  // generated at random; shown once, stored only as a hash
    std::string Role;
};

// The demo school year that contains today, split so that every day of the year lies in one of its terms.
// Thread-safety: a plain value.
struct TSampleYear {
    std::string Name;
    TDate Term1Start, Term1End, Term2Start, Term2End;
};
TSampleYear SampleSchoolYear(const TDate& today);

// Fills a main database that has no classes yet; returns the accounts created (none when the
// database already holds classes, which is then left untouched). Errors propagate.
std::vector<TSampleAccount> FillSampleSchool(TDBOrvanta& db, const TDate& today);

}  // namespace orvanta
