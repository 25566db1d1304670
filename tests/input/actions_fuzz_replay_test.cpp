// Replays the "Actions.cfg" corpus, with every truncation and every changed
// byte of each input, through the bindings reader and writer. Whatever the
// bytes, what is written reads back to the same bindings and writes the same
// text again, and under the sanitizers nothing reads out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/MessageLog.h"
#include "core/TextReader.h"
#include "input/Input.h"

namespace
{
using Bytes = std::vector<char>;

std::vector<std::string> LinesOf(const char* data, size_t size)
{
    std::vector<std::string> lines;
    CPTextReader reader(data, size);
    std::string line;
    while (reader.ReadLine(line))
        lines.push_back(line);
    return lines;
}

// A button that binds is written by its number, so its text may change
// ("01" comes back "1"); everything else comes back as it was.
bool SameRecord(const KeyBinding& a, const KeyBinding& b)
{
    bool numbered = a.fromButton && a.bound;
    return a.code == b.code && (numbered || a.keyText == b.keyText) && a.nameText == b.nameText &&
           a.bound == b.bound && a.fromButton == b.fromButton;
}

// The bindings read from the bytes and written keep every action and its
// record; from then on writing and reading change nothing at all. (The keys
// themselves may change once: an action listed twice is written from its
// last record only.)
void CheckRoundTrip(const Bytes& input)
{
    // A copy of exactly the input's size, so a read past it is caught.
    std::unique_ptr<char[]> exact(new char[input.size()]);
    std::copy(input.begin(), input.end(), exact.get());

    CNInput read, reread, again;
    read.SetActionBindingLines(LinesOf(exact.get(), input.size()));
    const std::string written = read.FormatActionBindings();
    reread.SetActionBindingLines(LinesOf(written.data(), written.size()));
    ASSERT_EQ(reread.FormatActionBindings(), written);
    ASSERT_EQ(reread.GetActionNames(), read.GetActionNames());
    ASSERT_EQ(reread.GetActionCount(), read.GetActionCount());
    for (const std::string& name : read.GetActionNames())
        ASSERT_TRUE(SameRecord(*read.FindAction(name), *reread.FindAction(name))) << name;

    again.SetActionBindingLines(LinesOf(written.data(), written.size()));
    for (int code = 0; code < 256; ++code)
        ASSERT_TRUE(SameRecord(reread.GetKeyBinding(code), again.GetKeyBinding(code))) << code;
    for (int button = 0; button < CNInput::kButtonBindingCount; ++button)
        ASSERT_TRUE(SameRecord(reread.GetButtonBinding(button), again.GetButtonBinding(button))) << button;
}
}

TEST(ActionsFuzzReplay, CorpusTruncationsAndFlippedBytesRoundTrip)
{
    GetMessageLog()->SetEchoToStderr(false);
    std::vector<std::pair<std::string, Bytes>> corpus;
    const std::filesystem::path folder = std::filesystem::path(KOVRANT_TEST_DATA) / "fuzz" / "actions";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(entry.path().filename().string(),
                            Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    std::sort(corpus.begin(), corpus.end());
    ASSERT_GE(corpus.size(), 5u);
    for (const auto& [name, bytes] : corpus) {
        SCOPED_TRACE(name);
        CheckRoundTrip(bytes);
        for (size_t length = 0; length < bytes.size(); ++length)
            CheckRoundTrip(Bytes(bytes.begin(), bytes.begin() + length));
        // Each byte flipped, and each byte made one of the characters the
        // format gives a meaning.
        for (size_t at = 0; at < bytes.size(); ++at) {
            Bytes changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ 0xFF);
            CheckRoundTrip(changed);
            for (char special : {'"', ';', '/', '*', '\n', ' ', '\0'}) {
                changed[at] = special;
                CheckRoundTrip(changed);
            }
        }
    }
    GetMessageLog()->SetEchoToStderr(true);
}
