// What the mark editor checks before it posts a Mark row: the choices of category, grade and class,
// one mark per category, class, period and day, and a score the category's scheme allows.
#pragma once

#include "school/edited_row.h"
#include "storage/domain.h"
#include "storage/orvanta_db.h"
#include "storage/query_value.h"

namespace orvanta {

// First sets an empty CreateDate to now, silently. Then, in this order: a category, a grade and a
// class chosen (empty or below 1 is none); the class belongs to the grade (a query that fails
// rejects); the date is a day; no other stored mark (MarkID other than the row's) has the same
// category, class and period on the same day, the engine's date() of CreateDate on both sides (a
// query that fails lets the row through; the grade plays no part); the score, rounded to the nearest
// integer with halves to the even one, is allowed by the scheme of the category as the in-memory
// lists have them (a category missing from the list fails).
// Thread-safety: callable from any thread; each query holds the main connection's lock, the lists are
// read from the snapshots published when the check starts. The row belongs to the caller's thread.
[[nodiscard]] TRowVerdict CheckMarkPost(TDBOrvanta& db, const TDomainLists& lists, TEditedRow& row,
                                        const TQueryValue& now);

// The score a mark is judged by: the nearest integer, a half going to the even neighbour (4.5 -> 4,
// 5.5 -> 6, -2.5 -> -2). Nothing for a value that is not finite or lies beyond 64-bit integers.
// Thread-safety: a pure function.
std::optional<long long> MarkScoreForCheck(double score);

}  // namespace orvanta
