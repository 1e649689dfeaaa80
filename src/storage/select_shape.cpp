// A small tokenizer over SQL text, enough to read the outermost clauses of one SELECT.
#include "storage/select_shape.h"

#include <algorithm>
#include <initializer_list>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

// Word covers keywords and bare names. Quoted is an identifier in double quotes, backticks or
// brackets. String is a single-quoted literal.
enum class TTokenKind { Word, Quoted, String, Number, Punct };

struct TToken {
    TTokenKind Kind;
    std::string Text;  // unquoted for Quoted
    int Depth;         // parentheses around it; "(" and ")" carry the depth outside them
};

bool IsWordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Any byte of 0x80 or above counts, so a UTF-8 name stays a single word.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
           u >= 0x80;
}

// Reads a quoted stretch that begins at pos with `open` and ends with `close`; a doubled closing
// character stands for itself (not for brackets). An unterminated one runs to the end.
std::string ReadQuoted(std::string_view sql, size_t& pos, char close, bool doubling) {
    std::string text;
    // pos starts on the opening character, which is skipped, and ends just past the closing one.
    // For example, 'it''s' gives the text it's.
    ++pos;
    while (pos < sql.size()) {
        const char c = sql[pos++];
        if (c == close) {
            if (doubling && pos < sql.size() && sql[pos] == close) {
                text += c;
                ++pos;
                continue;
            }
            break;
        }
        text += c;
    }
    return text;
}

// The tokens of the first statement of the text (up to a ";" outside parentheses).
std::vector<TToken> Tokenize(std::string_view sql) {
    std::vector<TToken> tokens;
    int depth = 0;
    size_t pos = 0;
    while (pos < sql.size()) {
        const char c = sql[pos];
        // Spaces and control characters only separate tokens.
        if (static_cast<unsigned char>(c) <= ' ') {
            ++pos;
        } else if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
            while (pos < sql.size() && sql[pos] != '\n') ++pos;
        } else if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
            const size_t end = sql.find("*/", pos + 2);
            // An unclosed block comment swallows the rest of the text.
            pos = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '\'') {
            tokens.push_back({TTokenKind::String, ReadQuoted(sql, pos, '\'', true), depth});
        } else if (c == '"') {
            tokens.push_back({TTokenKind::Quoted, ReadQuoted(sql, pos, '"', true), depth});
        } else if (c == '`') {
            tokens.push_back({TTokenKind::Quoted, ReadQuoted(sql, pos, '`', true), depth});
        } else if (c == '[') {
            tokens.push_back({TTokenKind::Quoted, ReadQuoted(sql, pos, ']', false), depth});
        } else if (c >= '0' && c <= '9') {
            // A number runs over word characters and dots, so 1.5e3 and 0x1F each stay one token.
            // A leading sign stays a separate Punct.
            const size_t start = pos;
            while (pos < sql.size() && (IsWordChar(sql[pos]) || sql[pos] == '.')) ++pos;
            tokens.push_back({TTokenKind::Number, std::string(sql.substr(start, pos - start)), depth});
        } else if (IsWordChar(c)) {
            // Text that starts with a digit was taken as a number above, so a Word here starts
            // with a letter, _, $ or a high byte.
            const size_t start = pos;
            while (pos < sql.size() && IsWordChar(sql[pos])) ++pos;
            tokens.push_back({TTokenKind::Word, std::string(sql.substr(start, pos - start)), depth});
        } else if (c == '(') {
            // The "(" is tagged with the outer depth, and the depth then rises for the tokens
            // inside. For example, in f(a) both parentheses have depth 0 and a has depth 1.
            tokens.push_back({TTokenKind::Punct, "(", depth++});
            ++pos;
        } else if (c == ')') {
            // A stray ")" cannot push the depth below zero.
            if (depth > 0) --depth;
            tokens.push_back({TTokenKind::Punct, ")", depth});
            ++pos;
        } else if (c == ';' && depth == 0) {
            // Only a top-level semicolon ends the statement. One inside parentheses becomes a
            // Punct token.
            break;
        } else {
            // Any other character, such as . , * or =, becomes a one-character Punct. A
            // two-character operator splits into two tokens.
            tokens.push_back({TTokenKind::Punct, std::string(1, c), depth});
            ++pos;
        }
    }
    return tokens;
}

