#include "script/ScriptStrings.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>

#include "script/ScriptLibrary.h"
#include "script/ScriptSandbox.h"

// Every function here may raise a Lua error (a longjmp) at any step, so none
// holds anything that needs a destructor: the state lives in plain structs
// on the C stack and the results in Lua's own buffers.
namespace
{
constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr ptrdiff_t kCaptureUnfinished = -1;
constexpr ptrdiff_t kCapturePosition = -2;
// Steps are handed to the budget in batches: the clock is read once a batch.
constexpr uint64_t kStepsPerCharge = 4096;

struct Capture
{
    const char* init;
    ptrdiff_t length;
};

struct Matcher
{
    lua_State* L;
    const char* subject; // the whole subject
    const char* end;     // one past its last character
    int level;           // captures opened so far
    int depth;           // nesting of MatchHere
    uint64_t pending;    // steps not yet charged
    uint64_t steps;      // steps of this call
    Capture capture[LUA_MAXCAPTURES];
};

void InitMatcher(Matcher* m, lua_State* L, const char* subject, size_t length)
{
    m->L = L;
    m->subject = subject;
    m->end = subject + length;
    m->level = 0;
    m->depth = 0;
    m->pending = 0;
    m->steps = 0;
}

void ChargePending(Matcher* m)
{
    const uint64_t units = m->pending;
    m->pending = 0;
    m->steps += units;
    if (m->steps > kMaxMatchSteps)
        luaL_error(m->L, "pattern too complex (more than %d steps)", int(kMaxMatchSteps));
    ChargeScriptWork(m->L, units);
}

void Step(Matcher* m, uint64_t units = 1)
{
    m->pending += units;
    if (m->pending >= kStepsPerCharge)
        ChargePending(m);
}

// Charges what is left at the end of a call, so many small calls count too.
void Finish(Matcher* m)
{
    if (m->pending > 0)
        ChargePending(m);
}

// --- single characters and classes ---

bool MatchClass(int c, int cl)
{
    bool result;
    switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;
    default: return cl == c;
    }
    // An upper-case class letter is the complement.
    return std::isupper(cl) ? !result : result;
}

// p points at '[', last at the closing ']'.
bool MatchBracketClass(Matcher* m, int c, const char* p, const char* last)
{
    Step(m, uint64_t(last - p));
    bool found = true;
    if (p[1] == '^') {
        found = false;
        ++p;
    }
    while (++p < last) {
        if (*p == kEscape) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return found;
        } else if (p[1] == '-' && p + 2 < last) {
            p += 2;
            if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p))
                return found;
        } else if (static_cast<unsigned char>(*p) == c) {
            return found;
        }
    }
    return !found;
}

