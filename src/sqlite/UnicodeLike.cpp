// A LIKE for SQLite that ignores letter case beyond ASCII: "кт315" finds
// "КТ315" as "bc547" finds "BC547". Loaded into every connection of the
// program (the ODBC driver's LoadExt option); it replaces like(X,Y) and
// like(X,Y,Z), so the statements keep their text. "%" and "_" stay the
// wildcards and the ESCAPE form works as before.
//
// It runs once per row of a scan, so it costs what SQLite's own LIKE costs:
// the pattern is compiled once per statement (kept as the auxiliary data of
// the constant pattern argument), the text is folded into a buffer that the
// next row reuses, and a pattern without wildcards is a folded equality that
// stops at the first differing character.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <QChar>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// One code point of UTF-8 at s[i] (i < n); a byte that starts no valid
// sequence stands for itself. Sets `len` to the bytes taken.
inline char32_t decodeAt(const unsigned char* s, int n, int i, int& len) {
    const unsigned char c = s[i];
    if (c < 0x80) {
        len = 1;
        return c;
    }
    char32_t cp = 0;
    int l = 0;
    if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; l = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; l = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; l = 4; }
    if (l == 0 || i + l > n) {
        len = 1;
        return c;
    }
    for (int k = 1; k < l; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
            len = 1;
            return c;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    len = l;
    return cp;
}

// Case folding of the Latin, Greek and Cyrillic letters from a table; the
// rest from Qt, whose folding the table is made of.
constexpr char32_t kTabled = 0x800;
char32_t foldTable[kTabled];

void fillFoldTable() {
    static const bool filled = [] {
        for (char32_t c = 0; c < kTabled; ++c) foldTable[c] = QChar::toCaseFolded(c);
        return true;
    }();
    (void)filled;
}

inline char32_t folded(char32_t c) { return c < kTabled ? foldTable[c] : QChar::toCaseFolded(c); }

// One element of a compiled pattern.
struct Token {
    enum Kind { Literal, One, Any } kind;
    char32_t ch;
};

// A pattern compiled for one statement, with the text buffer its rows share.
struct Compiled {
    bool hasEscape = false;
    char32_t escape = 0;
    bool matchesNothing = false;  // ends in an escape, as SQLite's own LIKE
    bool literalOnly = true;      // no "%" or "_": a folded equality
    std::vector<Token> tokens;
    std::vector<char32_t> text;   // the current row's folded text

    void compile(const unsigned char* pattern, int bytes, bool withEscape, char32_t esc) {
        hasEscape = withEscape;
        escape = esc;
        matchesNothing = false;
        literalOnly = true;
        tokens.clear();
        tokens.reserve(std::size_t(bytes));
        int i = 0, len = 0;
        while (i < bytes) {
            const char32_t c = decodeAt(pattern, bytes, i, len);
            i += len;
            if (withEscape && c == esc) {
                if (i >= bytes) {
                    matchesNothing = true;
                    return;
                }
                tokens.push_back({Token::Literal, folded(decodeAt(pattern, bytes, i, len))});
                i += len;
            } else if (c == U'%') {
                literalOnly = false;
                if (tokens.empty() || tokens.back().kind != Token::Any) tokens.push_back({Token::Any, 0});
            } else if (c == U'_') {
                literalOnly = false;
                tokens.push_back({Token::One, 0});
            } else {
                tokens.push_back({Token::Literal, folded(c)});
            }
        }
    }