bool IsKeyword(const TToken& token, std::string_view word) {
    // Only Word tokens match, so a quoted "WHERE" is a name and not a keyword.
    return token.Kind == TTokenKind::Word && EqualsIgnoringAsciiCase(token.Text, word);
}

bool IsName(const TToken& token) { return token.Kind == TTokenKind::Word || token.Kind == TTokenKind::Quoted; }

bool IsAnyKeyword(const TToken& token, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return IsKeyword(token, word); });
}

// Words that end the FROM clause of the outermost SELECT.
bool EndsFromClause(const TToken& token) {
    return IsAnyKeyword(token, {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "UNION", "INTERSECT", "EXCEPT"});
}

// Words after a table name that are no alias.
bool IsJoinWord(const TToken& token) {
    return IsAnyKeyword(token, {"JOIN", "NATURAL", "LEFT", "RIGHT", "FULL", "INNER", "CROSS", "OUTER", "ON", "USING",
                                "INDEXED", "NOT"});
}

// A dotted name of up to three parts at tokens[pos...]; advances pos past it.
bool ReadDottedName(const std::vector<TToken>& tokens, size_t& pos, std::vector<std::string>& parts) {
    parts.clear();
    // Returns false when the first token is no name, when a dot has no name after it, or when a
    // fourth part follows; "a.b.c.d" therefore fails.
    while (pos < tokens.size() && IsName(tokens[pos]) && parts.size() < 3) {
        parts.push_back(tokens[pos].Text);
        ++pos;
        if (pos < tokens.size() && tokens[pos].Kind == TTokenKind::Punct && tokens[pos].Text == ".") {
            ++pos;
            continue;
        }
        return true;
    }
    return false;
}

void ReadFromClause(const std::vector<TToken>& top, TSelectShape& shape) {
    size_t pos = 0;
    // A three-part name cannot be a table in a FROM clause, which takes only schema.table, so it
    // clears SingleTable just as a failed read does.
    if (!ReadDottedName(top, pos, shape.SingleTable) || shape.SingleTable.size() > 2) {
        shape.SingleTable.clear();
        return;
    }
    if (pos < top.size() && IsKeyword(top[pos], "AS")) ++pos;
    // An alias is any name after the table that is not a join word. For example, "T x" gives alias
    // x, while in "T LEFT JOIN U" LEFT is no alias and the leftover tokens clear the result below.
    if (pos < top.size() && IsName(top[pos]) && !IsJoinWord(top[pos])) shape.Alias = top[pos++].Text;
    if (pos + 2 < top.size() && IsKeyword(top[pos], "INDEXED") && IsKeyword(top[pos + 1], "BY") &&
        IsName(top[pos + 2])) {
        pos += 3;
    } else if (pos + 1 < top.size() && IsKeyword(top[pos], "NOT") && IsKeyword(top[pos + 1], "INDEXED")) {
        pos += 2;
    }
    // Anything left over, such as a comma, a join, ON or a parenthesised part, means more than one
    // source, so both fields are cleared.
    if (pos != top.size()) {
        shape.SingleTable.clear();
        shape.Alias.clear();
    }
}