// Whether c matches the single item at p (ending before itemEnd).
bool MatchItem(Matcher* m, int c, const char* p, const char* itemEnd)
{
    switch (*p) {
    case '.': return true;
    case kEscape: return MatchClass(c, static_cast<unsigned char>(p[1]));
    case '[': return MatchBracketClass(m, c, p, itemEnd - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

// One past the single item that starts at p.
const char* ItemEnd(Matcher* m, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (*p == '\0')
            luaL_error(m->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        // The first character is part of the set even when it is ']'.
        do {
            if (*p == '\0')
                luaL_error(m->L, "malformed pattern (missing ']')");
            Step(m);
            if (*(p++) == kEscape && *p != '\0')
                ++p;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// --- the matcher ---

const char* MatchHere(Matcher* m, const char* s, const char* p);

const char* MatchBalance(Matcher* m, const char* s, const char* p)
{
    if (p[0] == '\0' || p[1] == '\0')
        luaL_error(m->L, "unbalanced pattern");
    if (s >= m->end || *s != *p)
        return nullptr;
    const char open = p[0];
    const char close = p[1];
    int depth = 1;
    while (++s < m->end) {
        Step(m);
        if (*s == close) {
            if (--depth == 0)
                return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// Longest run first, then shorter ones.
const char* MaxExpand(Matcher* m, const char* s, const char* p, const char* itemEnd)
{
    ptrdiff_t count = 0;
    while (s + count < m->end && MatchItem(m, static_cast<unsigned char>(s[count]), p, itemEnd)) {
        Step(m);
        ++count;
    }
    while (count >= 0) {
        if (const char* result = MatchHere(m, s + count, itemEnd + 1))
            return result;
        --count;
    }
    return nullptr;
}

// Shortest run first, then longer ones.
const char* MinExpand(Matcher* m, const char* s, const char* p, const char* itemEnd)
{
    for (;;) {
        if (const char* result = MatchHere(m, s, itemEnd + 1))
            return result;
        if (s < m->end && MatchItem(m, static_cast<unsigned char>(*s), p, itemEnd))
            ++s;
        else
            return nullptr;
    }
}

const char* StartCapture(Matcher* m, const char* s, const char* p, ptrdiff_t what)
{
    const int level = m->level;
    if (level >= LUA_MAXCAPTURES)
        luaL_error(m->L, "too many captures");
    m->capture[level].init = s;
    m->capture[level].length = what;
    m->level = level + 1;
    const char* result = MatchHere(m, s, p);
    if (!result)
        --m->level;
    return result;
}

const char* EndCapture(Matcher* m, const char* s, const char* p)
{
    int open = -1;
    for (int i = m->level - 1; i >= 0; --i) {
        if (m->capture[i].length == kCaptureUnfinished) {
            open = i;
            break;
        }
    }
    if (open < 0)
        luaL_error(m->L, "invalid pattern capture");
    m->capture[open].length = s - m->capture[open].init;
    const char* result = MatchHere(m, s, p);
    if (!result)
        m->capture[open].length = kCaptureUnfinished;
    return result;
}

const char* MatchBackReference(Matcher* m, const char* s, int digit)
{
    const int index = digit - '1';
    if (index < 0 || index >= m->level || m->capture[index].length == kCaptureUnfinished)
        luaL_error(m->L, "invalid capture index");
    // A position capture has no text and never matches.
    const size_t length = static_cast<size_t>(m->capture[index].length);
    Step(m, length / 16 + 1);
    if (static_cast<size_t>(m->end - s) >= length && std::memcmp(m->capture[index].init, s, length) == 0)
        return s + length;
    return nullptr;
}

// Where a match of the pattern p starting at s ends, or null. The pattern
// ends at its first zero byte, as 5.1's does.
const char* MatchBody(Matcher* m, const char* s, const char* p)
{
    for (;;) {
        Step(m);
        switch (*p) {
        case '(':
            if (p[1] == ')')
                return StartCapture(m, s, p + 2, kCapturePosition);
            return StartCapture(m, s, p + 1, kCaptureUnfinished);
        case ')':
            return EndCapture(m, s, p + 1);
        case '\0':
            return s;
        case '$':
            if (p[1] == '\0')
                return s == m->end ? s : nullptr;
            break;
        case kEscape:
            if (p[1] == 'b') {
                s = MatchBalance(m, s, p + 2);
                if (!s)
                    return nullptr;
                p += 4;
                continue;
            }
            if (p[1] == 'f') {
                p += 2;
                if (*p != '[')
                    luaL_error(m->L, "missing '[' after '%%f' in pattern");
                const char* itemEnd = ItemEnd(m, p);
                const int previous = s == m->subject ? '\0' : static_cast<unsigned char>(s[-1]);
                const int current = s < m->end ? static_cast<unsigned char>(*s) : '\0';
                if (MatchBracketClass(m, previous, p, itemEnd - 1) || !MatchBracketClass(m, current, p, itemEnd - 1))
                    return nullptr;
                p = itemEnd;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(p[1]))) {
                s = MatchBackReference(m, s, static_cast<unsigned char>(p[1]));
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A single item, perhaps with a quantifier.
        const char* itemEnd = ItemEnd(m, p);
        const bool matches = s < m->end && MatchItem(m, static_cast<unsigned char>(*s), p, itemEnd);
        switch (*itemEnd) {
        case '?':
            if (matches) {
                if (const char* result = MatchHere(m, s + 1, itemEnd + 1))
                    return result;
            }
            p = itemEnd + 1;
            continue;
        case '*':
            return MaxExpand(m, s, p, itemEnd);
        case '+':
            return matches ? MaxExpand(m, s + 1, p, itemEnd) : nullptr;
        case '-':
            return MinExpand(m, s, p, itemEnd);
        default:
            if (!matches)
                return nullptr;
            ++s;
            p = itemEnd;
            continue;
        }
    }
}

const char* MatchHere(Matcher* m, const char* s, const char* p)
{
    if (++m->depth > kMaxPatternDepth)
        luaL_error(m->L, "pattern too complex (nested more than %d levels)", kMaxPatternDepth);
    const char* result = MatchBody(m, s, p);
    --m->depth;
    return result;
}

// A match from s at the start of the pattern (after any anchor).
const char* MatchAt(Matcher* m, const char* s, const char* p)
{
    m->level = 0;
    m->depth = 0;
    return MatchHere(m, s, p);
}

// --- results ---

void PushCapture(Matcher* m, int i, const char* s, const char* e)
{
    if (i >= m->level) {
        if (i != 0)
            luaL_error(m->L, "invalid capture index");
        lua_pushlstring(m->L, s, static_cast<size_t>(e - s));
        return;
    }
    const ptrdiff_t length = m->capture[i].length;
    if (length == kCaptureUnfinished)
        luaL_error(m->L, "unfinished capture");
    if (length == kCapturePosition)
        lua_pushinteger(m->L, m->capture[i].init - m->subject + 1);
    else
        lua_pushlstring(m->L, m->capture[i].init, static_cast<size_t>(length));
}

// The captures, or the whole match (s to e) when there are none and s is
// given.
int PushCaptures(Matcher* m, const char* s, const char* e)
{
    const int count = (m->level == 0 && s) ? 1 : m->level;
    luaL_checkstack(m->L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(m, i, s, e);
    return count;
}

// A position from the end for negative values, as 5.1 counts them.
ptrdiff_t RelativePosition(lua_Integer position, size_t length)
{
    if (position < 0)
        position += static_cast<lua_Integer>(length) + 1;
    return position >= 0 ? static_cast<ptrdiff_t>(position) : 0;
}

int FindOrMatch(lua_State* L, bool find)
{
    size_t length = 0, patternLength = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checklstring(L, 2, &patternLength);
    ptrdiff_t init = RelativePosition(OptScriptInteger(L, 3, 1), length) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > length)
        init = static_cast<ptrdiff_t>(length);

    // A plain search (asked for, or no special character before the
    // pattern's first zero byte) is linear.
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        ChargeScriptWork(L, (length - static_cast<size_t>(init)) / 16 + 1);
        const void* found = ::memmem(s + init, length - static_cast<size_t>(init), p, patternLength);
        if (found) {
            const ptrdiff_t at = static_cast<const char*>(found) - s;
            lua_pushinteger(L, at + 1);
            lua_pushinteger(L, at + static_cast<ptrdiff_t>(patternLength));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }

    Matcher m;
    InitMatcher(&m, L, s, length);
    const bool anchored = *p == '^';
    if (anchored)
        ++p;
    const char* start = s + init;
    do {
        if (const char* e = MatchAt(&m, start, p)) {
            Finish(&m);
            if (find) {
                lua_pushinteger(L, start - s + 1);
                lua_pushinteger(L, e - s);
                return PushCaptures(&m, nullptr, nullptr) + 2;
            }
            return PushCaptures(&m, start, e);
        }
    } while (start++ < m.end && !anchored);
    Finish(&m);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int Match(lua_State* L) { return FindOrMatch(L, false); }

// The iterator: upvalues are the subject, the pattern and where to go on.
// As in 5.1, a leading '^' is an ordinary character here.
int GmatchStep(lua_State* L)
{
    size_t length = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    Matcher m;
    InitMatcher(&m, L, s, length);
    const lua_Integer from = lua_tointeger(L, lua_upvalueindex(3));
    if (from < 0 || static_cast<size_t>(from) > length)
        return 0;
    for (const char* start = s + from; start <= m.end; ++start) {
        if (const char* e = MatchAt(&m, start, p)) {
            Finish(&m);
            lua_Integer next = e - s;
            if (e == start)
                ++next; // an empty match: go on from the next position
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&m, start, e);
        }
    }
    Finish(&m);
    return 0;
}

int Gmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

// The replacement text with %0-%9 and %% expanded.
void AddReplacementText(Matcher* m, luaL_Buffer* b, const char* s, const char* e)
{
    size_t length = 0;
    const char* text = lua_tolstring(m->L, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(b, text[i]);
            continue;
        }
        // A '%' at the very end takes the string's terminating zero, as in 5.1.
        ++i;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) {
            luaL_addchar(b, text[i]);
        } else if (c == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            PushCapture(m, c - '1', s, e);
            luaL_addvalue(b);
        }
    }
    Step(m, length / 16 + 1);
}

void AddReplacement(Matcher* m, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = m->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddReplacementText(m, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int count = PushCaptures(m, s, e);
        lua_call(L, count, 1);
        break;
    }
    case LUA_TTABLE:
        PushCapture(m, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        break;
    }
    if (!lua_toboolean(L, -1)) {
        // false or nil keeps the matched text.
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int Gsub(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checkstring(L, 2);
    const int type = lua_type(L, 3);
    const int limit = OptScriptInt(L, 4, static_cast<int>(length + 1));
    luaL_argcheck(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
                  "string/function/table expected");
    const bool anchored = *p == '^';
    if (anchored)
        ++p;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Matcher m;
    InitMatcher(&m, L, s, length);
    const char* at = s;
    int replaced = 0;
    while (replaced < limit) {
        const char* e = MatchAt(&m, at, p);
        if (e) {
            ++replaced;
            AddReplacement(&m, &b, at, e);
        }
        if (e && e > at)
            at = e;
        else if (at < m.end)
            luaL_addchar(&b, *at++);
        else
            break;
        if (anchored)
            break;
    }
    Finish(&m);
    luaL_addlstring(&b, at, static_cast<size_t>(m.end - at));
    luaL_pushresult(&b);
    lua_pushinteger(L, replaced);
    return 2;
}

// string.rep(s, n): refused before any work when the result cannot fit the
// script's memory, and no slower for an empty s than for none.
int Rep(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const int count = CheckScriptInt(L, 2);
    if (count <= 0 || length == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t times = static_cast<size_t>(count);
    if (length > GetScriptMemoryLeft(L) / times)
        return luaL_error(L, "not enough memory for a string of %f bytes", double(length) * double(times));
    const size_t total = length * times;
    ChargeScriptWork(L, total / 64 + 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (length >= LUAL_BUFFERSIZE) {
        for (size_t i = 0; i < times; ++i)
            luaL_addlstring(&b, s, length);
        luaL_pushresult(&b);
        return 1;
    }
    // Short pieces fill the buffer a block at a time: one period from where
    // the last block stopped, then doubled.
    size_t offset = 0;
    for (size_t done = 0; done < total;) {
        char* block = luaL_prepbuffer(&b);
        const size_t take = total - done < LUAL_BUFFERSIZE ? total - done : LUAL_BUFFERSIZE;
        size_t filled = 0;
        while (filled < length && filled < take) {
            block[filled++] = s[offset];
            offset = offset + 1 == length ? 0 : offset + 1;
        }
        while (filled < take) {
            const size_t copy = filled < take - filled ? filled : take - filled;
            std::memcpy(block + filled, block, copy);
            filled += copy;
        }
        // The next block goes on from where this one stopped.
        offset = (offset + (take - (take < length ? take : length))) % length;
        luaL_addsize(&b, take);
        done += take;
    }
    luaL_pushresult(&b);
    return 1;
}

// --- the functions whose cost is their string's length ---

// The part of a string from one position to another, as 5.1 reads them
// (negative ones from the end); false when it is empty.
bool Slice(lua_Integer from, lua_Integer to, size_t length, size_t* start, size_t* count)
{
    const ptrdiff_t first = RelativePosition(from, length) > 0 ? RelativePosition(from, length) : 1;
    ptrdiff_t last = RelativePosition(to, length);
    if (last > static_cast<ptrdiff_t>(length))
        last = static_cast<ptrdiff_t>(length);
    if (first > last)
        return false;
    *start = static_cast<size_t>(first - 1);
    *count = static_cast<size_t>(last - first + 1);
    return true;
}

int Sub(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const lua_Integer from = CheckScriptInteger(L, 2);
    const lua_Integer to = OptScriptInteger(L, 3, -1);
    size_t start = 0, count = 0;
    if (!Slice(from, to, length, &start, &count)) {
        lua_pushliteral(L, "");
        return 1;
    }
    ChargeScriptWork(L, count / 16 + 1);
    lua_pushlstring(L, s + start, count);
    return 1;
}

int Byte(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const lua_Integer from = OptScriptInteger(L, 2, 1);
    // The end defaults to the start, after a negative start is resolved.
    const lua_Integer to = OptScriptInteger(L, 3, RelativePosition(from, length));
    size_t start = 0, count = 0;
    if (!Slice(from, to, length, &start, &count))
        return 0;
    if (count >= size_t(INT_MAX))
        return luaL_error(L, "string slice too long");
    luaL_checkstack(L, static_cast<int>(count), "string slice too long");
    ChargeScriptWork(L, count);
    for (size_t i = 0; i < count; ++i)
        lua_pushinteger(L, static_cast<unsigned char>(s[start + i]));
    return static_cast<int>(count);
}

int Char(lua_State* L)
{
    const int count = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= count; ++i) {
        const int c = CheckScriptInt(L, i);
        luaL_argcheck(L, c >= 0 && c <= UCHAR_MAX, i, "invalid value");
        luaL_addchar(&b, static_cast<char>(c));
    }
    ChargeScriptWork(L, static_cast<uint64_t>(count) + 1);
    luaL_pushresult(&b);
    return 1;
}

// upper, lower, reverse: a byte a unit (the case functions go through the
// locale for every byte), charged before the work.
template <int (*Convert)(int)> int MapBytes(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    ChargeScriptWork(L, length + 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < length; ++i)
        luaL_addchar(&b, static_cast<char>(Convert(static_cast<unsigned char>(s[i]))));
    luaL_pushresult(&b);
    return 1;
}

int Reverse(lua_State* L)
{
    size_t length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    ChargeScriptWork(L, length + 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (length > 0)
        luaL_addchar(&b, s[--length]);
    luaL_pushresult(&b);
    return 1;
}

// string.format: the library's own (upvalue 1), once every argument its
// items take is checked (an integer conversion of a number past its type
// refused: 5.1 casts it) and the work charged: the format's length, its
// items, the bytes of the strings it copies. Where 5.1 would refuse an item
// itself (too many flags, a width or precision of three digits, an unknown
// conversion), the checking stops and the library's own raises the error.
int Format(lua_State* L)
{
    // The flags 5.1 takes, at most five, and two digits of width and of
    // precision.
    constexpr const char* kFlags = "-+ #0";
    constexpr ptrdiff_t kMaxFlags = 5;
    size_t length = 0;
    const char* p = luaL_checklstring(L, 1, &length);
    const char* end = p + length;
    const int top = lua_gettop(L);
    int arg = 1;
    uint64_t units = length + 1;
    auto digits = [](const char*& at) {
        for (int i = 0; i < 2 && std::isdigit(static_cast<unsigned char>(*at)); ++i)
            ++at;
    };
    while (p < end) {
        if (*p++ != kEscape)
            continue;
        if (*p == kEscape) {
            ++p;
            continue;
        }
        if (++arg > top)
            return luaL_argerror(L, arg, "no value");
        const char* item = p;
        while (*p != '\0' && std::strchr(kFlags, *p))
            ++p;
        if (p - item > kMaxFlags)
            break;
        digits(p);
        if (*p == '.') {
            ++p;
            digits(p);
        }
        if (std::isdigit(static_cast<unsigned char>(*p)))
            break;
        units += 32;
        switch (*p++) {
        case 'c':
            CheckScriptInt(L, arg);
            continue;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
            CheckScriptInteger(L, arg);
            continue;
        case 'e': case 'E': case 'f': case 'g': case 'G':
            luaL_checknumber(L, arg);
            continue;
        case 'q': {
            size_t bytes = 0;
            luaL_checklstring(L, arg, &bytes);
            units += bytes;
            continue;
        }
        case 's': {
            size_t bytes = 0;
            luaL_checklstring(L, arg, &bytes);
            units += bytes / 16;
            continue;
        }
        default:
            break;
        }
        break;
    }
    ChargeScriptWork(L, units);
    return CallLibraryFunction(L);
}

// string.dump: the library's own, its result's bytes charged after it (the
// function's size bounds the work, and it is not known before).
int Dump(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    CallLibraryFunction(L);
    ChargeScriptWork(L, lua_objlen(L, -1) / 16 + 1);
    return 1;
}

} // namespace

void InstallScriptStringFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"find", Find},   {"match", Match}, {"gmatch", Gmatch},
        {"gfind", Gmatch}, {"gsub", Gsub},  {"rep", Rep},
        {"sub", Sub},     {"byte", Byte},   {"char", Char},
        {"upper", MapBytes<std::toupper>}, {"lower", MapBytes<std::tolower>}, {"reverse", Reverse},
    };
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (!lua_istable(L, -1))
        luaL_error(L, "no string library");
    const int strings = lua_gettop(L);
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(L, function.func);
        lua_setfield(L, strings, function.name);
    }
    WrapLibraryFunction(L, strings, "format", Format);
    WrapLibraryFunction(L, strings, "dump", Dump);
    lua_pop(L, 1);
}
