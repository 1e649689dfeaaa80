// The outline of a SELECT text, as far as the query dataset needs it to page by key: what it reads
// from, how it orders, and whether it limits or combines results. Only the outermost level counts;
// subqueries, strings, quoted names and comments are stepped over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// One term of the outermost ORDER BY. Plain is a bare column reference ("X", "T.X", "S.T.X", each part
// bare or quoted) with an optional ASC or DESC; Name then holds its parts, unquoted.
// Thread-safety: a plain value.
struct TOrderTerm {
    bool Plain = false;
    std::vector<std::string> Name;
    bool Descending = false;
};

// Thread-safety: a plain value.
struct TSelectShape {
    bool IsSelect = false;  // begins with SELECT, WITH or VALUES
    bool Compound = false;  // UNION, INTERSECT or EXCEPT at the outermost level
    bool HasLimit = false;  // LIMIT at the outermost level
    // The FROM clause when it names exactly one table (with an optional alias and INDEXED BY / NOT
    // INDEXED): its parts ("T" or "S", "T"), unquoted; empty otherwise (joins, lists, subqueries).
    std::vector<std::string> SingleTable;
    std::string Alias;
    std::vector<TOrderTerm> OrderBy;
};

TSelectShape AnalyzeSelect(std::string_view sql);

}  // namespace orvanta