TOrderTerm ReadOrderTerm(const std::vector<TToken>& term) {
    TOrderTerm result;
    size_t pos = 0;
    // A term that does not start with a name, such as a number, a literal or an expression, yields
    // a default term that is not plain.
    if (!ReadDottedName(term, pos, result.Name)) return {};
    // Anything after the optional direction, such as COLLATE or NULLS LAST, leaves tokens over and
    // makes the term not plain.
    if (pos < term.size() && (IsKeyword(term[pos], "ASC") || IsKeyword(term[pos], "DESC"))) {
        result.Descending = IsKeyword(term[pos], "DESC");
        ++pos;
    }
    if (pos != term.size()) return {};
    result.Plain = true;
    return result;
}

}  // namespace

TSelectShape AnalyzeSelect(std::string_view sql) {
    TSelectShape shape;
    const std::vector<TToken> tokens = Tokenize(sql);
    // Empty or comment-only text leaves every field false or empty.
    if (tokens.empty()) return shape;
    shape.IsSelect = IsKeyword(tokens[0], "SELECT") || IsKeyword(tokens[0], "WITH") || IsKeyword(tokens[0], "VALUES");
    if (!shape.IsSelect) return shape;

    // The positions of the outermost level; a parenthesised part shows only as its "(" and ")".
    std::vector<size_t> top;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].Depth == 0) top.push_back(i);

    // top.size() stands for "not found" in each of the three positions.
    size_t fromAt = top.size(), orderAt = top.size(), limitAt = top.size();
    for (size_t t = 0; t < top.size(); ++t) {
        const TToken& token = tokens[top[t]];
        if (IsKeyword(token, "UNION") || IsKeyword(token, "INTERSECT") || IsKeyword(token, "EXCEPT"))
            shape.Compound = true;
        // Only the first top-level FROM is kept.
        if (IsKeyword(token, "FROM") && fromAt == top.size()) fromAt = t;
        // The last top-level ORDER BY wins, which in a compound select is the one that orders the
        // whole result.
        if (IsKeyword(token, "ORDER") && t + 1 < top.size() && IsKeyword(tokens[top[t + 1]], "BY")) orderAt = t;
        if (IsKeyword(token, "LIMIT")) {
            shape.HasLimit = true;
            // The earliest top-level LIMIT is kept, to mark where the ORDER BY terms end.
            limitAt = std::min(limitAt, t);
        }
    }

    if (fromAt < top.size()) {
        std::vector<TToken> from;
        for (size_t t = fromAt + 1; t < top.size(); ++t) {
            const TToken& token = tokens[top[t]];
            // The FROM tokens stop at the first clause word. A parenthesised source shows here
            // only as its ( and ) and so fails the single-table test.
            if (EndsFromClause(token)) break;
            from.push_back(token);
        }
        ReadFromClause(from, shape);
    }

    if (orderAt < top.size()) {
        std::vector<TToken> term;
        bool termHasParentheses = false;
        auto finishTerm = [&] {
            shape.OrderBy.push_back(termHasParentheses ? TOrderTerm{} : ReadOrderTerm(term));
            term.clear();
            termHasParentheses = false;
        };
        // Every token up to the outermost LIMIT (or the end), nested ones included.
        const size_t end = limitAt > orderAt && limitAt < top.size() ? top[limitAt] : tokens.size();
        // Starts just after BY, which sits at top[orderAt + 1]. The walk goes over tokens
        // directly, so nested tokens are included.
        for (size_t i = top[orderAt + 1] + 1; i < end; ++i) {
            // Only top-level commas split terms, so a comma inside f(a, b) stays in its term.
            if (tokens[i].Depth == 0 && tokens[i].Kind == TTokenKind::Punct && tokens[i].Text == ",") {
                finishTerm();
                continue;
            }
            // Any parenthesis or nested token marks the term as an expression, which is recorded
            // as a default term that is not plain.
            if (tokens[i].Depth > 0 || tokens[i].Text == "(") termHasParentheses = true;
            term.push_back(tokens[i]);
        }
        // The last term has no trailing comma. An ORDER BY with nothing after BY still records one
        // term that is not plain.
        finishTerm();
    }
    return shape;
}

}  // namespace orvanta
