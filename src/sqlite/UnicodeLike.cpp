// A LIKE for SQLite that ignores letter case beyond ASCII: "кт315" finds
// "КТ315" as "bc547" finds "BC547". Loaded into every connection of the
// program (the ODBC driver's LoadExt option); it replaces like(X,Y) and
// like(X,Y,Z), so the statements keep their text. "%" and "_" stay the
// wildcards and the ESCAPE form works as before.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <QChar>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Decodes UTF-8; a byte that starts no valid sequence stands for itself.
std::vector<char32_t> codePoints(const unsigned char* s, int n) {
    std::vector<char32_t> out;
    out.reserve(static_cast<std::size_t>(n));
    int i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) { cp = c; len = 1; }
        out.push_back(cp);
        i += len;
    }
    return out;
}

char32_t folded(char32_t c) { return QChar::toCaseFolded(c); }

// One element of a compiled pattern.
struct Token {
    enum Kind { Literal, One, Any } kind;
    char32_t ch;
};

// Wildcard match in O(text × pattern): a failed literal run goes back to the
// last "%" and tries one character further on, so no input can make it slow
// beyond that bound.
bool matches(const std::vector<char32_t>& text, const std::vector<Token>& pattern) {
    std::size_t t = 0, p = 0;
    std::size_t starP = SIZE_MAX, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p].kind == Token::Any) {
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p].kind == Token::One || pattern[p].ch == text[t])) {
            ++p;
            ++t;
        } else if (starP != SIZE_MAX) {
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Token::Any) ++p;
    return p == pattern.size();
}

void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // NULL in, NULL out

    // like(X,Y) is "Y LIKE X": the pattern comes first.
    const auto* patternText = sqlite3_value_text(argv[0]);
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    sqlite3* db = sqlite3_context_db_handle(context);
    if (patternBytes > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    char32_t escape = 0;
    bool hasEscape = false;
    if (argc == 3) {
        const auto esc = codePoints(sqlite3_value_text(argv[2]), sqlite3_value_bytes(argv[2]));
        if (esc.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = esc.front();
        hasEscape = true;
    }

    const auto raw = codePoints(patternText, patternBytes);
    std::vector<Token> pattern;
    pattern.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char32_t c = raw[i];
        if (hasEscape && c == escape) {
            // A trailing escape matches nothing, as in SQLite's own LIKE.
            if (++i == raw.size()) {
                sqlite3_result_int(context, 0);
                return;
            }
            pattern.push_back({Token::Literal, folded(raw[i])});
        } else if (c == U'%') {
            if (pattern.empty() || pattern.back().kind != Token::Any) pattern.push_back({Token::Any, 0});
        } else if (c == U'_') {
            pattern.push_back({Token::One, 0});
        } else {
            pattern.push_back({Token::Literal, folded(c)});
        }
    }

    auto text = codePoints(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]));
    for (char32_t& c : text) c = folded(c);
    sqlite3_result_int(context, matches(text, pattern) ? 1 : 0);
}

}  // namespace

extern "C" {

#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
int sqlite3_extension_init(sqlite3* db, char** /*errorMessage*/, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    return rc;
}

}
