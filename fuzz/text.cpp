// Fuzz target: the text reader (lines, comments, the block comments that
// span lines) and the tokenizer with and without quotes, as every text data
// file of the game is read.
#include "FuzzSupport.h"

#include "core/TextReader.h"
#include "core/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPTextReader reader(reinterpret_cast<const char*>(data), size);
    std::string line;
    // Every call moves on: the reader reaches the end within a call per byte.
    for (size_t calls = 0; calls <= size + 1 && !reader.IsAtEnd(); ++calls) {
        if (!reader.ReadLine(line))
            continue; // an empty section line, or the end
        for (const char* delimiter : {" ", ";", ",", "=", "; "}) {
            for (bool quotes : {false, true}) {
                CPTokenizer tokens(line, delimiter, quotes);
                std::string token;
                size_t count = 0;
                size_t total = 0;
                while (tokens.NextToken(token)) {
                    // A token is never longer than its line, and the tokens
                    // cannot outnumber the line's characters.
                    FUZZ_CHECK(token.size() <= line.size());
                    FUZZ_CHECK(++count <= line.size() + 1);
                    total += token.size();
                }
                FUZZ_CHECK(total <= line.size());
            }
        }
    }
    FUZZ_CHECK(reader.IsAtEnd());
    return 0;
}