    // A pattern without wildcards: equal character by character, folded.
    // ASCII and two-byte characters (Latin, Greek, Cyrillic) are decoded
    // inline, the rest as everywhere else.
    bool equals(const unsigned char* s, int n) const {
        const Token* t = tokens.data();
        const Token* end = t + tokens.size();
        int i = 0;
        for (; i < n; ++t) {
            if (t == end) return false;
            const unsigned char b = s[i];
            char32_t c;
            if (b < 0x80) {
                c = foldTable[b];
                ++i;
            } else if ((b & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
                c = foldTable[char32_t(b & 0x1F) << 6 | (s[i + 1] & 0x3F)];
                i += 2;
            } else {
                int len = 0;
                c = folded(decodeAt(s, n, i, len));
                i += len;
            }
            if (c != t->ch) return false;
        }
        return t == end;
    }

    // Wildcard match in O(text × pattern): a failed literal run goes back to
    // the last "%" and tries one character further on, so no input can make
    // it slow beyond that bound.
    bool matches(const unsigned char* s, int n) {
        if (literalOnly) return equals(s, n);
        text.clear();
        int i = 0, len = 0;
        while (i < n) {
            text.push_back(folded(decodeAt(s, n, i, len)));
            i += len;
        }
        const std::size_t tn = text.size(), pn = tokens.size();
        const Token* pattern = tokens.data();
        std::size_t t = 0, p = 0;
        std::size_t starP = SIZE_MAX, starT = 0;
        while (t < tn) {
            if (p < pn && pattern[p].kind == Token::Any) {
                starP = ++p;
                starT = t;
                // Straight on to the next place where the literal after "%" fits.
                if (p < pn && pattern[p].kind == Token::Literal) {
                    const char32_t want = pattern[p].ch;
                    while (t < tn && text[t] != want) ++t;
                    if (t == tn) break;
                    starT = t;
                }
            } else if (p < pn && (pattern[p].kind == Token::One || pattern[p].ch == text[t])) {
                ++p;
                ++t;
            } else if (starP != SIZE_MAX) {
                p = starP;
                t = ++starT;
                if (p < pn && pattern[p].kind == Token::Literal) {
                    const char32_t want = pattern[p].ch;
                    while (t < tn && text[t] != want) ++t;
                    if (t == tn) break;
                    starT = t;
                }
            } else {
                return false;
            }
        }
        while (p < pn && pattern[p].kind == Token::Any) ++p;
        return p == pn && t == tn;
    }
};

void dropCompiled(void* p) { delete static_cast<Compiled*>(p); }

void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;  // NULL in, NULL out

    // A constant pattern keeps its compiled form for the whole statement
    // (SQLite keeps it only while the argument stays the same), so only its
    // first row checks and compiles it.
    auto* compiled = static_cast<Compiled*>(sqlite3_get_auxdata(context, 0));
    // like(X,Y) is "Y LIKE X": the pattern comes first.
    const unsigned char* patternText = nullptr;
    int patternBytes = 0;
    if (!compiled) {
        patternText = sqlite3_value_text(argv[0]);
        patternBytes = sqlite3_value_bytes(argv[0]);
        sqlite3* db = sqlite3_context_db_handle(context);
        if (patternBytes > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
            sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
            return;
        }
    }

    char32_t escape = 0;
    bool hasEscape = false;
    if (argc == 3) {
        const auto* esc = sqlite3_value_text(argv[2]);
        const int escBytes = sqlite3_value_bytes(argv[2]);
        int len = 0;
        if (escBytes > 0) escape = decodeAt(esc, escBytes, 0, len);
        if (escBytes == 0 || len != escBytes) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        hasEscape = true;
    }

    Compiled* fresh = nullptr;
    if (!compiled) {
        compiled = fresh = new Compiled;
        compiled->compile(patternText, patternBytes, hasEscape, escape);
    } else if (compiled->hasEscape != hasEscape || compiled->escape != escape) {
        // The same pattern with an escape that changed from the row before.
        compiled->compile(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), hasEscape, escape);
    }
    const int result = compiled->matchesNothing
                           ? 0
                           : compiled->matches(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1])) ? 1 : 0;
    sqlite3_result_int(context, result);
    // Handed over last: SQLite may drop it at once (a pattern that varies).
    if (fresh) sqlite3_set_auxdata(context, 0, fresh, dropCompiled);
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
    fillFoldTable();
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_create_function(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr);
    return rc;
}

}
