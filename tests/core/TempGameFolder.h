#pragma once
// A scratch game folder that is the working folder while a test runs; no
// archives are mounted and reports are collected in m_reports instead of
// reaching the console.
#include "core/Archives.h"
#include "core/MessageLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

class TempGameFolderTest : public ::testing::Test
{
protected:
    using Bytes = std::vector<uint8_t>;

    // prefix names the folder made under /tmp, so a leftover shows its test.
    explicit TempGameFolderTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        std::string pattern = "/tmp/" + m_prefix + "_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root);
        UnmountArchives();
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { m_reports += text; });
    }
    void TearDown() override
    {
        GetMessageLog()->SetListener({});
        GetMessageLog()->SetEchoToStderr(true);
        UnmountArchives();
        if (!m_previous.empty())
            std::filesystem::current_path(m_previous);
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }

    // Writes bytes at a path below the working folder, making its folders.
    static void WriteFile(const std::string& path, const Bytes& bytes)
    {
        if (std::filesystem::path(path).has_parent_path())
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_root;
    std::filesystem::path m_previous;
    std::string m_reports;

private:
    std::string m_prefix;
};
