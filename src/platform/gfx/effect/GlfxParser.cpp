#include "platform/gfx/effect/GlfxParser.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/system/NumberCast.h"

namespace
{

struct TypeEntry
{
    const char* name;
    GlfxType type;
    int size;
};

constexpr TypeEntry kTypes[] = {
    {"float", GlfxType::Float, 1},   {"float2", GlfxType::Float2, 2},     {"float3", GlfxType::Float3, 3},
    {"float4", GlfxType::Float4, 4}, {"float4x4", GlfxType::Float4x4, 16}, {"int", GlfxType::Int, 1},
    {"bool", GlfxType::Bool, 1},     {"texture", GlfxType::Texture, 0},
};

const TypeEntry* FindType(const std::string& word)
{
    for (const auto& t : kTypes)
        if (word == t.name)
            return &t;
    return nullptr;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

enum class Tok { End, Ident, Number, String, Punct };

struct Token
{
    Tok kind = Tok::End;
    std::string text;
    double number = 0;
    int line = 1;
};

class Parser
{
public:
    Parser(const char* text, size_t size) : m_text(text), m_size(size) {}

    bool Run(GlfxFile* file, std::string* error)
    {
        m_file = file;
        // The marker line is a comment, so the tokenizer skips it by itself.
        bool ok = ParseFile();
        if (!ok && error)
            *error = "line " + std::to_string(m_errorLine) + ": " + m_error;
        return ok;
    }

private:
    // --- characters -------------------------------------------------------
    char At(size_t i) const { return i < m_size ? m_text[i] : '\0'; }

    bool SkipSpaceAndComments()
    {
        while (m_pos < m_size) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '/' && At(m_pos + 1) == '/') {
                while (m_pos < m_size && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (c == '/' && At(m_pos + 1) == '*') {
                int startLine = m_line;
                m_pos += 2;
                while (m_pos < m_size && !(m_text[m_pos] == '*' && At(m_pos + 1) == '/')) {
                    if (m_text[m_pos] == '\n')
                        ++m_line;
                    ++m_pos;
                }
                if (m_pos >= m_size)
                    return Error(startLine, "unterminated comment");
                m_pos += 2;
            } else {
                break;
            }
        }
        return true;
    }

    // --- tokens -----------------------------------------------------------
    bool Next(Token* t)
    {
        if (!SkipSpaceAndComments())
            return false;
        t->line = m_line;
        t->text.clear();
        t->number = 0;
        if (m_pos >= m_size) {
            t->kind = Tok::End;
            return true;
        }
        const char c = m_text[m_pos];
        if (IsIdentStart(c)) {
            size_t start = m_pos;
            while (m_pos < m_size && IsIdentChar(m_text[m_pos]))
                ++m_pos;
            t->kind = Tok::Ident;
            t->text.assign(m_text + start, m_pos - start);
            return true;
        }
        if (IsDigit(c) || (c == '.' && IsDigit(At(m_pos + 1))))
            return LexNumber(t);
        if (c == '"') {
            size_t start = ++m_pos;
            while (m_pos < m_size && m_text[m_pos] != '"' && m_text[m_pos] != '\n')
                ++m_pos;
            if (m_pos >= m_size || m_text[m_pos] != '"')
                return Error(t->line, "unterminated string");
            t->kind = Tok::String;
            t->text.assign(m_text + start, m_pos - start);
            ++m_pos;
            return true;
        }
        if (std::strchr("{}()[]<>=;,:-", c) && c != '\0') {
            t->kind = Tok::Punct;
            t->text.assign(1, c);
            ++m_pos;
            return true;
        }
        return Error(t->line, std::string("unexpected character '") + PrintableChar(c) + "'");
    }

    static std::string PrintableChar(char c)
    {
        if (c >= 32 && c < 127)
            return std::string(1, c);
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(uint8_t(c)));
        return buf;
    }

    bool LexNumber(Token* t)
    {
        size_t start = m_pos;
        t->kind = Tok::Number;
        if (At(m_pos) == '0' && (At(m_pos + 1) == 'x' || At(m_pos + 1) == 'X')) {
            m_pos += 2;
            size_t digits = m_pos;
            unsigned long long value = 0;
            while (m_pos < m_size && std::isxdigit(static_cast<unsigned char>(m_text[m_pos]))) {
                if (m_pos - digits >= 16)
                    return Error(t->line, "hexadecimal number too long");
                char d = m_text[m_pos];
                value = value * 16 + unsigned(IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
                ++m_pos;
            }
            if (m_pos == digits)
                return Error(t->line, "malformed hexadecimal number");
            t->number = double(value);
        } else {
            while (m_pos < m_size && (IsDigit(m_text[m_pos]) || m_text[m_pos] == '.'))
                ++m_pos;
            if (At(m_pos) == 'e' || At(m_pos) == 'E') {
                size_t save = m_pos++;
                if (At(m_pos) == '+' || At(m_pos) == '-')
                    ++m_pos;
                if (!IsDigit(At(m_pos)))
                    m_pos = save;
                while (m_pos < m_size && IsDigit(m_text[m_pos]))
                    ++m_pos;
            }
            auto result = std::from_chars(m_text + start, m_text + m_pos, t->number);
            if (result.ec != std::errc() || result.ptr != m_text + m_pos)
                return Error(t->line, "malformed number '" + std::string(m_text + start, m_pos - start) + "'");
            if (At(m_pos) == 'f' || At(m_pos) == 'F')
                ++m_pos;
        }
        if (IsIdentChar(At(m_pos)))
            return Error(t->line, "malformed number");
        t->text.assign(m_text + start, m_pos - start);
        return true;
    }

    bool Peek(Token* t)
    {
        size_t pos = m_pos;
        int line = m_line;
        bool ok = Next(t);
        m_pos = pos;
        m_line = line;
        return ok;
    }

    bool Error(int line, const std::string& text)
    {
        if (m_error.empty()) {
            m_error = text;
            m_errorLine = line;
        }
        return false;
    }

    static std::string Describe(const Token& t)
    {
        switch (t.kind) {
        case Tok::End: return "end of file";
        case Tok::String: return "a string";
        default: return "'" + t.text + "'";
        }
    }

    bool Expect(const char* punct)
    {
        Token t;
        if (!Next(&t))
            return false;
        if (t.kind != Tok::Punct || t.text != punct)
            return Error(t.line, std::string("expected '") + punct + "' but found " + Describe(t));
        return true;
    }

    bool ExpectIdent(Token* t, const char* what)
    {
        if (!Next(t))
            return false;
        if (t->kind != Tok::Ident)
            return Error(t->line, std::string("expected ") + what + " but found " + Describe(*t));
        return true;
    }

    bool IsPunct(const Token& t, const char* p) const { return t.kind == Tok::Punct && t.text == p; }

    // --- grammar ----------------------------------------------------------
    bool ParseFile()
    {
        if (std::memchr(m_text, '\0', m_size))
            return Error(1, "the file contains a NUL byte");
        if (!GlfxHasMarker(m_text, m_size))
            return Error(1, "the first line is not the '// glfx 1' marker");
        for (;;) {
            Token t;
            if (!Next(&t))
                return false;
            if (t.kind == Tok::End)
                return true;
            if (IsPunct(t, ";"))
                continue;
            if (t.kind != Tok::Ident)
                return Error(t.line, "expected a declaration but found " + Describe(t));
            bool ok;
            if (t.text == "technique")
                ok = ParseTechnique(t.line);
            else if (t.text == "glsl_vertex")
                ok = ParseProgram(GlfxStage::Vertex);
            else if (t.text == "glsl_fragment")
                ok = ParseProgram(GlfxStage::Fragment);
            else
                ok = ParseDeclaration(t);
            if (!ok)
                return false;
        }
    }

    bool ParseDeclaration(Token t)
    {
        bool shared = false;
        for (;;) {
            if (t.text == "shared")
                shared = true;
            else if (t.text != "uniform")
                break;
            if (!ExpectIdent(&t, "a type"))
                return false;
        }
        const TypeEntry* type = FindType(t.text);
        if (!type)
            return Error(t.line, "unknown type or keyword '" + t.text + "'");
        for (;;) {
            Token name;
            if (!ExpectIdent(&name, "a parameter name"))
                return false;
            if (FindType(name.text) || IsKeyword(name.text))
                return Error(name.line, "'" + name.text + "' cannot name a parameter");
            for (const auto& p : m_file->Parameters)
                if (p.Name == name.text)
                    return Error(name.line, "parameter '" + name.text + "' is declared twice");
            GlfxParameter param;
            param.Name = name.text;
            param.Type = type->type;
            param.Shared = shared;
            param.Line = name.line;
            Token next;
            if (!Next(&next))
                return false;
            if (IsPunct(next, ":")) { // a semantic: accepted and ignored
                Token semantic;
                if (!ExpectIdent(&semantic, "a semantic") || !Next(&next))
                    return false;
            }
            if (IsPunct(next, "<")) {
                if (!SkipAnnotations() || !Next(&next))
                    return false;
            }
            if (IsPunct(next, "=")) {
                if (type->type == GlfxType::Texture)
                    return Error(next.line, "texture '" + param.Name + "' cannot have an initial value");
                if (!ParseInitializer(*type, &param) || !Next(&next))
                    return false;
            }
            m_file->Parameters.push_back(std::move(param));
            if (IsPunct(next, ";"))
                return true;
            if (!IsPunct(next, ","))
                return Error(next.line, "expected ',' or ';' but found " + Describe(next));
        }
    }

    static bool IsKeyword(const std::string& w)
    {
        return w == "shared" || w == "uniform" || w == "technique" || w == "pass" || w == "glsl_vertex" ||
               w == "glsl_fragment" || w == "true" || w == "false";
    }

    bool SkipAnnotations()
    {
        int line = m_line;
        for (;;) {
            Token t;
            if (!Next(&t))
                return false;
            if (t.kind == Tok::End)
                return Error(line, "unterminated annotation list");
            if (IsPunct(t, ">"))
                return true;
        }
    }

    // One scalar: a number with an optional sign, or true/false.
    bool ParseScalar(double* value)
    {
        Token t;
        if (!Next(&t))
            return false;
        double sign = 1;
        if (IsPunct(t, "-")) {
            sign = -1;
            if (!Next(&t))
                return false;
            if (t.kind != Tok::Number)
                return Error(t.line, "expected a number after '-'");
        }
        if (t.kind == Tok::Number) {
            *value = sign * t.number;
            return true;
        }
        if (t.kind == Tok::Ident && (t.text == "true" || t.text == "false")) {
            *value = t.text == "true" ? 1 : 0;
            return true;
        }
        return Error(t.line, "expected a value but found " + Describe(t));
    }

    bool ParseInitializer(const TypeEntry& type, GlfxParameter* param)
    {
        Token t;
        if (!Peek(&t))
            return false;
        const int line = t.line;
        std::vector<double> values;
        const char* close = nullptr;
        if (IsPunct(t, "{")) {
            Next(&t);
            close = "}";
        } else if (t.kind == Tok::Ident && FindType(t.text)) {
            Next(&t);
            if (t.text != type.name)
                return Error(t.line, "initializer of '" + param->Name + "' has type " + t.text);
            if (!Expect("("))
                return false;
            close = ")";
        }
        if (!close) {
            double v;
            if (!ParseScalar(&v))
                return false;
            values.push_back(v);
        } else {
            for (;;) {
                double v;
                if (!ParseScalar(&v))
                    return false;
                values.push_back(v);
                if (values.size() > 16)
                    return Error(line, "too many values for '" + param->Name + "'");
                Token sep;
                if (!Next(&sep))
                    return false;
                if (IsPunct(sep, close))
                    break;
                if (!IsPunct(sep, ","))
                    return Error(sep.line, std::string("expected ',' or '") + close + "' but found " + Describe(sep));
            }
        }
        if (int(values.size()) != type.size)
            return Error(line, "initializer of '" + param->Name + "' needs " + std::to_string(type.size) +
                                   " value" + (type.size == 1 ? "" : "s"));
        // An int keeps its value exactly or the file is refused: a wrapped or
        // rounded value would silently change what the effect does.
        if (type.type == GlfxType::Int && !IsWholeInt32(values[0]))
            return Error(line, "initializer of '" + param->Name + "' is not a whole number in the int range");
        param->Init = std::move(values);
        return true;
    }

    bool ParseProgram(GlfxStage stage)
    {
        Token name;
        if (!ExpectIdent(&name, "a program name"))
            return false;
        for (const auto& p : m_file->Programs)
            if (p.Name == name.text)
                return Error(name.line, "program '" + name.text + "' is declared twice");
        if (!SkipSpaceAndComments())
            return false;
        if (At(m_pos) != '{' || At(m_pos + 1) != '{')
            return Error(m_line, "expected '{{' after program '" + name.text + "'");
        m_pos += 2;
        const int startLine = m_line;
        const size_t start = m_pos;
        // GLSL braces nest; the block closes at the first "}}" outside them.
        int depth = 0;
        while (m_pos < m_size) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == '/' && At(m_pos + 1) == '/') {
                while (m_pos < m_size && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (c == '/' && At(m_pos + 1) == '*') {
                m_pos += 2;
                while (m_pos < m_size && !(m_text[m_pos] == '*' && At(m_pos + 1) == '/')) {
                    if (m_text[m_pos] == '\n')
                        ++m_line;
                    ++m_pos;
                }
                if (m_pos >= m_size)
                    break;
                m_pos += 2;
            } else if (c == '{') {
                ++depth;
                ++m_pos;
            } else if (c == '}') {
                if (depth == 0 && At(m_pos + 1) == '}') {
                    GlfxProgram program;
                    program.Name = name.text;
                    program.Stage = stage;
                    program.Source.assign(m_text + start, m_pos - start);
                    program.Line = startLine;
                    m_file->Programs.push_back(std::move(program));
                    m_pos += 2;
                    return true;
                }
                if (depth == 0)
                    return Error(m_line, "unbalanced '}' in program '" + name.text + "'");
                --depth;
                ++m_pos;
            } else {
                ++m_pos;
            }
        }
        return Error(startLine, "program '" + name.text + "' is not closed by '}}'");
    }

    // The head of a technique or pass: an optional name and annotations, then
    // the opening '{'. kind names the block in the error.
    bool ParseBlockHead(const char* kind, std::string* name)
    {
        Token t;
        if (!Next(&t))
            return false;
        if (t.kind == Tok::Ident) {
            *name = t.text;
            if (!Next(&t))
                return false;
        }
        if (IsPunct(t, "<")) {
            if (!SkipAnnotations() || !Next(&t))
                return false;
        }
        if (!IsPunct(t, "{"))
            return Error(t.line, std::string("expected '{' after ") + kind + " but found " + Describe(t));
        return true;
    }

    bool ParseTechnique(int line)
    {
        GlfxTechnique technique;
        technique.Line = line;
        if (!ParseBlockHead("technique", &technique.Name))
            return false;
        Token t;
        for (;;) {
            if (!Next(&t))
                return false;
            if (IsPunct(t, "}"))
                break;
            if (t.kind != Tok::Ident || t.text != "pass")
                return Error(t.line, "expected 'pass' or '}' but found " + Describe(t));
            GlfxPass pass;
            if (!ParsePass(t.line, &pass))
                return false;
            technique.Passes.push_back(std::move(pass));
        }
        if (technique.Passes.empty())
            return Error(line, "technique '" + technique.Name + "' has no pass");
        m_file->Techniques.push_back(std::move(technique));
        return true;
    }

    bool ParsePass(int line, GlfxPass* pass)
    {
        pass->Line = line;
        if (!ParseBlockHead("pass", &pass->Name))
            return false;
        Token t;
        for (;;) {
            if (!Next(&t))
                return false;
            if (IsPunct(t, "}"))
                return true;
            if (IsPunct(t, ";"))
                continue;
            if (t.kind != Tok::Ident)
                return Error(t.line, "expected a state name but found " + Describe(t));
            GlfxAssignment a;
            a.State = t.text;
            a.Line = t.line;
            if (!Next(&t))
                return false;
            if (IsPunct(t, "[")) {
                Token index;
                if (!Next(&index))
                    return false;
                if (index.kind != Tok::Number || !IsWholeInt32(index.number) || index.number < 0 ||
                    index.number > 255)
                    return Error(index.line, "state index must be a small whole number");
                a.Index = int(index.number);
                if (!Expect("]") || !Next(&t))
                    return false;
            }
            if (!IsPunct(t, "="))
                return Error(t.line, "expected '=' after state '" + a.State + "'");
            if (!ParseStateValue(&a.Value) || !Expect(";"))
                return false;
            pass->States.push_back(std::move(a));
        }
    }

    bool ParseStateValue(GlfxStateValue* v)
    {
        Token t;
        if (!Peek(&t))
            return false;
        if (IsPunct(t, "<") || IsPunct(t, "(")) {
            Next(&t);
            const char* close = t.text == "<" ? ">" : ")";
            Token name;
            if (!ExpectIdent(&name, "a parameter name") || !Expect(close))
                return false;
            v->Kind = GlfxValueKind::Reference;
            v->Text = name.text;
            return true;
        }
        if (t.kind == Tok::Ident && t.text != "true" && t.text != "false") {
            Next(&t);
            v->Kind = GlfxValueKind::Identifier;
            v->Text = t.text;
            return true;
        }
        if (t.kind == Tok::Ident) { // true / false
            Next(&t);
            v->Kind = GlfxValueKind::Identifier;
            v->Text = t.text;
            v->Number = t.text == "true" ? 1 : 0;
            return true;
        }
        double number;
        if (!ParseScalar(&number))
            return false;
        v->Kind = GlfxValueKind::Number;
        v->Number = number;
        v->Text = std::to_string(number);
        return true;
    }

    const char* m_text;
    size_t m_size;
    size_t m_pos = 0;
    int m_line = 1;
    GlfxFile* m_file = nullptr;
    std::string m_error;
    int m_errorLine = 0;
};

} // namespace

int GlfxTypeSize(GlfxType type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return t.size;
    return 0;
}

const char* GlfxTypeName(GlfxType type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return t.name;
    return "?";
}

bool GlfxHasMarker(const char* text, size_t size)
{
    if (!text)
        return false;
    size_t end = 0;
    while (end < size && text[end] != '\n')
        ++end;
    std::string line(text, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line.compare(0, 2, "//") != 0)
        return false;
    size_t i = 2;
    auto skipBlanks = [&] {
        size_t from = i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        return i > from;
    };
    skipBlanks();
    if (line.compare(i, 4, "glfx") != 0)
        return false;
    i += 4;
    if (!skipBlanks())
        return false;
    return line.substr(i) == "1";
}

bool GlfxParse(const char* text, size_t size, GlfxFile* file, std::string* error)
{
    GlfxFile parsed;
    Parser parser(text ? text : "", text ? size : 0);
    if (!parser.Run(&parsed, error))
        return false;
    if (file)
        *file = std::move(parsed);
    return true;
}
