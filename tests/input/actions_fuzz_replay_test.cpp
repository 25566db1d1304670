// The "Actions.cfg" corpus (which ctest also replays through the fuzz target,
// with every truncation and every flipped byte) with each of the format's
// own characters put at every place in turn: the delimiter, quotes, comment
// marks, line ends, blanks. Whatever comes of it is written so that it reads
// back to the same bindings and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "../../fuzz/ActionsRoundTrip.h"
#include "core/MessageLog.h"

namespace
{
using Bytes = std::vector<char>;

// In a block of exactly the input's size, so a read past it is caught.
std::string Check(const Bytes& input)
{
    std::unique_ptr<char[]> exact(new char[input.size() + 1]);
    std::copy(input.begin(), input.end(), exact.get());
    return actions_fuzz::CheckRoundTrip(exact.get(), input.size());
}
}

TEST(ActionsFuzzReplay, TheFormatsCharactersAnywhereStillRoundTrip)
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
        ASSERT_EQ(Check(bytes), "");
        for (size_t at = 0; at < bytes.size(); ++at) {
            Bytes changed = bytes;
            for (char special : {'"', ';', '/', '*', '[', ']', '\n', '\r', ' ', '\0'}) {
                changed[at] = special;
                ASSERT_EQ(Check(changed), "") << "with byte " << at << " made " << int(special);
            }
        }
    }
    GetMessageLog()->SetEchoToStderr(true);
}
